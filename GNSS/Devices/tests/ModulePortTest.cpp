// The virtual module reached as the service reaches it: by the module port's device name.
#include "Devices/ModulePort.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "Platform/Device.h"
#include "Platform/SerialComm.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(VirtualModulePort, TheModulePortDeviceCarriesTheModuleStreamBothWays)
{
    olixtest::TempDataRoot root;
    auto modulePort = devices::VirtualModulePort::Install(devices::ModuleScenario::BuiltIn(1));
    auto device = plat::OpenDevice("IUA2:");
    ASSERT_TRUE(device);
    // ReadIntervalTimeout of MAXDWORD makes Read return at once with whatever is buffered,
    // possibly nothing, so the loop below polls and sleeps 1 ms on an empty read instead of
    // blocking.
    plat::COMMTIMEOUTS immediate;
    immediate.ReadIntervalTimeout = plat::MAXDWORD;
    ASSERT_TRUE(plat::SetCommTimeouts(device.get(), &immediate));

    modulePort->Module().PlayEpoch();
    std::vector<uint8_t> stream;
    // One 20-second deadline covers both the wait for the module's packets and the later wait for
    // the written command to reach it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    OLIXPacketParser parser;
    std::vector<uint32_t> ids;
    while (ids.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        uint8_t chunk[256];
        const int32_t n = device->Read(chunk, sizeof chunk);
        uint32_t consumed = 0;
        // ParseData reports through consumed how far it has read, so the inner loop feeds it the
        // rest of the chunk until the chunk is used up, collecting the id of each packet it
        // completes.
        while (n > 0 && consumed < static_cast<uint32_t>(n))
            if (const OLIXRawPacket* raw = parser.ParseData(chunk + consumed, n - consumed, &consumed))
                ids.push_back(raw->id);
        if (n <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Playing one epoch of built-in scenario 1 is expected to put packets 11 and then 26 on the
    // device, in that order.
    EXPECT_EQ(ids, (std::vector<uint32_t>{11, 26}));

    const uint8_t command[] = {0x80, 0x6B, 0x00};
    ASSERT_EQ(device->Write(command, sizeof command), 3);
    // The module takes the written bytes on its own schedule, so Received() is polled until all
    // three have arrived or the shared deadline passes.
    while (modulePort->Module().Received().size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(modulePort->Module().Received(), (std::vector<uint8_t>{0x80, 0x6B, 0x00}));
}

} // namespace
