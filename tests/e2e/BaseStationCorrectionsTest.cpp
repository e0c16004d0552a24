// A base station on the corrections port of the service in its own process: its epochs, about 5 KB
// of RTCM 3 once a second, a frame a write 2 ms apart, reach the virtual module whole and in order,
// and none is dropped.
#include "RunningServiceFixture.h"
#include "support/BaseStationEpochs.h"
#include "support/WaitFor.h"

#include "Devices/DeviceRecordFile.h"
#include "Devices/ModuleFrameEncoder.h"
#include "Devices/ModuleLineRecord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace {

using namespace e2etest;
using namespace std::chrono;
using BaseStationCorrections = RunningServiceFixture;

// The module's command that carries correction bytes: a 16-bit count, then the bytes.
constexpr uint8_t kCorrectionCommand = 120;

// The correction bytes of the whole frames in the module's line record, in order, each command's
// count field taken off.
std::string RecordedCorrections(const std::filesystem::path& record)
{
    std::ifstream in(record, std::ios::binary);
    const std::vector<uint8_t> line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string bytes;
    for (const std::vector<uint8_t>& frame : devices::SplitModuleFrames(line)) {
        const std::optional<devices::ModuleFrame> command = devices::ReadModuleFrame(frame);
        if (command && command->id == kCorrectionCommand && command->payload.size() >= 2)
            bytes.append(command->payload.begin() + 2, command->payload.end());
    }
    return bytes;
}

// For 20 s the base station writes to the RTCM port "COM4" as it comes, about half of the default
// share of the module line (10.4 KB/s): every byte it sent reaches the module, in order.
TEST_F(BaseStationCorrections, TwentyEpochsAFrameAWrite2MsApartReachTheModuleWhole)
{
    const std::filesystem::path record = devices::RecordFilePath(devices::ModuleLineRecord::kFile);
    std::filesystem::create_directories(record.parent_path());
    std::ofstream{record}; // asks the module for the record of its line
    ASSERT_TRUE(Start());
    porttest::PtyClient base(Service().ClientPort("COM4"));
    ASSERT_TRUE(base.IsOpen());
    const std::optional<std::string> sent =
        olixtest::SendBaseStationEpochs(20, [&](const std::string& frame) { return base.Write(frame); });
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->size(), 20u * 4935);
    const bool arrived = olixtest::WaitFor([&] { return RecordedCorrections(record).size() >= sent->size(); }, seconds(60));
    const std::string forwarded = RecordedCorrections(record);
    EXPECT_TRUE(arrived) << forwarded.size() << " of " << sent->size() << " bytes reached the module";
    EXPECT_TRUE(forwarded.compare(0, sent->size(), *sent) == 0) << "the bytes in order, as sent";
    EXPECT_EQ(Service().CountInLog("Corrections dropped"), 0u) << Service().Log();
    EXPECT_TRUE(Service().Quit());
}

} // namespace
