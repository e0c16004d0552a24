// The scenario file a user writes, and the truth it gives.
#include "Devices/SkyScenario.h"
#include "Devices/SkyOrbits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Scenario angles are written in degrees but held in radians, so expectations scale by this
// factor; a mask of 15 becomes 15 * pi / 180, about 0.2618.
constexpr double kDegree = std::numbers::pi / 180.0;

// One text that uses every setting must parse into the matching fields. Along the way it must
// accept a whole-line comment, a blank line, leading spaces, a trailing "# ..." comment and a CRLF
// line ending.
TEST(SkyScenario, AFileWithEverySettingIsTaken)
{
    std::string error;
    const auto s = devices::SkyScenario::Parse(
        "# a walk in the park\n"
        "start 2401 7200.5\n"
        "\n"
        "place -33.5 151.25 40   # Sydney\r\n"
        "motion 1.5 90\n"
        "  mask 15\n"
        "systems GPS Galileo QZSS\n"
        "rtk 7 3\n"
        "event 5 fatal\n"
        "event 5 debug\n"
        "event 9 silence\n",
        &error);
    // ASSERT rather than EXPECT, since every later check dereferences s; the parser's error text
    // is printed if it fails.
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->week, 2401);
    EXPECT_DOUBLE_EQ(s->startSeconds, 7200.5);
    EXPECT_DOUBLE_EQ(s->place.latitude, -33.5 * kDegree);
    EXPECT_DOUBLE_EQ(s->place.longitude, 151.25 * kDegree);
    EXPECT_DOUBLE_EQ(s->place.height, 40.0);
    EXPECT_DOUBLE_EQ(s->speed, 1.5);
    EXPECT_DOUBLE_EQ(s->heading, 90 * kDegree);
    EXPECT_DOUBLE_EQ(s->elevationMask, 15 * kDegree);
    // The three listed systems together give the mask 0x15, one bit per system.
    EXPECT_EQ(s->constellations, 0x01u | 0x04u | 0x10u);
    EXPECT_EQ(s->rtkSolutionType, 7);
    EXPECT_EQ(s->rtkQuality, 3);
    // Two events at the same second are both kept, so the events container holds duplicate keys.
    EXPECT_EQ(s->events.count(5), 2u);
    EXPECT_EQ(s->events.find(9)->second, devices::SkyEvent::eSilence);

    // The error argument may be left out. A text of comments alone gives the defaults: every
    // constellation and no motion.
    const auto empty = devices::SkyScenario::Parse("# nothing but the default\n");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->constellations, devices::kAllConstellations);
    EXPECT_EQ(empty->speed, 0.0);
    // The one-word form "off" sets the solution type to 0, while "rtk on" is refused below because
    // rtk otherwise takes two numbers.
    EXPECT_EQ(devices::SkyScenario::Parse("rtk off\n")->rtkSolutionType, 0);
}

// Each bad text must fail, and its error must begin with "line N: " and the setting. N counts from
// 1 and includes blank and comment lines, as the second and last cases show.
TEST(SkyScenario, ABadLineIsRefusedWithItsNumber)
{
    // Only a prefix of the error is compared, so the rest of each message can change freely.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"place 47 8\n", "line 1: place takes 3"},
        {"\nplace 91 8 400\n", "line 2: place:"},
        {"place 47 8 400 12\n", "line 1: place takes 3"},
        {"place 47 eight 400\n", "line 1: place:"},
        {"place 47 8 nan\n", "line 1: place:"},
        {"start 2400 604800\n", "line 1: start:"},
        {"start -1 0\n", "line 1: start:"},
        {"motion -2 0\n", "line 1: motion:"},
        {"motion 2 361\n", "line 1: motion:"},
        {"mask 75\n", "line 1: mask:"},
        {"systems\n", "line 1: systems: at least one"},
        {"systems GPS Compass\n", "line 1: systems: unknown system Compass"},
        {"rtk 5 3\n", "line 1: rtk:"},
        {"rtk 9 11\n", "line 1: rtk:"},
        {"rtk on\n", "line 1: rtk takes 2"},
        {"event x fatal\n", "line 1: event:"},
        {"event 3 explode\n", "line 1: event:"},
        {"# fine\nwind 3 4\n", "line 2: unknown setting wind"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(devices::SkyScenario::Parse(c.text, &error)) << c.text;
        // rfind(reason, 0) returns 0 only when error starts with reason, so this is a prefix test.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.text << " gave: " << error;
    }
    std::string error;
    // A file that cannot be opened fails, and its error contains "cannot read".
    EXPECT_FALSE(devices::SkyScenario::FromFile("/nonexistent/sky.txt", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// At 12 m/s for 100 s the place should move 1200 m along the heading, where 0 is north and 90 is
// east. At 225 the distance splits equally south and west, about 848.5 m each.
TEST(SkyScenario, ThePathGoesAtItsSpeedAndHeading)
{
    const struct {
        double heading; // degrees
        double east, north;
    } cases[] = {{0, 0, 1}, {90, 1, 0}, {180, 0, -1}, {225, -std::sqrt(0.5), -std::sqrt(0.5)}};
    for (const auto& c : cases) {
        devices::SkyScenario s;
        s.speed = 12.0;
        s.heading = c.heading * kDegree;
        const devices::Ecef start = devices::ToEcef(s.PlaceAt(0));
        const devices::Ecef later = devices::ToEcef(s.PlaceAt(100));
        // The frame is taken at the midpoint, so its axes lie close to the mean direction of the
        // chord from start to later; the 0.5 m tolerance absorbs the Earth's curvature over 1200
        // m.
        const devices::LocalFrame frame(s.PlaceAt(50));
        double moved[3];
        for (int i = 0; i < 3; ++i)
            moved[i] = later[i] - start[i];
        // The dot product of the ECEF displacement with a unit frame axis is the displacement's
        // component along that axis.
        const auto along = [&](const devices::Ecef& axis) { return moved[0] * axis[0] + moved[1] * axis[1] + moved[2] * axis[2]; };
        EXPECT_NEAR(along(frame.east), 1200.0 * c.east, 0.5) << c.heading;
        EXPECT_NEAR(along(frame.north), 1200.0 * c.north, 0.5) << c.heading;
        EXPECT_NEAR(s.PlaceAt(100).height, s.place.height, 1e-9);
        // VelocityEnu gives east first and north second, in metres per second.
        EXPECT_NEAR(s.VelocityEnu()[0], 12.0 * c.east, 1e-9);
        EXPECT_NEAR(s.VelocityEnu()[1], 12.0 * c.north, 1e-9);
    }
    // A default scenario has zero speed, so even an hour later the place is unchanged, compared
    // exactly.
    devices::SkyScenario still;
    EXPECT_EQ(still.PlaceAt(3600).latitude, still.place.latitude);
    EXPECT_EQ(still.PlaceAt(3600).longitude, still.place.longitude);
}

} // namespace
