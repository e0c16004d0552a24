// The virtual module: its frames (checked against the service's own frame reader), its scenarios
// and its recording of what the service sends.
#include "Devices/ModuleFrameEncoder.h"
#include "Devices/VirtualModule.h"
#include "Devices/VirtualSerialLine.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "Platform/Intervals.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;

// A line end in memory: what the module writes is kept; what the test feeds is read by the module.
class MemoryLine : public plat::Device {
public:
    // Every control request is refused, so a module that depends on IoControl will see it fail on
    // this line.
    bool IoControl(uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t*) override { return false; }
    // Hands the module up to size bytes of what the test fed, oldest first, and removes them. When
    // nothing is waiting it returns 0 at once rather than blocking.
    int32_t Read(void* buffer, uint32_t size) override
    {
        std::lock_guard<std::mutex> guard(lock);
        const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(toModule.size()));
        std::copy(toModule.begin(), toModule.begin() + n, static_cast<uint8_t*>(buffer));
        toModule.erase(toModule.begin(), toModule.begin() + n);
        return static_cast<int32_t>(n);
    }
    // Keeps every byte the module writes, in order, for ReadFrames to decode, and always reports
    // the whole write as taken.
    int32_t Write(const void* data, uint32_t size) override
    {
        std::lock_guard<std::mutex> guard(lock);
        auto* bytes = static_cast<const uint8_t*>(data);
        fromModule.insert(fromModule.end(), bytes, bytes + size);
        return static_cast<int32_t>(size);
    }
    // Guards both buffers, because a started module reads and writes from its own thread while the
    // test feeds or inspects them.
    std::mutex lock;
    Bytes toModule;
    Bytes fromModule;
};

// Another line end seen through a counter of the reads made on it.
class CountingLine : public plat::Device {
public:
    // Only a reference is held, so the wrapped device must outlive this wrapper.
    explicit CountingLine(plat::Device& inner) : m_inner(inner) {}
    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override
    {
        return m_inner.IoControl(code, in, inSize, out, outSize, returned);
    }
    int32_t Read(void* buffer, uint32_t size) override
    {
        // Counted before forwarding, so reads that return nothing count too; that is how the test
        // sees whether the module polls.
        ++reads;
        return m_inner.Read(buffer, size);
    }
    int32_t Write(const void* data, uint32_t size) override { return m_inner.Write(data, size); }
    // Atomic because the module's thread increments it while the test thread reads it.
    std::atomic<int> reads{0};

private:
    plat::Device& m_inner;
};

// Frames read back by the service's reader: {id, sub-ID, payload}.
struct Read {
    uint32_t id;
    uint32_t subId;
    Bytes payload;
};

// Gives the parser the unread tail of the stream and collects each packet it returns. The loop
// ends only as ParseData moves consumed forward through its pointer.
std::vector<Read> ReadFrames(const Bytes& stream)
{
    OLIXPacketParser parser;
    std::vector<Read> frames;
    uint32_t consumed = 0;
    while (consumed < stream.size()) {
        const OLIXRawPacket* raw = parser.ParseData(stream.data() + consumed, stream.size() - consumed, &consumed);
        // A null result means no whole frame was found in the bytes just looked at; those bytes
        // give no entry.
        if (raw)
            frames.push_back({raw->id, raw->subId, Bytes(raw->data, raw->data + raw->length)});
    }
    return frames;
}

// Two encodings are pinned byte for byte. A third frame, whose payload holds 0x80 bytes, must come
// back through the service's parser with the same id, sub-ID and payload, so encoder and reader
// agree.
TEST(ModuleFrameEncoder, MatchesTheKnownFramesAndTheServiceReader)
{
    EXPECT_EQ(devices::EncodeModuleFrame(215, 0, {}), (Bytes{0x80, 0xD7, 0x00, 0x00, 0x00, 0x2E, 0x06, 0x80, 0x01}));
    EXPECT_EQ(devices::EncodeModuleFrame(5, 0, {0x80}),
        (Bytes{0x80, 0x05, 0x00, 0x04, 0x00, 0x80, 0x80, 0x12, 0x08, 0x80, 0x01}));
    const Bytes payload{0x80, 0x01, 0x80, 0x80, 0x03, 0x10};
    const auto frames = ReadFrames(devices::EncodeModuleFrame(34, 1, payload));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 34u);
    EXPECT_EQ(frames[0].subId, 1u);
    EXPECT_EQ(frames[0].payload, payload);
}

TEST(ModuleFrameEncoder, SplitsAStreamIntoItsFrames)
{
    const Bytes a = devices::EncodeModuleFrame(11, 0, {0x80, 0x01});
    const Bytes b = devices::EncodeModuleFrame(3, 0, {1, 2});
    // Three stray bytes lead the stream; the splitter must drop them and return only the two whole
    // frames.
    Bytes stream{0x00, 0x80, 0x01};
    stream.insert(stream.end(), a.begin(), a.end());
    stream.insert(stream.end(), b.begin(), b.end());
    EXPECT_EQ(devices::SplitModuleFrames(stream), (std::vector<Bytes>{a, b}));
}

// A built-in scenario of two epochs, each sent as a frame of id 11 then one of id 26. Played three
// times, it wraps back to its first epoch, so the first payload byte reads 0, 1, 0.
TEST(VirtualModule, PlaysTheBuiltInScenarioInOrderAndCyclesIt)
{
    MemoryLine line;
    devices::VirtualModule module(line, devices::ModuleScenario::BuiltIn(2));
    for (int i = 0; i < 3; ++i)
        module.PlayEpoch();
    const auto frames = ReadFrames(line.fromModule);
    ASSERT_EQ(frames.size(), 6u);
    const uint8_t epochs[] = {0, 1, 0};
    for (size_t e = 0; e < 3; ++e) {
        EXPECT_EQ(frames[2 * e].id, 11u);
        EXPECT_EQ(frames[2 * e].payload.at(0), epochs[e]);
        EXPECT_EQ(frames[2 * e + 1].id, 26u);
    }
    // FramesSent counts frames, not epochs: three epochs of two frames give 6.
    EXPECT_EQ(module.FramesSent(), 6u);
}

// Silence sends nothing, while garbage and a dropped byte still send bytes, none of which the
// service's parser accepts as a frame.
TEST(VirtualModule, FaultsSpoilTheFramesTheServiceWouldRead)
{
    using Fault = devices::VirtualModule::Fault;
    struct Case {
        Fault fault;
        bool bytesSent;
        size_t framesRead;
    };
    const Case cases[] = {{Fault::eNone, true, 2}, {Fault::eSilent, false, 0}, {Fault::eGarbage, true, 0},
        {Fault::eDroppedByte, true, 0}};
    for (const Case& c : cases) {
        MemoryLine line;
        devices::VirtualModule module(line, devices::ModuleScenario::BuiltIn(1));
        module.SetFault(c.fault);
        module.PlayEpoch();
        EXPECT_EQ(!line.fromModule.empty(), c.bytesSent) << static_cast<int>(c.fault);
        EXPECT_EQ(ReadFrames(line.fromModule).size(), c.framesRead) << static_cast<int>(c.fault);
    }
}

TEST(VirtualModule, FaultsSpoilFramesTooShortToCarryAChecksum)
{
    using Fault = devices::VirtualModule::Fault;
    devices::ModuleScenario scenario;
    // One epoch of three frames, with lengths 0, 3 and 1. The expectations show that the empty
    // frame adds nothing even without a fault, and that both garbage and a dropped byte still
    // change frames this short.
    scenario.epochs.push_back({Bytes{}, Bytes{0x80, 0x02, 0x03}, Bytes{0x80}});
    struct Case {
        Fault fault;
        Bytes sent;
    } cases[] = {
        {Fault::eNone, {0x80, 0x02, 0x03, 0x80}},
        {Fault::eGarbage, {0x80, 0x02, 0x07, 0x84}},
        {Fault::eDroppedByte, {0x80, 0x02}},
    };
    for (const Case& c : cases) {
        MemoryLine line;
        devices::VirtualModule module(line, scenario);
        module.SetFault(c.fault);
        module.PlayEpoch();
        EXPECT_EQ(line.fromModule, c.sent) << static_cast<int>(c.fault);
    }
}

TEST(VirtualModule, KeepsOnlyTheLatestBytesTheServiceSent)
{
    MemoryLine line;
    devices::VirtualModule module(line, devices::ModuleScenario::BuiltIn(1));
    // Feeds 1000 bytes beyond the limit. Because the i / 256 term shifts the pattern each 256
    // bytes, a tail taken from the wrong offset would not match.
    Bytes sent(devices::VirtualModule::kReceivedLimit + 1000);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<uint8_t>(i * 13 + i / 256);
    line.toModule = sent;
    // The module was never started, so Received itself reads what waits on the line and keeps only
    // the newest kReceivedLimit bytes.
    const Bytes kept = module.Received();
    EXPECT_EQ(kept, Bytes(sent.end() - devices::VirtualModule::kReceivedLimit, sent.end()));
}

// Between epochs the module sleeps until the line has bytes for it: while the service is silent it
// does not read the line at all, and what the service then sends is taken at once.
TEST(VirtualModule, WaitsForTheServiceInsteadOfPollingTheLine)
{
    olixtest::TempDataRoot root;
    // Shortens the named epoch interval to 10 ms so the test runs fast; ClearIntervals at the end
    // restores it for later tests.
    plat::SetIntervalMs("VirtualModuleEpoch", 10);
    auto line = devices::VirtualSerialLine::Create();
    line->RegisterAs("COM9:");
    auto port = plat::OpenDevice("COM9:");
    ASSERT_TRUE(port);
    // Reads on the far end are counted to show whether the module polls the line while the service
    // is silent.
    CountingLine counting(line->FarEnd());
    devices::VirtualModule module(counting, devices::ModuleScenario::BuiltIn());
    module.Start();
    ASSERT_TRUE(olixtest::WaitFor([&] { return module.FramesSent() >= 10; })); // five epochs, 40 ms at least
    const int quiet = counting.reads;
    // Five epochs pass in this span, so a module reading once per epoch would exceed two reads.
    EXPECT_LE(quiet, 2);

    const uint8_t command[] = {0x80, 0x6B, 0x00};
    ASSERT_EQ(port->Write(command, sizeof command), 3);
    // Once the service writes, the module must read at least once more.
    EXPECT_TRUE(olixtest::WaitFor([&] { return counting.reads > quiet; }));
    module.Stop();
    // The three command bytes are recorded exactly as the port sent them.
    EXPECT_EQ(module.Received(), (Bytes{0x80, 0x6B, 0x00}));
    plat::ClearIntervals();
}

TEST(VirtualModule, ReadsEpochsFromAModuleFrameFile)
{
    olixtest::TempDataRoot root;
    Bytes stream;
    for (const Bytes& frame : {devices::EncodeModuleFrame(4, 0, {1}), devices::EncodeModuleFrame(3, 0, {2}),
             devices::EncodeModuleFrame(17, 1, {3})}) {
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const auto path = root.Path() / "capture.olx";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), stream.size());
    const auto scenario = devices::ModuleScenario::FromFile(path);
    ASSERT_TRUE(scenario);
    // Three frames give two epochs: the first two frames form the first epoch, and the third frame
    // starts the second.
    ASSERT_EQ(scenario->epochs.size(), 2u) << "the fix closes the first epoch";
    EXPECT_EQ(scenario->epochs[0].size(), 2u);
    // A missing file gives an empty result, not an empty scenario.
    EXPECT_FALSE(devices::ModuleScenario::FromFile(root.Path() / "missing.olx"));
}

TEST(VirtualModule, StreamsAtItsRateAndRecordsWhatTheServiceSends)
{
    olixtest::TempDataRoot root;
    plat::SetIntervalMs("VirtualModuleEpoch", 5);
    MemoryLine line;
    devices::VirtualModule module(line, devices::ModuleScenario::BuiltIn());
    module.Start();
    {
        std::lock_guard<std::mutex> guard(line.lock);
        // The module thread is already running and reading this buffer, so the test feeds it under
        // the line's lock.
        line.toModule = {0x80, 0x6B, 0x00};
    }
    (void)olixtest::WaitFor([&] { return module.FramesSent() >= 10 && module.Received().size() >= 3; });
    module.Stop();
    EXPECT_GE(module.FramesSent(), 10u);
    EXPECT_EQ(module.Received(), (Bytes{0x80, 0x6B, 0x00}));
    plat::ClearIntervals();
}

} // namespace
