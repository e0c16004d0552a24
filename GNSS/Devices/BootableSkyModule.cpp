#include "Devices/BootableSkyModule.h"

#include "Devices/DeviceRecordFile.h"
#include "Devices/FixFrameMarks.h"
#include "Devices/ModuleLineRecord.h"
#include "Devices/SensorBoardTables.h"
#include "Devices/SkyModuleDevice.h"
#include "Devices/VirtualModule.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace devices {

void BootableSkyModule::Register(const std::string& deviceName)
{
    // Lives as long as the process: its line and its lines' observer are process-wide too.
    VirtualModuleBoot* module = VirtualModuleBoot::Install(deviceName).release();
    module->SetApplication(SkyApplication());
    // The sensor board's tables, which the boot monitor reads out of the board's memory, are those
    // of the default board unless the data root's devices folder holds a file for one when the
    // module is switched on.
    module->SetBoardTableSource(kBoardTables, [](uint8_t table) { return BoardTable(table); });
}

std::vector<uint8_t> BootableSkyModule::BoardTable(uint8_t table)
{
    std::ifstream file(RecordFilePath(BoardTableFile(table)), std::ios::binary);
    if (!file)
        return FactoryBoardTable(table, SensorMotionScenario{});
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::string BootableSkyModule::BoardTableFile(uint8_t table)
{
    return "board-table-" + std::to_string(table) + ".bin";
}

VirtualModuleBoot::Application BootableSkyModule::SkyApplication()
{
    return [](plat::Device& line, uint32_t version) {
        auto application = std::make_shared<VirtualModule>(line, SkyModuleDevice::ScenarioOfDataRoot());
        application->SetFirmwareVersion(version);
        FixFrameMarks::Watch(*application);
        ModuleLineRecord::Watch(*application);
        application->Start();
        application->SetPowered(true);
        return std::shared_ptr<void>(application);
    };
}

} // namespace devices
