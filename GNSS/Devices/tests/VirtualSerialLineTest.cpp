// The virtual serial line carries bytes at the pace its port end was configured with, as a UART
// sends them: a burst the far end writes at once reaches the port over the time the line needs. Its
// end does not wait for that pace.
#include "Devices/LineClock.h"
#include "Devices/VirtualSerialLine.h"
#include "Host/OLIXSvc/comms/tests/PtyClient.h"
#include "Platform/SerialComm.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <thread>

namespace {

using namespace std::chrono;

TEST(LineClock, ACharacterTakesItsStartDataParityAndStopBits)
{
    const struct {
        uint32_t baud;
        uint8_t byteSize;
        uint8_t parity;
        uint8_t stopBits;
        nanoseconds character;
    } cases[] = {
        {115200, 8, plat::NOPARITY, plat::ONESTOPBIT, nanoseconds(86806)},     // 10 bits
        {230400, 8, plat::ODDPARITY, plat::ONESTOPBIT, nanoseconds(47743)},    // 11 bits
        {9600, 7, plat::EVENPARITY, plat::TWOSTOPBITS, nanoseconds(1145833)},  // 11 bits
        {4800, 5, plat::NOPARITY, plat::ONE5STOPBITS, nanoseconds(1562500)},   // 7.5 bits
        {0, 8, plat::NOPARITY, plat::ONESTOPBIT, nanoseconds(0)},              // no rate: no pace
    };
    for (const auto& c : cases) {
        plat::DCB dcb;
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.byteSize;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        EXPECT_EQ(devices::LineClock::CharacterTime(dcb), c.character) << c.baud;
    }
}

// Both directions of a line configured at 115200 8N1 (10 bits a character): 1152 bytes written at
// once take at least a tenth of a second to cross, and arrive whole and in order.
TEST(VirtualSerialLine, AConfiguredLineCarriesBytesAtItsBaudRate)
{
    for (const bool fromFarEnd : {true, false}) {
        SCOPED_TRACE(fromFarEnd ? "far end to port end" : "port end to far end");
        auto line = devices::VirtualSerialLine::Create();
        auto port = line->OpenPortEnd();
        plat::DCB dcb;
        dcb.BaudRate = 115200;
        ASSERT_TRUE(plat::SetCommState(port.get(), &dcb));
        plat::Device& writer = fromFarEnd ? line->FarEnd() : *port;
        plat::Device& reader = fromFarEnd ? *port : line->FarEnd();
        plat::COMMTIMEOUTS immediate;
        immediate.ReadIntervalTimeout = plat::MAXDWORD;
        ASSERT_TRUE(plat::SetCommTimeouts(&reader, &immediate));

        std::vector<uint8_t> bytes(1152);
        std::iota(bytes.begin(), bytes.end(), uint8_t{0});
        const auto start = steady_clock::now();
        ASSERT_EQ(writer.Write(bytes.data(), static_cast<uint32_t>(bytes.size())), 1152);
        EXPECT_GE(steady_clock::now() - start, milliseconds(100));
        std::vector<uint8_t> read(bytes.size() + 1);
        EXPECT_EQ(reader.Read(read.data(), static_cast<uint32_t>(read.size())), 1152);
        read.pop_back();
        EXPECT_EQ(read, bytes);
    }
}

// A program on the outside end of a 38400 line writes into it without end, as a base station does.
// The line's end does not carry what the program still writes: at the line's pace it would never end.
TEST(VirtualSerialLine, ItsEndDoesNotWaitForWhatTheOutsideProgramStillWrites)
{
    olixtest::TempDataRoot root;
    const auto link = root.Path() / "COM7";
    auto line = devices::VirtualSerialLine::Create();
    ASSERT_TRUE(line->LinkFarEnd(link));
    {
        auto port = line->OpenPortEnd();
        plat::DCB dcb;
        dcb.BaudRate = 38400;
        ASSERT_TRUE(plat::SetCommState(port.get(), &dcb));
    } // closed, as the service closes its ports before the lines go

    porttest::PtyClient program(link);
    std::atomic<bool> stop{false};
    std::atomic<size_t> written{0};
    std::thread writer([&] {
        const std::string bytes(1024, 'x');
        while (!stop && program.Write(bytes, 1000))
            written += bytes.size();
    });
    EXPECT_TRUE(olixtest::WaitFor([&] { return written > 0; }));
    auto ended = std::async(std::launch::async, [&] { line.reset(); });
    EXPECT_EQ(ended.wait_for(seconds(20)), std::future_status::ready);
    stop = true;
    writer.join();
}

} // namespace
