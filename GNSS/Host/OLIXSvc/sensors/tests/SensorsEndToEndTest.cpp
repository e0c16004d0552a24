// The whole path as a handheld runs it, on a fresh data root: Rxlaunch runs the service with the
// default virtual sensor board (its factory tables as it left the factory) and rangefinder, and
// separate client processes subscribe through libSenslink. The samples, magnetic dip
// and attitude they receive match the board's motion scenario, the ranges are the rangefinder's,
// the last client of the rangefinder switches it off, and a client killed outright, or stopped while
// it holds its slot's lock, does not stop the others; another program waiting on the receiver's
// initial off state does not keep the sensor board from its factory tables.
#include "AttitudeDrift.h"
#include "SensorEvents.h"

#include "../../../../Platform/tests/ChildProcess.h"
#include "Devices/SensorAccessoryDevices.h"
#include "Devices/VirtualRangefinder.h"
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"
#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Platform/Wait.h"
#include "Platform/Registry.h"
#include "Sensor/Senslink/Senslink.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <cstdlib>
#include <future>
#include <sstream>
#include <utility>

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
        // A fresh data root: the default board carries its factory tables, which the service reads
        // through the module's boot monitor.
        plat::RegKey receiver;
        ASSERT_EQ(receiver.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
        ASSERT_EQ(receiver.SetString("Svc", SERVICE_LIBRARY), plat::ERROR_SUCCESS);

        service = std::make_unique<ChildProcess>(std::vector<std::string>{RXLAUNCH});
        ASSERT_TRUE(service->Started());
        plat::Handle queue;
        ASSERT_TRUE(WaitFor([&] { return (queue = plat::OpenNamedMsgQueue("VQM:MSGQUEUE", false)) != nullptr; }));
        BeforeInitialise();
        const uint8_t initialise[2] = {1, 0};
        ASSERT_TRUE(plat::WriteMsgQueue(queue, initialise, 2, 0, 0));
        // The sensor host reads its tables once the module is validated, and on a fresh data root
        // that first flashes the module's boot loader and application over its paced boot line.
        ASSERT_TRUE(WaitFor(
            [] {
                plat::RegKey cal;
                std::string folder;
                return cal.Open(plat::HKEY_LOCAL_MACHINE, kCalRegistryKey) == plat::ERROR_SUCCESS &&
                       cal.GetString("CalStorePath", folder) == plat::ERROR_SUCCESS;
            },
            std::chrono::seconds(120)));
    }
    virtual void BeforeInitialise() {}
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
    // The dip's bit, then the range's, until five ranges (a full round of the rangefinder's) have come
    // among the dips.
    auto client = Client({"init", "mask", "0x100", "recv", "50", "mask", "0x180", "recv-of", "7", "5", "deinit"});
    const devices::SensorMotionScenario scenario;
    const std::vector<EventLine> dips = EventsUntil(*client, "mask 0x180");
    ASSERT_EQ(dips.size(), 50u);
    for (const EventLine& e : dips) {
        EXPECT_EQ(e.sensor, 8);
        EXPECT_EQ(e.count, 4);
        EXPECT_NEAR(e.value, scenario.dip, kHalfDegree);
    }

    std::vector<uint32_t> ranges;
    for (const EventLine& e : EventsUntil(*client, "deinit"))
        if (e.sensor == 7)
            ranges.push_back(e.count == 0 ? devices::VirtualRangefinder::kNoMeasurement
                                          : static_cast<uint32_t>(e.value));
    ASSERT_EQ(ranges.size(), 5u);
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

TEST_F(SensorsEndToEnd, AClientReceivesTheSamplesAndTheAttitudeOfTheMovingBoard)
{
    // Raw and calibrated accelerometer, calibrated gyroscope and rotation vector, for 15 s of the
    // board's motion: a packet of 10 samples a tenth of a second, all stamped with its time.
    constexpr int kSensors = 4;
    auto client = Client({"init", "mask", "0x4e", "values", std::to_string(kSensors * 1500), "deinit"});
    struct Packet {
        int64_t stamp; // nanoseconds
        std::map<int, std::vector<std::array<float, 4>>> values; // by sensor, in the board's order
    };
    std::vector<Packet> packets;
    for (std::string line = client->ReadLine(); !line.empty() && line.rfind("deinit", 0) != 0;
         line = client->ReadLine()) {
        std::istringstream in(line);
        std::string word;
        int sensor = -1;
        int64_t stamp = 0;
        std::array<float, 4> v{};
        if (!(in >> word >> sensor >> stamp >> v[0] >> v[1] >> v[2] >> v[3]) || word != "values")
            continue;
        if (packets.empty() || packets.back().stamp != stamp)
            packets.push_back({stamp, {}});
        packets.back().values[sensor].push_back(v);
    }
    EXPECT_EQ(client->Wait(60), 0);
    // A steady stream's stamps step by whole tenths of a second. The board may start streaming before
    // the host has seen it confirm the stream, and the host stamps what comes before then without its
    // time base: the packets before the last break in the step are left out.
    constexpr int64_t kTenth = 100'000'000;
    for (size_t i = packets.size() - 1; i > 0; --i) {
        const int64_t step = packets[i].stamp - packets[i - 1].stamp;
        if (step <= 0 || step % kTenth != 0) {
            packets.erase(packets.begin(), packets.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    ASSERT_GE(packets.size(), 100u);
    const int64_t firstStamp = packets.front().stamp;
    // A client that fell behind lost events; only whole packets are compared.
    std::erase_if(packets, [](const Packet& p) {
        return p.values.size() != kSensors ||
               std::any_of(p.values.begin(), p.values.end(), [](const auto& v) { return v.second.size() != 10; });
    });
    ASSERT_GE(packets.size(), 100u);

    // The client does not see the board's clock: the scenario's time of the first packet it received
    // (a whole tenth of a second, as every packet starts) is the one, within the stream's first ten
    // seconds, whose truth the raw accelerometer counts fit best; sample k of a packet is 10 k ms on.
    const devices::SensorMotionScenario scenario;
    const auto secondsOf = [&](int startMs, const Packet& p, size_t k) {
        return startMs * 1e-3 + (p.stamp - firstStamp) * 1e-9 + 0.01 * static_cast<double>(k);
    };
    int startMs = 0;
    double leastSquares = 1e300;
    for (int candidate = 0; candidate <= 10000; candidate += 100) {
        double squares = 0;
        for (const Packet& p : packets) {
            for (size_t k = 0; k < 10; ++k) {
                const devices::BoardReading counts =
                    devices::ReadBoard(scenario, scenario.TruthAt(secondsOf(candidate, p, k)), nullptr);
                for (int axis = 0; axis < 3; ++axis) {
                    const double e = p.values.at(SENSOR_RAW_ACCELEROMETER)[k][axis] - counts.accel[axis];
                    squares += e * e;
                }
            }
        }
        if (squares < leastSquares)
            leastSquares = squares, startMs = candidate;
    }

    // The attitude a packet leaves stands for the packet's time, once the filter has settled.
    constexpr double kSettleSeconds = 3.0;
    olixtest::AttitudeDrift drift;
    for (const Packet& p : packets) {
        const std::array<float, 4>& r = p.values.at(SENSOR_ROTATION_VECTOR).back();
        if (secondsOf(startMs, p, 0) >= kSettleSeconds)
            drift.Add({r[0], r[1], r[2]}, scenario.PoseAt(secondsOf(startMs, p, 0)));
    }
    EXPECT_LT(drift.FirstOffPose(), kOneDegree);
    EXPECT_LT(drift.Worst(), kOneDegree);

    // Each sample against its own instant: the raw accelerometer as the board counts it (noise of about
    // one count); the calibrated accelerometer (+g on the axes that point up) and gyroscope in the
    // library's axes, from the pose.
    for (const Packet& p : packets) {
        for (size_t k = 0; k < 10; ++k) {
            const double seconds = secondsOf(startMs, p, k);
            const devices::BoardReading counts = devices::ReadBoard(scenario, scenario.TruthAt(seconds), nullptr);
            const devices::Vector3 up = olixtest::InBoard(olixtest::AttitudeOf(scenario.PoseAt(seconds)), {0, 0, 1});
            const devices::Vector3 turning = olixtest::RateOf([&](double t) { return scenario.PoseAt(t); }, seconds);
            const std::array<float, 4>& raw = p.values.at(SENSOR_RAW_ACCELEROMETER)[k];
            const std::array<float, 4>& accel = p.values.at(SENSOR_ACCELEROMETER)[k];
            const std::array<float, 4>& rate = p.values.at(SENSOR_GYROSCOPE)[k];
            for (int axis = 0; axis < 3; ++axis) {
                ASSERT_NEAR(raw[axis], counts.accel[axis], 8.0) << p.stamp << " " << k;
                ASSERT_NEAR(accel[axis], CSensorManager::kGravity * up[axis], 0.05) << p.stamp << " " << k;
                ASSERT_NEAR(rate[axis], turning[axis], 0.005) << p.stamp << " " << k;
            }
        }
    }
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

// A client stopped while it holds its slot's mutex (a debugger, a stop signal) costs only its own
// events: another client gets all of its, and the service still stops when told to.
TEST_F(SensorsEndToEnd, AClientStoppedHoldingItsSlotLockStopsNeitherTheOthersNorTheService)
{
    auto stuck = Client({"init", "mask", "0x40", "lock-slot", "hold"});
    EventsUntil(*stuck, "holding");
    auto other = Client({"init", "mask", "0x40", "recv", "50", "deinit"});
    EXPECT_EQ(EventsUntil(*other, "deinit").size(), 50u);
    EXPECT_EQ(other->Wait(60), 0);
    plat::Handle quit = plat::OpenEvent("Rxlaunch:QuitEvent");
    ASSERT_TRUE(quit);
    ASSERT_TRUE(plat::SetEvent(quit));
    EXPECT_EQ(std::exchange(service, nullptr)->Wait(60), 0);
    stuck->Kill();
    EXPECT_EQ(stuck->Wait(60), -1);
}

// A program that waits on the service's named initial off state, as a launcher script does, started
// before the initialise: it sees the state, and the sensor board host still loads its tables.
class SensorsEndToEndWithAWaiter : public SensorsEndToEnd {
protected:
    void BeforeInitialise() override
    {
        offState = plat::CreateEvent(false, false, "GNSS:InitialOffState");
        waiter = std::async(std::launch::async, [this] {
            return plat::WaitForSingleObject(offState, 120000) == plat::WAIT_OBJECT_0;
        });
    }

    plat::Handle offState;
    std::future<bool> waiter;
};

TEST_F(SensorsEndToEndWithAWaiter, AnotherProgramSeesTheInitialOffStateAndTheClientsAreServed)
{
    EXPECT_TRUE(waiter.get());
    auto client = Client({"init", "mask", "0x4", "recv", "10", "deinit"});
    EXPECT_EQ(EventsUntil(*client, "deinit").size(), 10u);
    EXPECT_EQ(client->Wait(60), 0);
}

} // namespace
