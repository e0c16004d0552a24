/*
 * Tests the serial device layer over a pseudo-terminal. SetUp writes a devices.txt line that maps
 * "COM5:" to the pty slave, then opens it through OpenDevice, and the test writes and reads the
 * master end. The comm calls are checked by reading the slave's settings back with TCGETS2 and by
 * moving bytes through the master. ReadDevice polls with a deadline so a lost byte fails the test
 * instead of hanging it. The last test checks LineMarks separately: it decodes the mark bytes that
 * carry breaks and errored bytes, whatever the split between reads.
 */
#include "Platform/Device.h"
#include "Platform/ErrorCodes.h"
#include "Platform/LineMarks.h"
#include "Platform/SerialComm.h"
#include "Platform/SerialDevice.h"
#include "support/TempDataRoot.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using namespace plat;

namespace {

// A pseudo-terminal whose slave the device table names "COM5:"; the test plays the far end (master).
class SerialDeviceTest : public ::testing::Test {
protected:
    // The table line must exist before OpenDevice so that "COM5:" resolves to this slave. The
    // immediate time-outs let ReadDevice poll.
    void SetUp() override
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slave = ::ptsname(master);
        std::ofstream(root.Path() / "devices.txt") << "COM5: serial " << slave << "\n";
        device = OpenDevice("COM5:");
        ASSERT_TRUE(device);
        COMMTIMEOUTS immediate; // reads return at once with what is queued
        immediate.ReadIntervalTimeout = MAXDWORD;
        ASSERT_TRUE(SetCommTimeouts(device.get(), &immediate));
    }
    void TearDown() override
    {
        device.reset();
        if (master >= 0)
            ::close(master);
    }

    // Opens the slave separately and reads termios2, whose c_ospeed shows the exact rate even when
    // the speed code is BOTHER.
    termios2 SlaveSettings()
    {
        termios2 t{};
        int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        EXPECT_EQ(::ioctl(fd, TCGETS2, &t), 0);
        ::close(fd);
        return t;
    }

    // Gathers reads until `count` bytes arrive or 10 s pass, sleeping 1 ms after an empty read. On
    // time-out it returns what it has, so the comparison fails.
    std::string ReadDevice(size_t count)
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            char chunk[64];
            int32_t n = device->Read(chunk, sizeof chunk);
            if (n > 0)
                got.append(chunk, static_cast<size_t>(n));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }

    olixtest::TempDataRoot root;
    int master = -1;
    std::string slave;
    std::unique_ptr<Device> device;
};

} // namespace

// Each case sets rate, size, parity and stop bits through the DCB, then checks the slave's flags.
TEST_F(SerialDeviceTest, LineSettingsReachTheTerminal)
{
    struct Case {
        uint32_t baud;
        uint8_t bits, parity, stop;
        tcflag_t code, parityFlags;
        bool twoStops;
    } cases[] = {
        // A pseudo-terminal keeps every setting but the byte size and the parity enable (it always
        // shows CS8 without PARENB), so the parity is seen in PARODD and CMSPAR.
        {230400, 8, ODDPARITY, ONESTOPBIT, B230400, PARODD, false},
        {115200, 8, NOPARITY, ONESTOPBIT, B115200, 0, false},
        {9600, 7, EVENPARITY, TWOSTOPBITS, B9600, 0, true},
        {38400, 5, MARKPARITY, ONESTOPBIT, B38400, PARODD | CMSPAR, false},
        {57600, 6, SPACEPARITY, ONESTOPBIT, B57600, CMSPAR, false},
        {923076, 8, NOPARITY, ONESTOPBIT, BOTHER, 0, false}, // no standard code: set as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        DCB dcb;
        ASSERT_TRUE(GetCommState(device.get(), &dcb));
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.bits;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stop;
        // fParity turns parity on, so the parity choice shows up in PARODD and CMSPAR.
        dcb.fParity = 1;
        ASSERT_TRUE(SetCommState(device.get(), &dcb));
        termios2 t = SlaveSettings();
        // 923076 has no standard code, so the mask must read BOTHER and c_ospeed must hold 923076.
        EXPECT_EQ(t.c_cflag & (CBAUD | CBAUDEX), c.code);
        EXPECT_EQ(t.c_ospeed, c.baud);
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parityFlags);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
        // After every setting the line has no hardware or software flow control, no echo and no
        // canonical mode.
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
        EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
    }
}

TEST_F(SerialDeviceTest, BytesPassUnchangedBothWaysAndAnnounceThemselves)
{
    ASSERT_TRUE(SetCommMask(device.get(), EV_RXCHAR));
    // Holds 0xFF and NUL bytes, the ones LineMarks uses for its marks. They must still come out of
    // Read exactly as written.
    const std::string in("a\xFF\xFF\x00z\xFF", 6);
    ASSERT_EQ(::write(master, in.data(), in.size()), 6);
    uint32_t events = 0;
    // With the mask set to EV_RXCHAR, the wait ends once the written bytes are queued.
    ASSERT_TRUE(WaitCommEvent(device.get(), &events));
    EXPECT_EQ(events, EV_RXCHAR);
    EXPECT_EQ(ReadDevice(6), in);

    ASSERT_EQ(device->Write("pong", 4), 4);
    char got[4] = {};
    ASSERT_EQ(::read(master, got, 4), 4);
    EXPECT_EQ(std::string(got, 4), "pong");
}

// While the fixture holds COM5:, a second open fails with ERROR_ACCESS_DENIED. Releasing the
// fixture's device frees the line.
TEST_F(SerialDeviceTest, TheLineHasOneOpenerAtATime)
{
    uint32_t error = 0;
    EXPECT_FALSE(OpenDevice("COM5:", &error));
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    device.reset();
    EXPECT_TRUE(OpenDevice("COM5:"));
}

TEST_F(SerialDeviceTest, AWriteThatTheLineCannotTakeEndsShortAtItsTimeOut)
{
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = 20;
    ASSERT_TRUE(SetCommTimeouts(device.get(), &timeouts));
    std::vector<uint8_t> big(1 << 20, 'x'); // far more than the terminal buffers while nobody reads
    // With a 20 ms total write time-out and no reader on the master, the write returns what the
    // terminal took: more than 0 and less than the whole megabyte.
    int32_t written = device->Write(big.data(), static_cast<uint32_t>(big.size()));
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int32_t>(big.size()));
}

TEST_F(SerialDeviceTest, ALineWhoseFarEndIsGoneCannotBeQueried)
{
    ASSERT_TRUE(SetCommMask(device.get(), EV_ERR));
    ::close(master);
    // Set to -1 so that TearDown does not close the master a second time.
    master = -1;
    uint32_t events = 0;
    // Closing the master ends the line, which raises EV_ERR. After that ClearCommError fails.
    ASSERT_TRUE(WaitCommEvent(device.get(), &events));
    EXPECT_EQ(events, EV_ERR);
    uint32_t errors = 0;
    EXPECT_FALSE(ClearCommError(device.get(), &errors, nullptr));
}

// With every read time-out 0 a read waits for all it asks; an abort of pending reads ends it with
// what is queued.
TEST_F(SerialDeviceTest, AReadWithoutTimeOutsEndsWhenReadsAreAborted)
{
    // With all read time-outs 0, the 10-byte read blocks until it is full or aborted.
    const COMMTIMEOUTS none;
    ASSERT_TRUE(SetCommTimeouts(device.get(), &none));
    std::atomic<int32_t> got{-1};
    std::thread reader([&] {
        char buffer[10];
        got = device->Read(buffer, sizeof buffer);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got < 0 && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(PurgeComm(device.get(), PURGE_RXABORT)); // again until the reader is asleep
        std::this_thread::yield();
    }
    if (got < 0) { // never woken: end the read the one other way
        EXPECT_EQ(::write(master, "0123456789", 10), 10);
    }
    reader.join();
    // An abort returns the 0 bytes queued. If the fallback write was needed, the read returns 10,
    // and the test fails here instead of hanging.
    EXPECT_EQ(got, 0);
}

// Every split point from 0 to 14 is tried, with both parity settings. The output must be the same
// wherever Decode is cut, so LineMarks must carry a partial mark from one call into the next.
TEST(LineMarks, BreaksAndErroredBytesComeOutOfTheStreamWhereverAReadSplitsThem)
{
    // 0xFF 0x00 0x00 is a break, 0xFF 0x00 X marks X as errored and passes it on, 0xFF 0xFF is one
    // literal 0xFF, and 0xFF then z passes both bytes. The literal is cut before "b" and "d" so
    // they are not read as hex digits.
    const std::string input("a\xFF\x00\x00" "b\xFF\x00X" "c\xFF\xFF" "d\xFFz", 14);
    const std::string expected = "a[break]b[error]Xc\xFF" "d\xFFz";
    for (bool parity : {true, false}) {
        for (size_t split = 0; split <= input.size(); ++split) {
            LineMarks marks;
            std::string got;
            auto data = [&](const uint8_t* bytes, size_t n) { got.append(reinterpret_cast<const char*>(bytes), n); };
            auto condition = [&](uint32_t events, uint32_t errors) {
                if (events == EV_BREAK && errors == CE_BREAK)
                    got += "[break]";
                else if (events == EV_ERR && errors == (parity ? CE_RXPARITY : CE_FRAME))
                    got += "[error]";
                else
                    got += "[?]";
            };
            const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
            // Both calls use the same `marks`, so state carries over the split. A split of 0 or 14
            // sends an empty chunk.
            marks.Decode(bytes, split, parity, data, condition);
            marks.Decode(bytes + split, input.size() - split, parity, data, condition);
            EXPECT_EQ(got, expected) << "split at " << split;
        }
    }
}
