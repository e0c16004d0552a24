/*
 * Unit tests pin down how PositionFix behaves: Reset compared with construction, the predicates on
 * source, type, quality and the precise flag, the speeds and heading derived from velocity, angle
 * wrapping, replacement of non-finite numbers, and the starting state of the packet that wraps a
 * fix. Records are compared byte-wise with memcmp, so every field and any padding must match. The
 * table-driven tests use SCOPED_TRACE, so a failure names the row that caused it.
 */
#include "Host/OLIXSvc/receiver/PositionFix.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(PositionFix, ResetRestoresEveryResetValueButKeepsTheCarriedValueE)
{
    PositionFix fix;
    // Filling every byte with 0x5A first leaves any field that Reset skips visibly different, so
    // the memcmp below catches it.
    std::memset(static_cast<void*>(&fix), 0x5A, sizeof fix);
    fix.carriedValueE = 77;
    fix.Reset();

    PositionFix expected; // the record as constructed
    expected.carriedValueE = 77;
    // Byte equality with a freshly built record, apart from carriedValueE, shows that Reset and
    // the constructor give the same state. The checks that follow name the defaults that are not
    // zero.
    EXPECT_EQ(std::memcmp(&fix, &expected, sizeof fix), 0);
    EXPECT_EQ(fix.source, 0u);
    EXPECT_EQ(fix.secondStatus, 1u);
    EXPECT_EQ(fix.solutionFlag, 1u);
    EXPECT_EQ(fix.correctionsCurrent, 1u);
    EXPECT_EQ(fix.carriedValue, 1.0);
    EXPECT_EQ(fix.correctionStation, -1);
    EXPECT_EQ(fix.quality, 255u);
    EXPECT_EQ(fix.accuracy.varianceFactor, 1.0);
    EXPECT_EQ(fix.receivedAccuracy.varianceFactor, 1.0);
    EXPECT_EQ(fix.accuracy.computed, 0u);
}

TEST(PositionFix, PredicatesBySourceTypeQualityAndPreciseFlag)
{
    struct Row {
        uint32_t source, type, quality;
        uint8_t precise;
        bool autonomous, differential, usable, preciseOvara;
    };
    // Each row gives the inputs and then the four expected results. With source 2, types 0 and 6
    // are autonomous and types 1, 2, 7 and 8 are differential. With source 1, types 3 and 4 are
    // usable with quality 0 or 1 but not with quality 255. Quality 3 counts only as precise, and
    // only when the flag is set.
    const Row rows[] = {
        {2, 0, 0, 0, true, false, false, false},
        {2, 6, 0, 0, true, false, false, false},
        {2, 1, 0, 0, false, true, false, false},
        {2, 2, 0, 0, false, true, false, false},
        {2, 7, 0, 0, false, true, false, false},
        {2, 8, 0, 0, false, true, false, false},
        {2, 3, 1, 1, false, false, false, false}, // an OVARA type from the OLIX source
        {2, 5, 0, 0, false, false, false, false},
        {1, 0, 1, 0, false, false, false, false}, // an OLIX type from the OVARA source
        {1, 3, 1, 0, false, false, true, false},
        {1, 4, 0, 0, false, false, true, false},
        {1, 4, 255, 0, false, false, false, false},
        {1, 3, 3, 0, false, false, false, false}, // quality 3 without the precise flag
        {1, 3, 3, 1, false, false, false, true},
        {1, 4, 3, 1, false, false, false, true},
        {0, 0, 0, 0, false, false, false, false},
    };
    for (const Row& row : rows) {
        PositionFix fix;
        fix.source = row.source;
        fix.fixType = row.type;
        fix.quality = row.quality;
        fix.precise = row.precise;
        SCOPED_TRACE(testing::Message() << "source " << row.source << " type " << row.type << " quality "
                                        << row.quality << " precise " << int(row.precise));
        EXPECT_EQ(fix.IsAutonomousOlixFix(), row.autonomous);
        EXPECT_EQ(fix.IsDifferentialOlixFix(), row.differential);
        EXPECT_EQ(fix.IsUsableOvaraFix(), row.usable);
        EXPECT_EQ(fix.IsPreciseOvaraFix(), row.preciseOvara);
    }
}

TEST(PositionFix, SpeedsAndHeadingWorkedOutByHand)
{
    struct Row {
        float east, north, up;
        double horizontal, vertical, speed3d, heading;
    };
    // Worked example for the first row: horizontal speed is sqrt(9+16)=5, vertical speed is 12
    // with the sign dropped, and 3D speed is sqrt(25+144)=13. Heading is atan2(east, north)
    // wrapped into one turn, so (-1, 0) gives 3π/2. In the last row the horizontal speed of about
    // 0.000707 leaves the heading at 0.
    const Row rows[] = {
        {3, 4, -12, 5, 12, 13, std::atan2(3.0, 4.0)},
        {0, -2, 0, 2, 0, 2, kPi},
        {-1, 0, 0, 1, 0, 1, 3 * kPi / 2},
        {-1, -1, 1, std::sqrt(2.0), 1, std::sqrt(3.0), 5 * kPi / 4},
        {0.0005f, 0.0005f, 0, 0.000707, 0, 0.000707, 0.0}, // below 1 mm/s: no heading
    };
    for (const Row& row : rows) {
        PositionFix fix;
        fix.valid = 1;
        fix.timeOfWeek = 3600.0;
        fix.velocity[0] = row.east;
        fix.velocity[1] = row.north;
        fix.velocity[2] = row.up;
        SCOPED_TRACE(testing::Message() << row.east << ", " << row.north << ", " << row.up);
        // Marking the fix valid is what lets the call succeed. It also copies timeOfWeek into
        // epochTime and sets accuracy.computed.
        ASSERT_TRUE(fix.ComputeVelocityAndEllipse());
        EXPECT_NEAR(fix.horizontalSpeed, row.horizontal, 1e-6);
        EXPECT_NEAR(fix.verticalSpeed, row.vertical, 1e-6);
        EXPECT_NEAR(fix.speed3d, row.speed3d, 1e-6);
        EXPECT_NEAR(fix.heading, row.heading, 1e-12);
        EXPECT_EQ(fix.epochTime, 3600.0);
        EXPECT_EQ(fix.accuracy.computed, 1u);
    }
}

TEST(PositionFix, AnInvalidFixKeepsItsDerivedValues)
{
    PositionFix fix;
    fix.velocity[0] = 3;
    fix.velocity[1] = 4;
    fix.positionCovariance[0] = 4;
    fix.accuracy.sigmaEast = 9.0;
    fix.heading = 1.0;
    // The copy is taken before the call, so the memcmp can show that a fix left invalid keeps
    // every field, including the heading and sigma set by hand.
    const PositionFix before = fix;
    EXPECT_FALSE(fix.ComputeVelocityAndEllipse());
    EXPECT_EQ(std::memcmp(&fix, &before, sizeof fix), 0);
}

TEST(PositionFix, NormalizeAngleWrapsIntoOneTurn)
{
    // Results fall in [0, 2π). An input of exactly 2π becomes 0, and infinity or NaN also become
    // 0.
    EXPECT_DOUBLE_EQ(NormalizeAngle(-kPi / 2), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(NormalizeAngle(5 * kPi), kPi);
    EXPECT_EQ(NormalizeAngle(2 * kPi), 0.0);
    EXPECT_EQ(NormalizeAngle(0.25), 0.25);
    EXPECT_EQ(NormalizeAngle(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(NormalizeAngle(NAN), 0.0);
}

TEST(PositionFix, NonFiniteNumbersAreReplacedAndThePositionIsNoLongerValid)
{
    PositionFix fix;
    // Non-finite values are planted in the position, covariance, velocity, satellite array and
    // accuracy. Each is replaced by 0, except varianceFactor, which goes back to 1.0. Any
    // replacement clears valid and makes the call return true.
    fix.source = eFixSourceOvara;
    fix.valid = 1;
    fix.latitude = NAN;
    fix.positionCovariance[3] = INFINITY;
    fix.velocity[1] = -INFINITY;
    fix.satelliteValues[43] = NAN;
    fix.accuracy.varianceFactor = NAN;
    ASSERT_TRUE(fix.ReplaceNonFiniteValues());
    EXPECT_EQ(fix.valid, 0u);
    EXPECT_EQ(fix.latitude, 0.0);
    EXPECT_EQ(fix.positionCovariance[3], 0.0f);
    EXPECT_EQ(fix.velocity[1], 0.0f);
    EXPECT_EQ(fix.satelliteValues[43], 0.0);
    EXPECT_EQ(fix.accuracy.varianceFactor, 1.0);

    // A record holding only finite numbers reports no replacement and stays valid.
    PositionFix sound;
    sound.valid = 1;
    sound.latitude = 0.5;
    EXPECT_FALSE(sound.ReplaceNonFiniteValues());
    EXPECT_EQ(sound.valid, 1u);
}

TEST(PositionFixPacket, IsBuiltAsAFixPacketWithAResetFix)
{
    CPositionFixPacket packet;
    // A new packet has kind position fix, zero ids, the data category and a 48-byte payload. It is
    // free and holds a fix equal to a reset record.
    EXPECT_EQ(packet.GetKind(), eKindPositionFix);
    EXPECT_EQ(packet.GetId(), 0u);
    EXPECT_EQ(packet.GetSubId(), 0u);
    EXPECT_EQ(packet.GetCategory(), static_cast<uint32_t>(eCategoryData));
    EXPECT_EQ(packet.GetPayloadLength(), 48u);
    EXPECT_TRUE(packet.IsFree());
    const PositionFix reset;
    EXPECT_EQ(std::memcmp(&packet.Fix(), &reset, sizeof reset), 0);
    // The buffer is pre-filled with "x", so the check shows that GetProtocolName writes an empty
    // string rather than leaving the buffer as it was.
    char name[8] = "x";
    packet.GetProtocolName(name, sizeof name);
    EXPECT_STREQ(name, "");
}

} // namespace
