// The board driver "VQM1:" as the service opens it: the controls it serves, what it records, the
// output it keeps for a client and for how long, and the client links it leaves under the data root.
#include "Devices/BoardDriver.h"
#include "Devices/VirtualSerialLine.h"
#include "Platform/DebugOutput.h"
#include "Platform/Device.h"
#include "Platform/Intervals.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using devices::BoardDriver;
namespace fs = std::filesystem;

bool IsLink(const fs::path& path)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

constexpr uint32_t kCom2Write = 0xF00C3424;
constexpr uint32_t kCom3Write = 0xF00C3404;

// The driver opened as the service opens it, in a data root of its own; output grows old after
// `maxAgeMs`.
struct OpenedDriver {
    explicit OpenedDriver(uint32_t maxAgeMs)
    {
        plat::SetIntervalMs("BoardOutputMaxAge", maxAgeMs);
        BoardDriver::Register();
        device = plat::OpenDevice("VQM1:");
    }
    ~OpenedDriver() { plat::ClearIntervals(); }

    olixtest::TempDataRoot root;
    std::unique_ptr<plat::Device> device;
};

// Writes `text` with a channel's write control; returns how many bytes the driver accepted.
uint32_t WriteOut(plat::Device& device, uint32_t code, const std::string& text)
{
    uint32_t accepted = 0;
    EXPECT_TRUE(plat::DeviceIoControl(&device, code, text.data(), static_cast<uint32_t>(text.size()), &accepted,
                                      sizeof accepted, nullptr));
    return accepted;
}

// Reads from a client's descriptor until `count` bytes came, or none for 10 s.
std::string ReadUpTo(int client, size_t count)
{
    std::string received;
    pollfd wait{client, POLLIN, 0};
    char chunk[512];
    while (received.size() < count && ::poll(&wait, 1, 10000) > 0) {
        const ssize_t got = ::read(client, chunk, std::min(sizeof chunk, count - received.size()));
        if (got > 0)
            received.append(chunk, static_cast<size_t>(got));
    }
    return received;
}

TEST(BoardDriver, ServesControlsWithoutACountAndRecordsOnlyWhenAsked)
{
    olixtest::TempDataRoot root;
    BoardDriver::Register();
    auto device = plat::OpenDevice("VQM1:");
    ASSERT_TRUE(device);
    auto driver = BoardDriver::Instance();
    uint32_t word = 0;
    uint8_t bytes[4] = {'a', 'b', 'c', 0};
    const uint32_t purgeAll = 0x0F;
    struct Call {
        uint32_t code;
        const void* in;
        uint32_t inSize;
        void* out;
        uint32_t outSize;
    } calls[] = {
        {0xF00C3410, nullptr, 0, &word, 4},     // COM3 count
        {0xF00C3408, nullptr, 0, bytes, 2},     // COM3 read
        {0xF00C3434, nullptr, 0, &word, 4},     // COM2 free space
        {0xF00C3424, bytes, 3, &word, 4},       // COM2 write
        {0xF00C342C, &purgeAll, 4, nullptr, 0}, // COM2 purge
    };
    for (const Call& c : calls) {
        EXPECT_TRUE(plat::DeviceIoControl(device.get(), c.code, c.in, c.inSize, c.out, c.outSize, nullptr))
            << std::hex << c.code;
    }
    EXPECT_TRUE(driver->Calls().empty());

    driver->RecordCalls();
    EXPECT_TRUE(plat::DeviceIoControl(device.get(), 0xF00C3434, nullptr, 0, &word, 4, nullptr));
    EXPECT_EQ(driver->Calls(), (std::vector<BoardDriver::ControlCall>{{0xF00C3434, 0, 4}}));
}

// Output goes straight onto the client's terminal while it keeps up, and waits in the driver while
// the terminal is full: a client that reads more slowly than the service writes still gets every
// byte the driver accepted, in order (none overtakes the bytes waiting in the driver).
TEST(BoardDriver, OutputReachesASlowClientWholeAndInOrder)
{
    olixtest::TempDataRoot root;
    plat::SetIntervalMs("BoardOutputMaxAge", 600000); // however slow the machine, nothing here is stale
    BoardDriver::Register();
    auto device = plat::OpenDevice("VQM1:");
    ASSERT_TRUE(device);
    const int client = ::open(BoardDriver::ClientPath(1).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client, 0);
    std::atomic<bool> written{false};
    std::string received;
    std::thread reader([&] {
        pollfd wait{client, POLLIN, 0};
        char chunk[512];
        while (::poll(&wait, 1, written ? 2000 : 5000) > 0) {
            const ssize_t got = ::read(client, chunk, sizeof chunk);
            if (got > 0)
                received.append(chunk, static_cast<size_t>(got));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::string sent;
    size_t offered = 0;
    for (int block = 0; block < 2000; ++block) {
        const std::string text = "$BLOCK," + std::to_string(block) + "," + std::string(200, static_cast<char>('a' + block % 26)) + "\r\n";
        sent += text.substr(0, WriteOut(*device, kCom2Write, text));
        offered += text.size();
    }
    written = true;
    reader.join();
    ::close(client);
    EXPECT_LT(sent.size(), offered); // the driver's room ran out: bytes waited in it
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    plat::ClearIntervals();
}

// Output that no client read within the limit is dropped, from the terminal and from the driver's
// buffer alike, with nobody reading: a client that opens the channel later gets what was written
// last, never the backlog before it.
TEST(BoardDriver, OutputNobodyReadsInTimeIsDroppedAndALaterClientGetsTheCurrentFirst)
{
    olixtest::TempDataRoot root;
    plat::SetIntervalMs("BoardOutputMaxAge", 600000); // nothing grows old while it is written
    BoardDriver::Register();
    auto device = plat::OpenDevice("VQM1:");
    ASSERT_TRUE(device);
    auto driver = BoardDriver::Instance();
    auto write = [&](const std::string& text) { return WriteOut(*device, kCom2Write, text); };
    // More than the terminal's share: the rest waits in the driver.
    uint32_t old = 0;
    for (int block = 0; block < 24; ++block)
        old += write("$OLD," + std::string(240, 'o') + "\r\n");
    EXPECT_GT(old, BoardDriver::kTransmitCapacity);
    EXPECT_EQ(driver->PendingOutput(1), old);
    plat::SetIntervalMs("BoardOutputMaxAge", 200); // now all of it has waited too long
    ASSERT_TRUE(olixtest::WaitFor([&] { return driver->PendingOutput(1) == 0; })) << driver->PendingOutput(1);

    plat::SetIntervalMs("BoardOutputMaxAge", 600000); // the current output waits as long as it takes
    const std::string current = "$NEW,1*00\r\n";
    EXPECT_EQ(write(current), current.size());
    const int client = ::open(BoardDriver::ClientPath(1).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client, 0);
    const std::string received = ReadUpTo(client, current.size());
    ::close(client);
    EXPECT_EQ(received, current);
    EXPECT_TRUE(olixtest::WaitFor([&] { return driver->PendingOutput(1) == 0; })) << "the driver saw it read";
    plat::ClearIntervals();
}

// A write is taken whole or not at all; the room holds the largest ZEMP frame (4104 bytes) whole.
TEST(BoardDriver, AWriteIsTakenWholeOrNotAtAll)
{
    OpenedDriver driver(600000);
    ASSERT_TRUE(driver.device);
    auto write = [&](uint32_t size) { return WriteOut(*driver.device, kCom3Write, std::string(size, 'z')); };
    // Nobody reads: the terminal takes its share, the driver's room the rest; a second frame does not
    // fit, and nothing of it is kept.
    EXPECT_EQ(write(4104), 4104u);
    EXPECT_EQ(write(4104), 0u);
    EXPECT_EQ(BoardDriver::Instance()->PendingOutput(2), 4104u);
}

// Output written faster than the client reads grows old and is dropped, but a whole write at a
// time: the client gets fewer lines, never a cut or glued one.
TEST(BoardDriver, ASlowClientGetsOnlyWholeWritesWhileOldOnesAreDropped)
{
    OpenedDriver driver(200);
    ASSERT_TRUE(driver.device);
    const int client = ::open(BoardDriver::ClientPath(1).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client, 0);
    std::atomic<bool> reading{true};
    std::string received;
    std::thread reader([&] {
        // About 2 KB/s, in small reads, as a slow serial logger.
        char chunk[20];
        while (reading) {
            const ssize_t got = ::read(client, chunk, sizeof chunk);
            if (got > 0)
                received.append(chunk, static_cast<size_t>(got));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // About 10 KB/s of numbered lines, five times what the client takes, for about 3 s. Counted in
    // lines, not in time, so a starved writer writes them all the same.
    constexpr int kLines = 300;
    for (int line = 0; line < kLines; ++line) {
        (void)WriteOut(*driver.device, kCom2Write, "$LINE," + std::to_string(line) + "," + std::string(90, 'a' + line % 26) + "\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Nothing grows old from now on: the client reads what is left to its end.
    plat::SetIntervalMs("BoardOutputMaxAge", 600000);
    EXPECT_TRUE(olixtest::WaitFor([] { return BoardDriver::Instance()->PendingOutput(1) == 0; }, std::chrono::seconds(60)))
        << "the client did not read the rest";
    reading = false;
    reader.join();
    ::close(client);

    // Every line the client got is one the service wrote, whole; later lines come later.
    int last = -1;
    size_t lines = 0;
    size_t at = 0;
    for (size_t next; (next = received.find("\r\n", at)) != std::string::npos; at = next + 2, ++lines) {
        const std::string text = received.substr(at, next - at);
        int line = -1;
        char first = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "$LINE,%d,%c", &line, &first), 2) << text;
        EXPECT_EQ(text, "$LINE," + std::to_string(line) + "," + std::string(90, 'a' + line % 26));
        EXPECT_GT(line, last) << text;
        last = line;
    }
    EXPECT_GT(lines, 20u);
    EXPECT_LT(lines, static_cast<size_t>(last)) << "old lines were dropped";
}

// A client that reads slowly, as a serial logger at 4800 or 1200 baud does, reads output no older
// than its pace allows: about a second of what it takes waits on the terminal, and output that
// waited a second in the driver is dropped. Each epoch's GGA carries the time it was written; each
// client takes at most its pace (never catching up after a late wake) and measures the age of every
// GGA when it has read its end. Its own late wakes and the writer's late writes are added to the
// bound: only an age that no scheduling delay explains fails.
TEST(BoardDriver, ASlowClientReadsOutputNoOlderThanItsPaceAllows)
{
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;
    struct Case {
        int channel;
        uint32_t writeCode;
        double bytesPerSecond;
        // Seconds: a second in the driver, a second of the client's pace on the terminal (at least
        // 128 bytes), and the time to read the GGA itself (80 bytes), with half a second to spare.
        double maxAge;
    } cases[] = {
        {1, kCom2Write, 480, 1.0 + 1.0 + 80.0 / 480 + 0.5},
        {4, 0xF00C3428, 120, 1.0 + 128.0 / 120 + 80.0 / 120 + 0.5},
    };
    OpenedDriver driver(1000);
    ASSERT_TRUE(driver.device);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(10);
    auto secondsSinceStart = [&] { return Seconds(Clock::now() - start).count(); };

    // 10 epochs a second of a GGA, 80 bytes, and two more sentences, 70 bytes each: 2.2 KB/s on each
    // channel, far more than either client takes.
    std::atomic<double> writerLate{0};
    std::thread writer([&] {
        for (auto epoch = start; epoch < end; epoch += std::chrono::milliseconds(100)) {
            std::this_thread::sleep_until(epoch);
            for (const Case& c : cases) {
                const double stamp = secondsSinceStart();
                char gga[96];
                std::snprintf(gga, sizeof gga, "$GPGGA,%012.6f,%s\r\n", stamp, std::string(58, 'g').c_str());
                (void)WriteOut(*driver.device, c.writeCode, gga);
                for (const char* other : {"$GPGSA,", "$GPRMC,"})
                    (void)WriteOut(*driver.device, c.writeCode, other + std::string(61, 'x') + "\r\n");
                writerLate = std::max(writerLate.load(), secondsSinceStart() - stamp);
            }
        }
    });

    struct Seen {
        double maxAge = 0, late = 0;
        size_t ggas = 0;
        std::string bad;
    };
    std::vector<Seen> seen(std::size(cases));
    std::vector<std::thread> readers;
    for (size_t i = 0; i < std::size(cases); ++i) {
        readers.emplace_back([&, i] {
            const Case& c = cases[i];
            Seen& s = seen[i];
            const int client = ::open(BoardDriver::ClientPath(c.channel).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
            if (client < 0) {
                s.bad = "cannot open the channel";
                return;
            }
            std::string text;
            const size_t chunk = static_cast<size_t>(c.bytesPerSecond / 50); // 20 ms of its pace
            char bytes[64];
            auto next = Clock::now();
            while (Clock::now() < end) {
                std::this_thread::sleep_until(next);
                s.late = std::max(s.late, Seconds(Clock::now() - next).count());
                const ssize_t got = ::read(client, bytes, std::min(chunk, sizeof bytes));
                const double now = secondsSinceStart();
                // The next read waits until these bytes have passed at the client's pace.
                next = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          Seconds(got > 0 ? static_cast<double>(got) / c.bytesPerSecond : 0.005));
                if (got <= 0)
                    continue;
                text.append(bytes, static_cast<size_t>(got));
                for (size_t eol; (eol = text.find("\r\n")) != std::string::npos; text.erase(0, eol + 2)) {
                    // Every line whole: a GGA of 80 bytes, the others of 70, line ends included.
                    double stamp = 0;
                    if (eol == 78 && std::sscanf(text.c_str(), "$GPGGA,%lf,", &stamp) == 1) {
                        s.maxAge = std::max(s.maxAge, now - stamp);
                        ++s.ggas;
                    } else if (eol != 68 || !(text.starts_with("$GPGSA,") || text.starts_with("$GPRMC,"))) {
                        s.bad = text.substr(0, eol);
                    }
                }
            }
            ::close(client);
        });
    }
    writer.join();
    for (std::thread& reader : readers)
        reader.join();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Seen& s = seen[i];
        SCOPED_TRACE(testing::Message() << cases[i].bytesPerSecond << " B/s");
        EXPECT_EQ(s.bad, "");
        EXPECT_GT(s.ggas, 2u); // ages were measured
        EXPECT_LE(s.maxAge, cases[i].maxAge + s.late + writerLate.load())
            << "reader late by up to " << s.late << " s, writer by " << writerLate.load() << " s";
    }
}

constexpr uint32_t kCom3Count = 0xF00C3410;
constexpr uint32_t kCom3Read = 0xF00C3408;
constexpr uint32_t kCom3WriteKept = 0xF00C3440;

// A client's write larger than the driver's receive buffer waits on its terminal while the buffer is
// full, as on a serial line with flow control: the service reads every byte, in order, once it asks.
TEST(BoardDriver, AClientsWritePastTheReceiveBufferWaitsAndLosesNothing)
{
    OpenedDriver driver(600000);
    ASSERT_TRUE(driver.device);
    const int client = ::open(BoardDriver::ClientPath(2).c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client, 0);
    std::string sent;
    for (int i = 0; sent.size() < 3 * BoardDriver::kReceiveCapacity; ++i)
        sent += std::to_string(i) + ",";
    std::thread writer([&] {
        pollfd wait{client, POLLOUT, 0};
        for (size_t at = 0; at < sent.size() && ::poll(&wait, 1, 30000) > 0;) {
            const ssize_t n = ::write(client, sent.data() + at, sent.size() - at);
            at += n > 0 ? static_cast<size_t>(n) : 0;
        }
    });
    auto waiting = [&] {
        uint32_t count = 0;
        EXPECT_TRUE(plat::DeviceIoControl(driver.device.get(), kCom3Count, nullptr, 0, &count, sizeof count, nullptr));
        return count;
    };
    // Nobody reads until the driver's buffer is full: the rest of the write waits on the terminal.
    EXPECT_TRUE(olixtest::WaitFor([&] { return waiting() == BoardDriver::kReceiveCapacity; }));
    std::string received;
    EXPECT_TRUE(olixtest::WaitFor([&] {
        std::vector<char> bytes(waiting());
        uint32_t got = 0;
        if (!bytes.empty() && plat::DeviceIoControl(driver.device.get(), kCom3Read, nullptr, 0, bytes.data(),
                                                    static_cast<uint32_t>(bytes.size()), &got))
            received.append(bytes.data(), got);
        return received.size() >= sent.size();
    })) << received.size() << " of " << sent.size();
    writer.join();
    ::close(client);
    EXPECT_TRUE(received == sent);
}

// The debug lines written while the object lives.
struct DebugLines {
    DebugLines()
    {
        plat::SetDebugListener([this](const char* text) {
            std::lock_guard<std::mutex> guard(lock);
            lines.emplace_back(text);
        });
    }
    ~DebugLines() { plat::SetDebugListener({}); }
    bool Contains(const std::string& part)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

// Kept output waits for its client however long it pauses, while output meant for every client
// behind it grows old and is dropped, which the driver reports: the client then reads every kept
// write, in order, and nothing else.
TEST(BoardDriver, KeptOutputWaitsForAClientThatPausesWhileOldOutputIsDroppedAndReported)
{
    OpenedDriver driver(200);
    ASSERT_TRUE(driver.device);
    DebugLines debug;
    const int client = ::open(BoardDriver::ClientPath(2).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client, 0);
    // The first write fills the terminal's share; the one meant for every client waits in the driver.
    std::string kept = std::string(128, 'k');
    ASSERT_EQ(WriteOut(*driver.device, kCom3WriteKept, kept), kept.size());
    ASSERT_EQ(WriteOut(*driver.device, kCom3Write, std::string(100, 's')), 100u);
    for (int line = 0; line < 30; ++line) {
        const std::string text = "$KEPT," + std::to_string(line) + "," + std::string(90, 'a' + line % 26) + "\r\n";
        ASSERT_EQ(WriteOut(*driver.device, kCom3WriteKept, text), text.size()) << line;
        kept += text;
    }
    auto driverInstance = BoardDriver::Instance();
    // The client pauses until the shared write has been dropped: only the kept ones wait.
    ASSERT_TRUE(olixtest::WaitFor([&] { return driverInstance->PendingOutput(2) == kept.size(); }))
        << driverInstance->PendingOutput(2);
    EXPECT_TRUE(olixtest::WaitFor([&] { return debug.Contains("VQM1: COM3 dropped 1 writes (100 bytes)"); }));
    const std::string received = ReadUpTo(client, kept.size());
    ::close(client);
    EXPECT_TRUE(received == kept) << received.size() << " of " << kept.size();
}

// A client that leaves takes what it had not read with it: the rest of a kept write it began, the
// kept writes behind it, and one that comes while nobody holds the channel. The next client first
// hears what is written for it.
TEST(BoardDriver, KeptOutputGoesWithTheClientThatLeaves)
{
    OpenedDriver driver(600000);
    ASSERT_TRUE(driver.device);
    auto driverInstance = BoardDriver::Instance();
    const int leaving = ::open(BoardDriver::ClientPath(2).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(leaving, 0);
    for (int write = 0; write < 20; ++write)
        ASSERT_EQ(WriteOut(*driver.device, kCom3WriteKept, std::string(200, 'o')), 200u);
    ASSERT_EQ(ReadUpTo(leaving, 10), std::string(10, 'o'));
    ::close(leaving);
    EXPECT_TRUE(olixtest::WaitFor([&] { return driverInstance->PendingOutput(2) == 0; })) << driverInstance->PendingOutput(2);
    EXPECT_EQ(WriteOut(*driver.device, kCom3WriteKept, "late"), 4u); // taken, for nobody

    const int next = ::open(BoardDriver::ClientPath(2).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(next, 0);
    ASSERT_EQ(WriteOut(*driver.device, kCom3WriteKept, "new"), 3u);
    EXPECT_EQ(ReadUpTo(next, 3), "new");
    ::close(next);
}

// The kernel merges two opens, or two closes, that come together into one report: the driver
// learns from the terminal's holders themselves, not from a count of reports, whether its client
// is still there.
TEST(BoardDriver, AClientThatClosesItsWriterAndStillReadsGetsItsKeptOutput)
{
    OpenedDriver driver(600000);
    ASSERT_TRUE(driver.device);
    const int reader = ::open(BoardDriver::ClientPath(2).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    const int writer = ::open(BoardDriver::ClientPath(2).c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    ::close(writer);
    std::string kept;
    for (int answer = 0; answer < 10; ++answer) {
        const std::string text = "answer " + std::to_string(answer) + "\r\n";
        ASSERT_EQ(WriteOut(*driver.device, kCom3WriteKept, text), text.size());
        kept += text;
    }
    EXPECT_EQ(ReadUpTo(reader, kept.size()), kept);
    ::close(reader);
}

TEST(BoardDriver, AfterTwoHoldersCloseTogetherTheNextClientHearsNothingKeptForThem)
{
    OpenedDriver driver(600000);
    ASSERT_TRUE(driver.device);
    auto driverInstance = BoardDriver::Instance();
    int holders[2];
    for (int& holder : holders) {
        holder = ::open(BoardDriver::ClientPath(2).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(holder, 0);
        (void)driverInstance->PendingOutput(2); // the driver sees each open on its own
    }
    for (int write = 0; write < 20; ++write)
        ASSERT_EQ(WriteOut(*driver.device, kCom3WriteKept, std::string(200, 'o')), 200u);
    ::close(holders[0]);
    ::close(holders[1]);
    EXPECT_TRUE(olixtest::WaitFor([&] { return driverInstance->PendingOutput(2) == 0; })) << driverInstance->PendingOutput(2);

    const int next = ::open(BoardDriver::ClientPath(2).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(next, 0);
    ASSERT_EQ(WriteOut(*driver.device, kCom3WriteKept, "new"), 3u);
    EXPECT_EQ(ReadUpTo(next, 3), "new");
    ::close(next);
}

// A link left behind names a terminal number that the kernel gives to the next program that asks:
// the driver replaces whatever it finds and takes its links with it.
TEST(BoardDriver, ClientLinksLiveExactlyAsLongAsTheDriver)
{
    olixtest::TempDataRoot root;
    fs::create_directories(root.Path() / "vqm");
    fs::create_symlink(root.Path() / "stale-terminal", BoardDriver::ClientPath(1));
    auto driver = BoardDriver::Instance();
    ASSERT_TRUE(driver);
    for (int channel = 1; channel <= BoardDriver::kChannels; ++channel) {
        ASSERT_TRUE(IsLink(BoardDriver::ClientPath(channel))) << channel;
        EXPECT_TRUE(fs::read_symlink(BoardDriver::ClientPath(channel)).string().starts_with("/dev/pts/")) << channel;
    }
    EXPECT_FALSE(fs::exists(root.Path() / "stale-terminal"));
    driver.reset();
    for (int channel = 1; channel <= BoardDriver::kChannels; ++channel)
        EXPECT_FALSE(IsLink(BoardDriver::ClientPath(channel))) << channel;
}

TEST(VirtualSerialLine, TheFarEndLinkGoesWithTheLine)
{
    olixtest::TempDataRoot root;
    const fs::path link = root.Path() / "far";
    fs::create_symlink("/dev/pts/stale", link);
    auto line = devices::VirtualSerialLine::Create();
    ASSERT_TRUE(line->LinkFarEnd(link));
    EXPECT_NE(fs::read_symlink(link), "/dev/pts/stale");
    line.reset();
    EXPECT_FALSE(IsLink(link));
}

} // namespace
