// The module line opens at the speed and framing PORT0 gives it in "PortConfig.txt": what the
// communication manager sets on the line, seen from the line itself. The virtual module follows
// whatever speed its line has, so only the line can tell a wrong one.
#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"

#include "Devices/VirtualSerialLine.h"
#include "Platform/DataRoot.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

struct Port0Case {
    const char* port0; // the value of PORT0
    uint32_t baud;
    uint8_t dataBits, parity, stopBits;
};

void PrintTo(const Port0Case& c, std::ostream* out)
{
    *out << c.port0;
}

class ModuleLineSettings : public testing::TestWithParam<Port0Case> {
protected:
    void SetUp() override
    {
        const std::filesystem::path data = plat::DataRoot() / "Windows" / "OLIXData";
        std::filesystem::create_directories(data);
        std::ofstream(data / "PortConfig.txt") << "CONFIG_VERSION = \"1.04\"\nPORT0 = " << GetParam().port0 << "\n";
        line->RegisterAs("IUA2:");
    }
    void TearDown() override { PortConfiguration::DeleteInstance(); }

    olixtest::TempDataRoot root;
    std::shared_ptr<devices::VirtualSerialLine> line = devices::VirtualSerialLine::Create();
};

TEST_P(ModuleLineSettings, TheModuleLineOpensAtPort0sSettings)
{
    const Port0Case& c = GetParam();
    CCommManager comm(nullptr);
    ASSERT_TRUE(comm.OpenOLIXPort());
    const plat::DCB dcb = line->PortSettings();
    EXPECT_EQ(dcb.BaudRate, c.baud);
    EXPECT_EQ(dcb.ByteSize, c.dataBits);
    EXPECT_EQ(dcb.Parity, c.parity);
    EXPECT_EQ(dcb.StopBits, c.stopBits);
}

// Without a baud rate the line runs at PORT0's default, 230400 8O1, whatever framing the entry gives.
INSTANTIATE_TEST_SUITE_P(Port0, ModuleLineSettings,
    testing::Values(Port0Case{"IUA 2 Serial OLIX OLIX e57600 8 O 1 NoFlowCtrl", 57600, 8, plat::ODDPARITY, plat::ONESTOPBIT},
        Port0Case{"IUA 2 Serial OLIX OLIX e38400 8 N 1 NoFlowCtrl", 38400, 8, plat::NOPARITY, plat::ONESTOPBIT},
        Port0Case{"IUA 2 Serial OLIX OLIX e115K 7 E 2 NoFlowCtrl", 115200, 7, plat::EVENPARITY, plat::TWOSTOPBITS},
        Port0Case{"IUA 2 Serial OLIX OLIX NoBaud 8 N 1 NoFlowCtrl", 230400, 8, plat::ODDPARITY, plat::ONESTOPBIT}),
    [](const testing::TestParamInfo<Port0Case>& info) {
        std::string name = std::string(info.param.port0).substr(std::string("IUA 2 Serial OLIX OLIX ").size());
        name.resize(name.find(" NoFlowCtrl"));
        std::erase(name, ' ');
        return name;
    });

} // namespace
