// The module line runs at the speed and framing that "PortConfig.txt" gives PORT0, and the virtual
// module sends what that line carries: at a slower line than the default every epoch still brings
// its fix. A PORT0 entry without a baud rate runs the line at PORT0's default, and says so.
#include "GgaSentence.h"
#include "PtyLineReader.h"
#include "RunningServiceFixture.h"
#include "support/BaseStationEpochs.h"

#include "Platform/DataRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

namespace {

using namespace e2etest;
using namespace std::chrono;

constexpr char kFixTimeout[] = "PosFixMgr timeout waiting for fix!";
constexpr double kSpanSeconds = 20;

// The fix manager's time-outs from the first fix a client reads on. A client port gets its settings,
// and so its fixes, only once the start-up is over, and a loaded machine may delay the start-up's
// own fixes, which says nothing of every second bringing its fix after. The log keeps its lines in
// the order they came, so the first fix read is the first valid one the fix manager took after the
// running state was logged. Without one every time-out counts.
size_t FixTimeoutsFromTheFirstFix(const std::string& log)
{
    static const std::regex kValidFix(R"(PosMgrFix GetFix [0-9.]+ 1 )");
    size_t from = 0;
    std::smatch fix;
    if (const size_t running = log.find("m_HostState_GNSS = eRUNNING");
        running != std::string::npos && std::regex_search(log.cbegin() + static_cast<std::ptrdiff_t>(running), log.cend(), fix, kValidFix))
        from = running + static_cast<size_t>(fix.position(0));
    size_t count = 0;
    for (size_t at = log.find(kFixTimeout, from); at != std::string::npos; at = log.find(kFixTimeout, at + 1))
        ++count;
    return count;
}

class ModuleLineSpeed : public RunningServiceFixture {
protected:
    // Writes "PortConfig.txt" with `port0` as PORT0's value; before Start.
    static void ConfigurePort0(const std::string& port0)
    {
        const std::filesystem::path data = plat::DataRoot() / "Windows" / "OLIXData";
        std::filesystem::create_directories(data);
        std::ofstream(data / "PortConfig.txt") << "CONFIG_VERSION = \"1.04\"\nPORT0 = " << port0 << "\n";
    }

    // Reads the GGA sentences of the NMEA port "COM2", set to send GGA at every fix, from the first
    // one with a fix on: each next one must have a fix one second after the last, for kSpanSeconds of
    // the fixes' own time.
    testing::AssertionResult AFixEverySecond()
    {
        if (testing::AssertionResult set = SetNmeaPort(1, 0, 0x01); !set)
            return set;
        fixes::PtyLineReader port(Service().ClientPort("COM2"));
        if (!port.IsOpen())
            return testing::AssertionFailure() << "the NMEA port does not open";
        std::optional<double> first, last;
        const auto deadline = steady_clock::now() + seconds(120);
        while (!last || *last - *first < kSpanSeconds) {
            const std::optional<std::string> line = port.NextLine(deadline);
            if (!line)
                return testing::AssertionFailure() << "the fixes stopped after " << (last ? *last - *first : 0.0) << " s";
            const std::optional<fixes::GgaFix> fix = fixes::ParseGga(*line);
            if (!fix || (!first && fix->quality == 0))
                continue;
            if (fix->quality == 0 || (last && std::abs(fix->utcSecondsOfDay - *last - 1.0) > 1e-6))
                return testing::AssertionFailure() << "after the fix at " << *last << " s came: " << *line;
            if (!first)
                first = fix->utcSecondsOfDay;
            last = fix->utcSecondsOfDay;
        }
        return testing::AssertionSuccess();
    }
};

class SlowModuleLine : public ModuleLineSpeed, public testing::WithParamInterface<const char*> {};

TEST_P(SlowModuleLine, EverySecondBringsItsFix)
{
    ConfigurePort0(std::string("IUA 2 Serial OLIX OLIX ") + GetParam() + " NoFlowCtrl");
    ASSERT_TRUE(Start());
    EXPECT_TRUE(AFixEverySecond());
    EXPECT_EQ(FixTimeoutsFromTheFirstFix(Service().Log()), 0u) << Service().Log();
    EXPECT_TRUE(Service().Quit());
}

INSTANTIATE_TEST_SUITE_P(Lines, SlowModuleLine, testing::Values("e57600 8 O 1", "e38400 8 N 1"),
    [](const testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        std::erase(name, ' ');
        return name;
    });

// Without a baud rate the line runs at PORT0's default, 230400 8O1, and the corrections' share is
// half of that: a base station's 5 KB a second on the RTCM port "COM4" passes whole beside the fixes.
TEST_F(ModuleLineSpeed, WithoutABaudRateTheLineRunsAtPort0sDefault)
{
    ConfigurePort0("IUA 2 Serial OLIX OLIX NoBaud 8 N 1 NoFlowCtrl");
    ASSERT_TRUE(Start());
    EXPECT_EQ(Service().CountInLog("PORT0 has no baud rate (NoBaud), the module line runs at 230400 8O1"), 1u)
        << Service().Log();
    porttest::PtyClient base(Service().ClientPort("COM4"));
    ASSERT_TRUE(base.IsOpen());
    std::optional<std::string> sent;
    std::thread station([&] {
        sent = olixtest::SendBaseStationEpochs(static_cast<uint32_t>(kSpanSeconds) + 5,
            [&](const std::string& frame) { return base.Write(frame); });
    });
    EXPECT_TRUE(AFixEverySecond());
    station.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(Service().CountInLog("Corrections dropped"), 0u) << Service().Log();
    EXPECT_EQ(FixTimeoutsFromTheFirstFix(Service().Log()), 0u) << Service().Log();
    EXPECT_TRUE(Service().Quit());
}

} // namespace
