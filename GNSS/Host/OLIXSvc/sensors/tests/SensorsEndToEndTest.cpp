// The whole path as a handheld runs it: Rxlaunch runs the service with the virtual sensor board and
// rangefinder, and separate client processes subscribe through libSenslink. The magnetic dip they
// and the attitude they receive match the board's motion scenario, the ranges are the rangefinder's,
// the last client of the rangefinder switches it off, and a client killed outright does not stop the
// others.
#include "AttitudeDrift.h"
#include "SensorEvents.h"

#include "../../../../Platform/tests/ChildProcess.h"
#include "Devices/SensorAccessoryDevices.h"
#include "Devices/VirtualRangefinder.h"
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"
#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Platform/Registry.h"
#include "Sensor/Senslink/Senslink.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>

using olixtest::ChildProcess;
using olixtest::WaitFor;

namespace {

constexpr double kOneDegree = 3.14159265358979 / 180;
constexpr double kHalfDegree = 0.5 * kOneDegree;

struct EventLine {
    int sensor = -1;
    double value = 0;
    int count = -1;
};

class SensorsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service finds libSenslink.so beside itself; the sanitizers' dlopen takes no run path.
        setenv("LD_LIBRARY_PATH", LIBRARY_FOLDER, 1);
        const devices::SensorMotionScenario scenario;
        const std::vector<uint8_t> sns = olixtest::Bytes(olixtest::FactoryRecordFor(scenario));
        std::vector<float> cam(40, 0.0f);
        cam[21] = 1.0f;
        ASSERT_TRUE(CalRegWriteValue("Sns", sns.data(), static_cast<uint32_t>(sns.size())));
        ASSERT_TRUE(CalRegWriteValue("Cam", cam.data(), 136));
        plat::RegKey receiver;
        ASSERT_EQ(receiver.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
        ASSERT_EQ(receiver.SetString("Svc", SERVICE_LIBRARY), plat::ERROR_SUCCESS);

        service = std::make_unique<ChildProcess>(std::vector<std::string>{RXLAUNCH});
        ASSERT_TRUE(service->Started());
        plat::Handle queue;
        ASSERT_TRUE(WaitFor([&] { return (queue = plat::OpenNamedMsgQueue("VQM:MSGQUEUE", false)) != nullptr; }));
        const uint8_t initialise[2] = {1, 0};
        ASSERT_TRUE(plat::WriteMsgQueue(queue, initialise, 2, 0, 0));
        ASSERT_TRUE(WaitFor([] {
            plat::RegKey cal;
            std::string folder;
            return cal.Open(plat::HKEY_LOCAL_MACHINE, kCalRegistryKey) == plat::ERROR_SUCCESS &&
                   cal.GetString("CalStorePath", folder) == plat::ERROR_SUCCESS;
        }));
    }
    void TearDown() override
    {
        plat::Handle quit = plat::OpenEvent("Rxlaunch:QuitEvent");
        if (quit)
            (void)plat::SetEvent(quit);
        if (service) {
            EXPECT_EQ(service->Wait(60), 0);
        }
    }

    static std::unique_ptr<ChildProcess> Client(std::vector<std::string> steps)
    {
        steps.insert(steps.begin(), SENSLINK_PEER);
        auto client = std::make_unique<ChildProcess>(steps);
        EXPECT_TRUE(client->Started());
        return client;
    }
    // The events a client reports until it reports `last` (a line that starts with it).
    static std::vector<EventLine> EventsUntil(ChildProcess& client, const std::string& last)
    {
        std::vector<EventLine> events;
        for (std::string line = client.ReadLine(); !line.empty(); line = client.ReadLine()) {
            if (line.rfind(last, 0) == 0)
                return events;
            std::istringstream in(line);
            std::string word;
            long long stamp = 0;
            EventLine e;
            if (in >> word && word == "event" && in >> e.sensor >> stamp >> e.value >> e.count)
                events.push_back(e);
        }
        ADD_FAILURE() << "the client ended before \"" << last << "\"";
        return events;
    }
    static uint32_t LaserState()
    {
        plat::RegKey key;
        uint32_t state = 99;
        if (key.Open(plat::HKEY_LOCAL_MACHINE, "System\\Receiver") == plat::ERROR_SUCCESS)
            (void)key.GetDword("LaserState", state);
        return state;
    }

    olixtest::TempDataRoot root;
    std::unique_ptr<ChildProcess> service;
};

TEST_F(SensorsEndToEnd, ClientsReceiveTheDipOfTheMotionAndTheRangesOfTheRangefinder)
{
    // The dip's bit, then the range's.
    auto client = Client({"init", "mask", "0x100", "recv", "50", "mask", "0x180", "recv", "200", "deinit"});
    const devices::SensorMotionScenario scenario;
    const std::vector<EventLine> dips = EventsUntil(*client, "mask 0x180");
    ASSERT_EQ(dips.size(), 50u);
    for (const EventLine& e : dips) {
        EXPECT_EQ(e.sensor, 8);
        EXPECT_EQ(e.count, 4);
        EXPECT_NEAR(e.value, -scenario.dip, kHalfDegree);
    }

    std::vector<uint32_t> ranges;
    for (const EventLine& e : EventsUntil(*client, "deinit"))
        if (e.sensor == 7)
            ranges.push_back(e.count == 0 ? devices::VirtualRangefinder::kNoMeasurement
                                          : static_cast<uint32_t>(e.value));
    ASSERT_GE(ranges.size(), 5u);
    // The ranges come in the rangefinder's order from wherever the client joined.
    const std::vector<uint32_t>& played = devices::SensorAccessoryDevices::BuiltInRanges();
    const auto first = std::find(played.begin(), played.end(), ranges[0]);
    ASSERT_NE(first, played.end());
    for (size_t i = 0; i < ranges.size(); ++i)
        EXPECT_EQ(ranges[i], played[(static_cast<size_t>(first - played.begin()) + i) % played.size()]) << i;
    EXPECT_EQ(client->Wait(60), 0);
    // The last client of the rangefinder is gone: measurement and pointer off, the port closed.
    EXPECT_TRUE(WaitFor([] { return LaserState() == 0; }));
}

TEST_F(SensorsEndToEnd, AClientReceivesTheAttitudeOfTheTurningBoard)
{
    // Rotation vectors alone, for 15 s of the board's motion.
    auto client = Client({"init", "mask", "0x8", "values", "1500", "deinit"});
    // The attitudes of one packet share its time stamp (nanoseconds); the last of them stands for it.
    std::vector<std::pair<int64_t, std::array<float, 3>>> packets;
    for (std::string line = client->ReadLine(); !line.empty() && line.rfind("deinit", 0) != 0;
         line = client->ReadLine()) {
        std::istringstream in(line);
        std::string word;
        int sensor = -1;
        int64_t stamp = 0;
        std::array<float, 3> rotation{};
        if (!(in >> word >> sensor >> stamp >> rotation[0] >> rotation[1] >> rotation[2]) || word != "values")
            continue;
        EXPECT_EQ(sensor, SENSOR_ROTATION_VECTOR);
        if (!packets.empty() && packets.back().first == stamp)
            packets.back().second = rotation;
        else
            packets.emplace_back(stamp, rotation);
    }
    EXPECT_EQ(client->Wait(60), 0);
    ASSERT_GE(packets.size(), 100u);

    // The client does not see the board's clock: the scenario's time of the first packet it received
    // is the one, within the stream's first two seconds, that fits best.
    const devices::SensorMotionScenario scenario;
    constexpr double kSettleSeconds = 3.0;
    double best = 1e9;
    for (int startMs = 0; startMs <= 2000; startMs += 10) {
        olixtest::AttitudeDrift drift;
        for (const auto& [stamp, rotation] : packets) {
            const double seconds = startMs * 1e-3 + (stamp - packets.front().first) * 1e-9;
            if (seconds >= kSettleSeconds)
                drift.Add(rotation, scenario.TruthAt(seconds));
        }
        best = std::min(best, drift.Worst());
    }
    EXPECT_LT(best, kOneDegree);
}

TEST_F(SensorsEndToEnd, AClientKilledOutrightDoesNotStopTheOthers)
{
    auto killed = Client({"init", "mask", "0x100", "recv", "5", "hold"});
    EventsUntil(*killed, "holding");
    auto other = Client({"init", "mask", "0x100", "recv", "5", "gate", "E2E:AfterKill", "recv", "50", "deinit"});
    ASSERT_FALSE(other->ReadLine().empty()); // its slot is taken
    killed->Kill();
    EXPECT_EQ(killed->Wait(60), -1);
    plat::Handle gate = plat::CreateEvent(false, false, "E2E:AfterKill");
    ASSERT_TRUE(plat::SetEvent(gate));
    // The five before the kill and the fifty after it.
    EXPECT_EQ(EventsUntil(*other, "deinit").size(), 55u);
    EXPECT_EQ(other->Wait(60), 0);
}

} // namespace
