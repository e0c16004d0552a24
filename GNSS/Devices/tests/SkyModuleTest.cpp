// The virtual module playing the sky: its power, its pace, its faults, and the default module port
// device that the service reaches when the device table names no other.
#include "Devices/DeviceRecordFile.h"
#include "Devices/FixFrameMarks.h"
#include "Devices/LineClock.h"
#include "Devices/ModuleConfigPayloads.h"
#include "Devices/ModuleFaultReports.h"
#include "Devices/ModuleFrameEncoder.h"
#include "Devices/SkyModuleDevice.h"
#include "Devices/VirtualGnssLines.h"
#include "Devices/VirtualModule.h"
#include "Devices/VirtualSerialLine.h"
#include "Platform/Device.h"
#include "Platform/Intervals.h"
#include "Platform/SerialComm.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <numbers>
#include <sstream>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr double kDegree = std::numbers::pi / 180.0;

// The service's end of a module port: a reader that takes the bytes as they come, as the service's
// port thread does, and cuts them into the module's frames.
class ServiceEnd {
public:
    explicit ServiceEnd(std::unique_ptr<plat::Device> port) : m_port(std::move(port))
    {
        plat::COMMTIMEOUTS immediate;
        immediate.ReadIntervalTimeout = plat::MAXDWORD;
        EXPECT_TRUE(m_port && plat::SetCommTimeouts(m_port.get(), &immediate));
        m_reader = std::thread([this] {
            while (!m_stop) {
                uint8_t chunk[4096];
                const int32_t n = m_port->Read(chunk, sizeof chunk);
                if (n > 0)
                    Take(chunk, static_cast<size_t>(n));
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~ServiceEnd()
    {
        m_stop = true;
        m_reader.join();
    }

    // Waits until `done` holds for the frames read so far (or a generous deadline passes).
    bool ReadUntil(const std::function<bool(const std::vector<devices::ModuleFrame>&)>& done)
    {
        return olixtest::WaitFor([&] {
            std::lock_guard<std::mutex> guard(m_lock);
            return done(m_frames);
        });
    }
    bool ReadUntilId(uint8_t id, size_t count = 1)
    {
        return ReadUntil([&](const auto& read) {
            return static_cast<size_t>(std::count_if(read.begin(), read.end(), [&](const auto& f) { return f.id == id; })) >= count;
        });
    }
    std::vector<devices::ModuleFrame> Frames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_frames;
    }
    // Bytes read outside any frame.
    size_t Noise()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_noise;
    }
    void Forget()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_frames.clear();
        m_noise = 0;
    }
    void Send(const Bytes& bytes) { ASSERT_EQ(m_port->Write(bytes.data(), static_cast<uint32_t>(bytes.size())), int32_t(bytes.size())); }

private:
    void Take(const uint8_t* bytes, size_t n)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bytes.insert(m_bytes.end(), bytes, bytes + n);
        size_t consumed = 0;
        size_t inFrames = 0;
        for (const Bytes& frame : devices::SplitModuleFrames(m_bytes, &consumed)) {
            inFrames += frame.size();
            if (auto read = devices::ReadModuleFrame(frame))
                m_frames.push_back(*read);
        }
        m_noise += consumed - inFrames;
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(consumed));
    }

    std::unique_ptr<plat::Device> m_port;
    std::mutex m_lock;
    Bytes m_bytes;
    std::vector<devices::ModuleFrame> m_frames;
    size_t m_noise = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

template <typename T>
T At(const Bytes& payload, size_t offset)
{
    T value;
    std::memcpy(&value, payload.data() + offset, sizeof value);
    return value;
}

// A module line that tells the module the settings of a line (as the far end of a virtual serial
// line tells those of its port end) but carries at once: the module schedules its output for that
// line's time, which the test does not wait out. What the test feeds, the module reads.
class InstantLine : public plat::Device {
public:
    explicit InstantLine(const plat::DCB& settings) : m_settings(settings) {}

    bool IoControl(uint32_t code, const void*, uint32_t, void* out, uint32_t outSize, uint32_t* returned) override
    {
        if (code != plat::IOCTL_SERIAL_GET_DCB || !out || outSize < sizeof m_settings)
            return false;
        std::memcpy(out, &m_settings, sizeof m_settings);
        if (returned)
            *returned = sizeof m_settings;
        return true;
    }
    int32_t Read(void* buffer, uint32_t size) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(m_toModule.size()));
        std::copy_n(m_toModule.begin(), n, static_cast<uint8_t*>(buffer));
        m_toModule.erase(m_toModule.begin(), m_toModule.begin() + n);
        return static_cast<int32_t>(n);
    }
    int32_t Write(const void* data, uint32_t size) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fromModule.insert(m_fromModule.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return static_cast<int32_t>(size);
    }

    void Feed(const Bytes& bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_toModule.insert(m_toModule.end(), bytes.begin(), bytes.end());
    }
    // The whole frames the module wrote since the last call, as they were on the line.
    std::vector<Bytes> TakeFrames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t consumed = 0;
        std::vector<Bytes> frames = devices::SplitModuleFrames(m_fromModule, &consumed);
        m_fromModule.erase(m_fromModule.begin(), m_fromModule.begin() + static_cast<std::ptrdiff_t>(consumed));
        return frames;
    }

private:
    const plat::DCB m_settings;
    std::mutex m_lock;
    Bytes m_toModule, m_fromModule;
};

plat::DCB LineSettings(uint32_t baud, uint8_t parity, uint8_t stopBits = plat::ONESTOPBIT, uint8_t dataBits = 8)
{
    plat::DCB dcb;
    dcb.BaudRate = baud;
    dcb.ByteSize = dataBits;
    dcb.Parity = parity;
    dcb.StopBits = stopBits;
    return dcb;
}

// The full fix frame's latitude, after the time, clock, week, status, counts and covariance.
double FixLatitude(const devices::ModuleFrame& fix)
{
    return At<double>(fix.payload, 53);
}

struct SkyModuleTest : testing::Test {
    SkyModuleTest() { plat::SetIntervalMs("VirtualModuleEpoch", 20); }
    ~SkyModuleTest() override { plat::ClearIntervals(); }
    olixtest::TempDataRoot root;
};

TEST_F(SkyModuleTest, PoweredItStartsFromFlashAndPlaysUnpoweredItNeitherHearsNorSpeaks)
{
    auto line = devices::VirtualSerialLine::Create();
    ServiceEnd service(line->OpenPortEnd());
    devices::VirtualModule module(line->FarEnd(), devices::SkyScenario::BuiltIn());
    module.Start();
    module.PlayEpoch();
    service.Send(devices::EncodeModuleFrame(207, 0, {}));
    EXPECT_FALSE(module.Powered());
    EXPECT_EQ(module.FramesSent(), 0u) << "an unpowered module sends nothing, not even an epoch asked for";

    module.SetPowered(true);
    ASSERT_TRUE(service.ReadUntilId(3, 2));
    const auto frames = service.Frames();
    EXPECT_EQ(frames.front().id, 18) << "the platform packet comes first";
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f.id == 18; }), 1)
        << "the request sent while it was off was never heard";
    EXPECT_TRUE(module.Received().empty());

    module.SetPowered(false);
    const uint64_t sent = module.FramesSent();
    module.PlayEpoch();
    module.Show(devices::SkyEvent::eFatal);
    EXPECT_EQ(module.FramesSent(), sent);

    service.Forget();
    module.SetPowered(true);
    ASSERT_TRUE(service.ReadUntilId(18));
    module.Stop();
}

// A module's epoch is longer than the port's input queue; the line paces it to the reader, so it
// arrives whole.
TEST_F(SkyModuleTest, AFrameLongerThanThePortsInputQueueArrivesWhole)
{
    auto line = devices::VirtualSerialLine::Create();
    auto port = line->OpenPortEnd();
    ASSERT_TRUE(plat::SetupComm(port.get(), 1024, 1024));
    ServiceEnd service(std::move(port));
    Bytes payload(4000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 31 + i / 256);
    const Bytes frame = devices::EncodeModuleFrame(4, 1, payload);
    ASSERT_EQ(line->FarEnd().Write(frame.data(), static_cast<uint32_t>(frame.size())), int32_t(frame.size()));
    ASSERT_TRUE(service.ReadUntilId(4));
    EXPECT_EQ(service.Frames().at(0).payload, payload);
    EXPECT_EQ(service.Noise(), 0u);
}

// A port that is open but never read does not hold the module up for ever: the bytes it has no
// room for are lost, as on a real line.
TEST_F(SkyModuleTest, APortThatIsNeverReadLosesWhatItHasNoRoomFor)
{
    auto line = devices::VirtualSerialLine::Create();
    auto port = line->OpenPortEnd();
    ASSERT_TRUE(plat::SetupComm(port.get(), 1024, 1024));
    const Bytes bytes(3000, 0x55);
    for (int write = 0; write < 2; ++write)
        EXPECT_EQ(line->FarEnd().Write(bytes.data(), static_cast<uint32_t>(bytes.size())), 3000);
    uint32_t errors = 0;
    plat::COMSTAT status{};
    ASSERT_TRUE(plat::ClearCommError(port.get(), &errors, &status));
    EXPECT_NE(errors & plat::CE_RXOVER, 0u);
    EXPECT_EQ(status.cbInQue, 1024u);
}

// A watcher that asked for fix marks gets one per fix frame (the full fix, then the RTK fix), each
// taken once the frame's last byte is on the line: on a paced line, not before the line time of
// every byte of the epoch up to that frame.
TEST_F(SkyModuleTest, AWatchedModuleMarksEachFixFrameOnceItsLastByteIsOnTheLine)
{
    const std::filesystem::path marks = devices::RecordFilePath(devices::FixFrameMarks::kFile);
    std::filesystem::create_directories(marks.parent_path());
    std::ofstream{marks};
    auto line = devices::VirtualSerialLine::Create();
    auto port = line->OpenPortEnd();
    plat::DCB dcb{};
    ASSERT_TRUE(plat::GetCommState(port.get(), &dcb));
    dcb.BaudRate = 460800;
    ASSERT_TRUE(plat::SetCommState(port.get(), &dcb));
    ServiceEnd service(std::move(port));
    const devices::SkyScenario sky = devices::SkyScenario::BuiltIn();
    std::map<uint8_t, std::chrono::nanoseconds> lineTimeThrough; // by fix frame id
    size_t bytes = 0;
    for (const Bytes& frame : devices::SimulatedSky(sky).Epoch(0)) {
        bytes += frame.size();
        if (frame[1] == devices::FixFrameMarks::kFixId || frame[1] == devices::FixFrameMarks::kRtkFixId)
            lineTimeThrough[frame[1]] = devices::LineClock::CharacterTime(dcb) * static_cast<int64_t>(bytes);
    }
    ASSERT_EQ(lineTimeThrough.size(), 2u);

    devices::VirtualModule module(line->FarEnd(), sky);
    devices::FixFrameMarks::Watch(module);
    module.SetPowered(true);
    int64_t moduleCpu = 0;
    for (size_t epoch = 0; epoch < 2; ++epoch) {
        const auto before = std::chrono::steady_clock::now();
        module.PlayEpoch();
        const auto after = std::chrono::steady_clock::now();
        const std::vector<devices::FixFrameMark> read = devices::FixFrameMarks::Read(marks);
        ASSERT_EQ(read.size(), 2 * (epoch + 1));
        for (size_t i = 2 * epoch; i < read.size(); ++i) {
            const devices::FixFrameMark& mark = read[i];
            ASSERT_TRUE(lineTimeThrough.contains(mark.frameId)) << int(mark.frameId);
            EXPECT_EQ(mark.timeOfWeekMs, module.LastView()->timeOfWeekMs);
            EXPECT_GE(mark.sentNs, (before + lineTimeThrough[mark.frameId]).time_since_epoch().count()) << int(mark.frameId);
            EXPECT_LE(mark.sentNs, after.time_since_epoch().count());
            EXPECT_GE(mark.moduleCpuNs, moduleCpu);
            moduleCpu = mark.moduleCpuNs;
        }
        EXPECT_NE(read[2 * epoch].frameId, read[2 * epoch + 1].frameId);
    }
    EXPECT_GT(moduleCpu, 0);
}

// Without the file nobody watches: the module leaves no marks behind.
TEST_F(SkyModuleTest, AnUnwatchedModuleLeavesNoMarks)
{
    auto line = devices::VirtualSerialLine::Create();
    ServiceEnd service(line->OpenPortEnd());
    devices::VirtualModule module(line->FarEnd(), devices::SkyScenario::BuiltIn());
    devices::FixFrameMarks::Watch(module);
    module.SetPowered(true);
    module.PlayEpoch();
    ASSERT_TRUE(service.ReadUntilId(devices::FixFrameMarks::kFixId));
    EXPECT_FALSE(std::filesystem::exists(devices::RecordFilePath(devices::FixFrameMarks::kFile)));
}

// The module's pace is the measurement interval of the service's aiding command; its clock moves
// by that interval an epoch, whatever pace a test sets.
TEST_F(SkyModuleTest, TheEpochIntervalIsTheAidingCommands)
{
    const struct {
        std::optional<uint16_t> intervalMs;
        uint32_t step;
    } cases[] = {{std::nullopt, 1000}, {100, 100}, {500, 500}};
    for (const auto& c : cases) {
        auto line = devices::VirtualSerialLine::Create();
        ServiceEnd service(line->OpenPortEnd());
        devices::VirtualModule module(line->FarEnd(), devices::SkyScenario::BuiltIn());
        module.SetPowered(true);
        if (c.intervalMs) {
            Bytes aiding{0x60, 0x09, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00};
            aiding.push_back(static_cast<uint8_t>(*c.intervalMs)), aiding.push_back(static_cast<uint8_t>(*c.intervalMs >> 8));
            aiding.push_back(0);
            service.Send(devices::EncodeModuleFrame(118, 0, aiding));
            (void)module.Responder(); // takes what the line holds
        }
        module.PlayEpoch();
        const uint32_t first = module.LastView()->timeOfWeekMs;
        module.PlayEpoch();
        EXPECT_EQ(module.LastView()->timeOfWeekMs - first, c.step);
    }
}

TEST_F(SkyModuleTest, TheConfiguredElevationMaskNarrowsTheSky)
{
    auto line = devices::VirtualSerialLine::Create();
    ServiceEnd service(line->OpenPortEnd());
    devices::VirtualModule module(line->FarEnd(), devices::SkyScenario::BuiltIn());
    module.SetPowered(true);
    module.PlayEpoch();
    const size_t wide = module.LastView()->visible.size();
    devices::ConfigPayload config;
    config.elevationMask = static_cast<float>(35.0 * kDegree);
    service.Send(devices::EncodeModuleFrame(107, 1, devices::PayloadBytes(config)));
    (void)module.Responder();
    module.PlayEpoch();
    const auto narrow = module.LastView();
    EXPECT_LT(narrow->visible.size(), wide);
    for (const auto& seen : narrow->visible)
        EXPECT_GE(seen.look.elevation, 35.0 * kDegree - 1e-6);
}

// The scenario's events at their epochs: reports come before the epoch's packets; silence holds
// until the module is told to speak.
TEST_F(SkyModuleTest, ScenarioEventsShowAtTheirEpochs)
{
    auto scenario = devices::SkyScenario::Parse("event 1 fatal\nevent 2 silence\nevent 4 speak\nevent 4 debug\n"
                                                "event 5 performance\nevent 6 garbage\n");
    ASSERT_TRUE(scenario);
    auto line = devices::VirtualSerialLine::Create();
    ServiceEnd service(line->OpenPortEnd());
    devices::VirtualModule module(line->FarEnd(), *scenario);
    module.SetPowered(true);
    const std::vector<std::vector<uint8_t>> expected{
        {18, 15, 16, 4, 14, 3, 37}, {27, 15, 16, 4, 14, 3, 37}, {}, {}, {34, 34, 15, 16, 4, 14, 3, 37},
        {29, 29, 15, 16, 4, 14, 3, 37}, {15, 16, 4, 14, 3, 37}}; // first the platform packet of its power-on
    for (size_t e = 0; e < expected.size(); ++e) {
        service.Forget();
        const uint64_t before = module.FramesSent();
        module.PlayEpoch();
        ASSERT_TRUE(service.ReadUntil([&](const auto& read) { return read.size() >= expected[e].size(); })) << "epoch " << e;
        std::vector<uint8_t> ids;
        for (const auto& f : service.Frames())
            ids.push_back(f.id);
        EXPECT_EQ(ids, expected[e]) << "epoch " << e;
        if (expected[e].empty()) {
            EXPECT_EQ(module.FramesSent(), before) << "epoch " << e;
        }
        EXPECT_EQ(service.Noise(), e == 6 ? devices::FaultBytes(devices::SkyEvent::eGarbage).size() : 0u) << "epoch " << e;
    }
}

// The aiding command (118) that sets the module's measurement interval.
Bytes AidingEvery(uint16_t intervalMs)
{
    Bytes aiding{0x60, 0x09, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00};
    aiding.push_back(static_cast<uint8_t>(intervalMs)), aiding.push_back(static_cast<uint8_t>(intervalMs >> 8));
    aiding.push_back(0);
    return devices::EncodeModuleFrame(118, 0, aiding);
}

// An answer that is due goes out before the next frame of an epoch, not behind the epoch.
TEST_F(SkyModuleTest, AnAnswerGoesOutBeforeTheEpochsFrames)
{
    auto line = devices::VirtualSerialLine::Create();
    ServiceEnd service(line->OpenPortEnd());
    devices::VirtualModule module(line->FarEnd(), devices::SkyScenario::BuiltIn());
    module.SetPowered(true);
    service.Send(devices::EncodeModuleFrame(215, 0, {}));
    (void)module.Responder(); // takes the request: its acknowledgement is due now
    module.PlayEpoch();
    ASSERT_TRUE(service.ReadUntilId(37));
    std::vector<uint8_t> ids;
    for (const auto& f : service.Frames())
        ids.push_back(f.id);
    EXPECT_EQ(ids, (std::vector<uint8_t>{18, 17, 15, 16, 4, 14, 3, 37})) << "the platform packet of its power-on first";
}

// On the module port's default line (230400 baud, 11 bits a character with odd parity: 20945 bytes a
// second) every epoch carries its fix frames; the first epoch of each second carries the measurement
// ahead of its fix, whatever the rate, also where the week ends and its time of week starts again;
// each second carries a tracking status, a minute long at 5 and 10 Hz; and each second's frames fit
// the second, so the line always catches up. At 10 Hz an epoch of the full sky has about 2.1 KB of
// line, its fix frames 1 KB, the measurement 2.9 KB and the tracking status 3.9 KB.
TEST_F(SkyModuleTest, EachSecondCarriesItsMeasurementAndTrackingStatusAndFitsTheSecondOnTheModulesLine)
{
    constexpr double kBytesPerSecond = 230400.0 / 11.0;
    const std::string sixteen = "place 47.4 8.5 455.6\nmotion 20 45\nmask 5\nsystems GPS GLONASS\n";
    const struct {
        const char* name;
        std::string sky;
        uint16_t intervalMs;
        uint32_t seconds;
    } cases[] = {
        {"built-in (30 satellites)", "", 100, 60},
        {"built-in (30 satellites)", "", 200, 60},
        {"built-in (30 satellites)", "", 500, 3},
        {"built-in (30 satellites)", "", 1000, 3},
        {"16 satellites", "start 2400 346000\n" + sixteen, 100, 60},
        {"16 satellites", "start 2400 346000\n" + sixteen, 200, 60},
        {"16 satellites", "start 2400 346000\n" + sixteen, 500, 3},
        {"16 satellites", "start 2400 346000\n" + sixteen, 1000, 3},
        {"16 satellites at the week's end", "start 2400 604797\n" + sixteen, 100, 6},
        {"16 satellites at the week's end", "start 2400 604797\n" + sixteen, 200, 6},
        {"16 satellites at the week's end", "start 2400 604797\n" + sixteen, 1000, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.intervalMs) + " ms");
        InstantLine line(LineSettings(230400, plat::ODDPARITY));
        devices::VirtualModule module(line, c.sky.empty() ? devices::SkyScenario::BuiltIn() : *devices::SkyScenario::Parse(c.sky));
        module.SetPowered(true);
        line.Feed(AidingEvery(c.intervalMs));
        (void)module.Responder();
        struct Second {
            size_t bytes = 0;
            size_t statuses = 0;
        };
        std::map<uint32_t, Second> seconds; // by second of week
        for (uint32_t epoch = 0; epoch < c.seconds * 1000u / c.intervalMs; ++epoch) {
            module.PlayEpoch();
            const uint32_t timeMs = module.LastView()->timeOfWeekMs;
            Second& second = seconds[timeMs / 1000];
            std::vector<uint8_t> ids;
            for (const Bytes& frame : line.TakeFrames()) {
                second.bytes += frame.size();
                ids.push_back(frame[1]);
            }
            SCOPED_TRACE("epoch at " + std::to_string(timeMs) + " ms of week");
            for (const uint8_t fixFrame : {15, 14, 3, 37})
                ASSERT_NE(std::find(ids.begin(), ids.end(), fixFrame), ids.end()) << "no frame " << int(fixFrame);
            second.statuses += static_cast<size_t>(std::count(ids.begin(), ids.end(), 16));
            if (timeMs % 1000 == 0) {
                const auto measurement = std::find(ids.begin(), ids.end(), 4);
                ASSERT_TRUE(measurement < std::find(ids.begin(), ids.end(), 3)) << "no whole second's measurement before its fix";
            }
        }
        ASSERT_EQ(seconds.size(), c.seconds);
        for (const auto& [at, second] : seconds) {
            EXPECT_GE(second.statuses, 1u) << "second " << at;
            EXPECT_LE(static_cast<double>(second.bytes), kBytesPerSecond) << "second " << at;
        }
    }
}

// The module counts its line's time at the settings the port end was given, read afresh for each
// epoch, so it follows a change of them while it runs. At 1 Hz an epoch of the built-in sky is its fix
// frames (992 bytes), its measurement (about 2941) and its tracking status (3885): the fix frames and
// measurement 3.9 KB, all 7.8 KB. A line carries its baud over the bits of a character a second.
TEST_F(SkyModuleTest, TheModuleSendsWhatItsLineCarriesAtTheSettingsTheLineHasNow)
{
    const struct {
        const char* line;
        std::optional<plat::DCB> settings;
        bool measurement, status;
    } cases[] = {
        {"never set: it carries at once", std::nullopt, true, true},
        {"230400 8O1, 11 bits: 20945 B/s", LineSettings(230400, plat::ODDPARITY), true, true},
        {"57600 8O1, 11 bits: 5236 B/s", LineSettings(57600, plat::ODDPARITY), true, false},
        {"19200 8N1, 10 bits: 1920 B/s", LineSettings(19200, plat::NOPARITY), false, false},
        {"82000 8N1, 10 bits: 8200 B/s", LineSettings(82000, plat::NOPARITY), true, true},
        {"82000 8O1, 11 bits: 7455 B/s", LineSettings(82000, plat::ODDPARITY), true, false},
        {"82000 7E1, 10 bits: 8200 B/s", LineSettings(82000, plat::EVENPARITY, plat::ONESTOPBIT, 7), true, true},
        {"82000 8N2, 11 bits: 7455 B/s", LineSettings(82000, plat::NOPARITY, plat::TWOSTOPBITS), true, false},
        {"41300 8N1, 10 bits: 4130 B/s", LineSettings(41300, plat::NOPARITY), true, false},
        {"41300 8O1, 11 bits: 3755 B/s", LineSettings(41300, plat::ODDPARITY), false, false},
    };
    auto line = devices::VirtualSerialLine::Create();
    std::unique_ptr<plat::Device> port = line->OpenPortEnd();
    plat::Device* settings = port.get();
    ServiceEnd service(std::move(port));
    devices::VirtualModule module(line->FarEnd(), devices::SkyScenario::BuiltIn());
    module.SetPowered(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.settings) {
            ASSERT_TRUE(plat::SetCommState(settings, &*c.settings));
        }
        service.Forget();
        constexpr size_t kEpochs = 2;
        for (size_t epoch = 0; epoch < kEpochs; ++epoch)
            module.PlayEpoch();
        ASSERT_TRUE(service.ReadUntilId(37, kEpochs));
        const auto frames = service.Frames();
        const auto count = [&](uint8_t id) { return std::count_if(frames.begin(), frames.end(), [&](const auto& f) { return f.id == id; }); };
        EXPECT_EQ(count(3), kEpochs) << "every epoch's fix";
        EXPECT_EQ(count(4), c.measurement ? kEpochs : 0) << "measurements";
        EXPECT_EQ(count(16), c.status ? kEpochs : 0) << "tracking statuses";
    }
}

// At 2 Hz the whole second's measurement goes where the line carries it within the second with the
// fix frames of both epochs: 2 x 992 + 2941 bytes of the built-in sky, 4925 in all. A half-second
// epoch is too short for a measurement of its own on these lines.
TEST_F(SkyModuleTest, AtTwoHertzTheWholeSecondsMeasurementGoesWhereTheSecondCarriesIt)
{
    const struct {
        const char* line;
        plat::DCB settings;
        bool measurement;
    } cases[] = {
        {"57600 8O1, 11 bits: 5236 B/s", LineSettings(57600, plat::ODDPARITY), true},
        {"41300 8N1, 10 bits: 4130 B/s", LineSettings(41300, plat::NOPARITY), false},
    };
    constexpr uint32_t kSeconds = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        InstantLine line(c.settings);
        devices::VirtualModule module(line, devices::SkyScenario::BuiltIn());
        module.SetPowered(true);
        line.Feed(AidingEvery(500));
        (void)module.Responder();
        uint32_t wholeSeconds = 0;
        for (uint32_t epoch = 0; epoch < 2 * kSeconds; ++epoch) {
            module.PlayEpoch();
            const uint32_t timeMs = module.LastView()->timeOfWeekMs;
            const std::vector<Bytes> frames = line.TakeFrames();
            const bool measured = std::any_of(frames.begin(), frames.end(), [](const Bytes& f) { return f[1] == 4; });
            const bool wholeSecond = timeMs % 1000 == 0;
            wholeSeconds += wholeSecond;
            EXPECT_EQ(measured, wholeSecond && c.measurement) << "epoch at " << timeMs << " ms of week";
        }
        EXPECT_EQ(wholeSeconds, kSeconds);
    }
}

// While the module writes an epoch on a slow line, it hears a request and answers it after the frame
// on the line, before the rest of the epoch.
TEST_F(SkyModuleTest, ARequestDuringAnEpochIsAnsweredAfterTheFrameOnTheLine)
{
    auto line = devices::VirtualSerialLine::Create();
    auto port = line->OpenPortEnd();
    plat::DCB slow;
    slow.BaudRate = 9600; // the 3.9 KB tracking status takes about 4 s
    ASSERT_TRUE(plat::SetCommState(port.get(), &slow));
    ServiceEnd service(std::move(port));
    devices::VirtualModule module(line->FarEnd(), devices::SkyScenario::BuiltIn());
    module.SetPowered(true);
    service.Send(AidingEvery(10000)); // epochs 10 s apart, so that the slow line has room for the status
    (void)module.Responder();
    module.Start();
    ASSERT_TRUE(service.ReadUntilId(15)); // the tracking status is on the line now
    service.Send(devices::EncodeModuleFrame(215, 0, {}));
    ASSERT_TRUE(service.ReadUntilId(17));
    std::vector<uint8_t> ids;
    for (const auto& f : service.Frames())
        ids.push_back(f.id);
    EXPECT_EQ(ids, (std::vector<uint8_t>{18, 15, 16, 17}));
    module.Stop();
}

// A service that always has a request waiting, asking again as each answer comes, never holds the
// module's epochs back: each frame goes after the answers that were due when its turn came.
TEST_F(SkyModuleTest, AServiceAskingWithoutPauseNeverHoldsTheEpochsBack)
{
    auto line = devices::VirtualSerialLine::Create();
    auto port = line->OpenPortEnd();
    plat::DCB slow;
    slow.BaudRate = 9600; // an ephemeris answer, about 200 bytes, takes about 0.2 s
    ASSERT_TRUE(plat::SetCommState(port.get(), &slow));
    ServiceEnd service(std::move(port));
    devices::VirtualModule module(line->FarEnd(), devices::SkyScenario::BuiltIn());
    module.SetPowered(true);
    const Bytes request = devices::EncodeModuleFrame(206, 0, {5, 0});
    const auto answers = [&] {
        const auto frames = service.Frames();
        return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f.id == 6; }));
    };
    std::atomic<bool> asking{true};
    std::thread asker([&] {
        for (size_t asked = 0; asking;) {
            if (asked < answers() + 2)
                service.Send(request), ++asked;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    module.Start();
    EXPECT_TRUE(service.ReadUntilId(3)) << "an epoch's fix while the service keeps asking";
    EXPECT_GT(answers(), 0u);
    asking = false;
    asker.join();
    module.Stop();
}

// The service's default module port device, powered through "GNS1:" as the real module is.
struct DefaultDeviceTest : SkyModuleTest {
    DefaultDeviceTest()
    {
        devices::VirtualGnssLines::Register();
        devices::SkyModuleDevice::Register();
    }
    void Power(uint32_t on)
    {
        auto lines = plat::OpenDevice("GNS1:");
        ASSERT_TRUE(lines);
        const uint32_t request[2] = {devices::VirtualGnssLines::kPowerLine, on};
        ASSERT_TRUE(plat::DeviceIoControl(lines.get(), devices::VirtualGnssLines::kSetLineIoControl, request, 8, nullptr, 0, nullptr));
    }
    void WriteScenario(const std::string& text)
    {
        std::filesystem::create_directories(devices::RecordFilePath(devices::SkyModuleDevice::kScenarioFile).parent_path());
        std::ofstream(devices::RecordFilePath(devices::SkyModuleDevice::kScenarioFile)) << text;
    }
};

TEST_F(DefaultDeviceTest, TheModulePortReachesAModuleOfTheDataRootsSkyPoweredThroughItsLines)
{
    WriteScenario("place -12.5 130.8 30\n");
    ServiceEnd service(plat::OpenDevice("IUA2:"));
    Power(1);
    ASSERT_TRUE(service.ReadUntilId(3));
    const auto frames = service.Frames();
    EXPECT_EQ(frames.front().id, 18);
    const auto fix = std::find_if(frames.begin(), frames.end(), [](const auto& f) { return f.id == 3; });
    EXPECT_NEAR(FixLatitude(*fix), -12.5 * kDegree, 1e-12);

    Power(0);
    service.Forget();
    Power(1);
    ASSERT_TRUE(service.ReadUntilId(18)) << "powered again, it starts from flash again";
    Power(0);
}

TEST_F(DefaultDeviceTest, ABadScenarioFileIsReportedAndTheBuiltInSkyPlays)
{
    WriteScenario("place 47 8 400\nmotion 3\n");
    Power(1);
    ServiceEnd service(plat::OpenDevice("IUA2:"));
    ASSERT_TRUE(service.ReadUntilId(3));
    std::ifstream errors(devices::RecordFilePath(devices::SkyModuleDevice::kErrorFile));
    std::stringstream text;
    text << errors.rdbuf();
    EXPECT_EQ(text.str(), "line 2: motion takes 2 value(s)\n");
    const auto frames = service.Frames();
    const auto fix = std::find_if(frames.begin(), frames.end(), [](const auto& f) { return f.id == 3; });
    EXPECT_NEAR(FixLatitude(*fix), devices::SkyScenario::BuiltIn().place.latitude, 1e-12);
    Power(0);
}

} // namespace
