// Position, velocity, I/O options and oscillator offset reports: golden payloads in both framings,
// read back by the independent decoder.
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/receiver/PositionFix.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "ZEMPGoldenCases.h"
#include "ZEMPReportDecoder.h"
#include "ZEMPReportsAlone.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using zempcheck::Bytes;
using zempcheck::DecodeFrame;

// Each fix report case is built from one fix and run through the classic and the newer framing;
// the golden bytes are the payload alone, so both framings must carry identical payloads.
TEST(ZEMPFixReports, GoldenPayloadsInBothFramings)
{
    // The report generators are used on their own, with no port or handler around them.
    ZEMPReportsAlone reports;
    auto fix = std::make_unique<PositionFix>();
    fix->ecefPosition[0] = 4000000.5;
    fix->ecefPosition[1] = -1000000.25;
    fix->ecefPosition[2] = 4800000.125;
    fix->ecefVelocity[0] = 0.5f;
    fix->ecefVelocity[1] = -1.25f;
    fix->ecefVelocity[2] = 2.0f;
    fix->velocity[0] = 3.0f;
    fix->velocity[1] = 4.0f;
    fix->velocity[2] = -0.5f;
    fix->clockDrift = 0.75f;
    fix->clockBias = 1.5;
    fix->receivedLatitude = 0.8;
    fix->receivedLongitude = -1.9;
    fix->receivedEllipsoidHeight = 123.5;
    fix->receivedSeaLevelHeight = 80.25;
    fix->latitude = 0.1; // the reports use the selected copy
    fix->timeOfWeek = 123456.789;
    // Default options give the ellipsoid-height form of 0x4A, and position byte 0x16 gives the
    // sea-level form. The two golden payloads differ only in the third group of four bytes.
    ZEMPPortOptions options;
    ZEMPPortOptions mslOptions;
    mslOptions.positionByte = 0x16;
    ZEMPPortOptions io;
    // The 0x55 payload echoes these options: its first byte is the position byte 0x13 and its last
    // is the auxiliary byte 0x10.
    io.positionByte = 0x13;
    io.auxiliaryByte = 0x10;

    // These are the fix-time bytes that the position and velocity payloads end with, shared by
    // every case that `with` builds.
    const Bytes ms{0x07, 0x5B, 0xCD, 0x15};
    auto with = [&](Bytes head) {
        head.insert(head.end(), ms.begin(), ms.end());
        return head;
    };
    const std::vector<ZEMPGoldenCase> cases = {
        {"0x42", 0x42, [&] { return reports->GenPosECEF_0x42(fix.get()); },
         with({0x4A, 0x74, 0x24, 0x02, 0xC9, 0x74, 0x24, 0x04, 0x4A, 0x92, 0x7C, 0x00})},
        {"0x43", 0x43, [&] { return reports->GenVelECEF_0x43(fix.get()); },
         with({0x3F, 0x00, 0x00, 0x00, 0xBF, 0xA0, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xBF, 0x40, 0x00, 0x00})},
        {"0x4A ellipsoid", 0x4A, [&] { return reports->GenPosLLA_0x4A(fix.get(), options); },
         with({0x3F, 0x4C, 0xCC, 0xCD, 0xBF, 0xF3, 0x33, 0x33, 0x42, 0xF7, 0x00, 0x00, 0xBF, 0xC0, 0x00, 0x00})},
        {"0x4A sea level", 0x4A, [&] { return reports->GenPosLLA_0x4A(fix.get(), mslOptions); },
         with({0x3F, 0x4C, 0xCC, 0xCD, 0xBF, 0xF3, 0x33, 0x33, 0x42, 0xA0, 0x80, 0x00, 0xBF, 0xC0, 0x00, 0x00})},
        {"0x56", 0x56, [&] { return reports->GenVelENU_0x56(fix.get()); },
         with({0x40, 0x40, 0x00, 0x00, 0x40, 0x80, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00, 0xBF, 0x40, 0x00, 0x00})},
        {"0x55", 0x55, [&] { return reports->GenIOOptions_0x55(io); }, {0x13, 0x02, 0x03, 0x10}},
        {"0x4D", 0x4D, [&] { return reports->GenOscillatorOffset_0x4D(0.3f); }, {0x3F, 0xC9, 0xCB, 0x1A}},
    };
    // Every case must decode as its report id in both framings before its payload is compared.
    CheckInBothFramings(reports, cases);
    // A missing fix yields no packet rather than a report of zeros.
    EXPECT_EQ(reports->GenPosECEF_0x42(nullptr), nullptr);
    EXPECT_EQ(reports->GenVelECEF_0x43(nullptr), nullptr);
    EXPECT_EQ(reports->GenPosLLA_0x4A(nullptr, options), nullptr);
    EXPECT_EQ(reports->GenVelENU_0x56(nullptr), nullptr);
}

TEST(ZEMPFixReports, FixTimeOutsideItsFieldIsClamped)
{
    ZEMPReportsAlone reports;
    // The time field sits at the same place in the payload in either framing, so checking the
    // classic framing suffices.
    reports.SetNewerFraming(false);
    auto fix = std::make_unique<PositionFix>();
    struct Case {
        double timeOfWeek;
        Bytes ms;
    };
    // A time of 3.0e6 s is 3.0e9 ms, past the largest signed 32-bit value, so the field saturates
    // there, and -3.0e6 saturates at the smallest. NaN gives zero.
    const Case cases[] = {{-1.0, {0xFF, 0xFF, 0xFC, 0x18}}, {3.0e6, {0x7F, 0xFF, 0xFF, 0xFF}},
                          {-3.0e6, {0x80, 0x00, 0x00, 0x00}}, {std::nan(""), {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        fix->timeOfWeek = c.timeOfWeek;
        OLIXPacketOut* packet = reports->GenPosECEF_0x42(fix.get());
        ASSERT_NE(packet, nullptr);
        const auto report = DecodeFrame(Bytes(packet->GetData(), packet->GetData() + packet->GetLength()), 1, false);
        // The test holds the generator's only reference and returns it once the bytes are copied.
        packet->References().Release();
        ASSERT_TRUE(report);
        EXPECT_EQ(Bytes(report->payload.end() - 4, report->payload.end()), c.ms) << c.timeOfWeek;
    }
}

} // namespace
