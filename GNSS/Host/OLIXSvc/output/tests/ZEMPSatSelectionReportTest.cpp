// Report 0x6D: the combined classic byte, the newer header with its fix code and solution mode, and
// the module's no-fix time and satellite selection standing in for a missing fix.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/receiver/PositionFix.h"
#include "ZEMPReportPayload.h"
#include "ZEMPReportsAlone.h"

#include <gtest/gtest.h>

namespace {

using zempcheck::Bytes;

// These sixteen bytes are the big-endian floats 1.2, 2.5, 3.5 and 4.5, the four DOPs from both the
// fix and the selection record. Every 0x6D form carries them after its header.
const Bytes kDilutions{0x3F, 0x99, 0x99, 0x9A, 0x40, 0x20, 0x00, 0x00, // 1.2, 2.5
                       0x40, 0x60, 0x00, 0x00, 0x40, 0x90, 0x00, 0x00}; // 3.5, 4.5

// The fixture fix is valid, type 1, with two used satellites: 5 of system 0 and 65 of system 2.
class ZEMPSatSelectionReportTest : public testing::Test {
protected:
    void SetUp() override
    {
        fix.valid = 1;
        fix.fixType = 1;
        fix.timeOfWeek = 123456.789;
        const float dilutions[] = {1.2f, 2.5f, 3.5f, 4.5f};
        std::copy(dilutions, dilutions + 4, fix.dilutions);
        fix.usedCount = 2;
        fix.usedNumbers[0] = 5;
        fix.usedNumbers[1] = 65;
        fix.usedSystems[0] = 0;
        fix.usedSystems[1] = 2;
    }
    // Each payload is decoded with a one-byte classic id and checked to be report 0x6D.
    Bytes Payload(const PositionFix* f, const NoFixRecord* noFix = nullptr, const SVSelectionRecord* selection = nullptr)
    {
        return ReportPayload(reports->GenSatSelection_0x6D(f, noFix, selection), 0x6D, 1);
    }

    ZEMPReportsAlone reports;
    PositionFix fix;
};

TEST_F(ZEMPSatSelectionReportTest, ClassicCombinesCountAndFlags)
{
    reports.SetNewerFraming(false);
    fix.usedCount = 17; // 17 x 16 + 4 + 8 = 0x11C
    for (uint8_t i = 0; i < 17; ++i)
        fix.usedNumbers[i] = static_cast<uint8_t>(i + 1);
    // Only the low byte 0x1C of 0x11C travels; the 17 satellite numbers follow the DOPs, one byte
    // each.
    Bytes expected{0x1C};
    expected.insert(expected.end(), kDilutions.begin(), kDilutions.end());
    for (uint8_t i = 1; i <= 17; ++i)
        expected.push_back(i);
    EXPECT_EQ(Payload(&fix), expected);

    fix.valid = 0;
    fix.baroAided = 1; // the status flag set
    fix.usedCount = 2;
    // 0x20 is the count 2 × 16 with none of the low bits set.
    expected = {0x20};
    expected.insert(expected.end(), kDilutions.begin(), kDilutions.end());
    expected.insert(expected.end(), {1, 2});
    EXPECT_EQ(Payload(&fix), expected);

    EXPECT_EQ(Payload(nullptr), Bytes(17, 0)) << "no fix, no-fix or selection: the byte 0 and four zero DOPs";
}

TEST_F(ZEMPSatSelectionReportTest, NewerFormFromTheFix)
{
    reports.SetNewerFraming(true);
    fix.baroAided = 1;
    fix.fixType = 4;
    fix.source = eFixSourceOvara;
    fix.quality = 2;
    fix.precise = 1;
    Bytes expected{0x07, 0x5B, 0xCA, 0x00, 0xF4, 6, 2, 2}; // 123456 s in ms, valid, code 6, mode 2, 2 used
    expected.insert(expected.end(), kDilutions.begin(), kDilutions.end());
    // The newer form gives two bytes per satellite, number then system: 5/0 and 65/2.
    expected.insert(expected.end(), {5, 0, 65, 2});
    EXPECT_EQ(Payload(&fix), expected);
}

TEST_F(ZEMPSatSelectionReportTest, FixCodeAndSolutionMode)
{
    reports.SetNewerFraming(true);
    struct Case {
        uint32_t fixType, source, quality;
        uint8_t precise, code, mode;
    } cases[] = {
        {0, eFixSourceOlix, 255, 0, 0, 0},  {1, eFixSourceOlix, 255, 0, 1, 0},
        {2, eFixSourceOlix, 255, 0, 2, 0},  {5, eFixSourceOlix, 255, 0, 7, 0},
        {6, eFixSourceOlix, 255, 0, 9, 0},  {7, eFixSourceOlix, 255, 0, 10, 0},
        {8, eFixSourceOlix, 255, 0, 11, 0}, {9, eFixSourceOlix, 255, 0, 0, 0},
        {3, eFixSourceOvara, 1, 0, 3, 1},   {3, eFixSourceOvara, 1, 1, 5, 1},
        {4, eFixSourceOvara, 5, 0, 4, 5},   {4, eFixSourceOvara, 0, 1, 6, 0},
        {3, eFixSourceOvara, 3, 1, 15, 3},  {4, eFixSourceOvara, 3, 1, 15, 3},
        {4, eFixSourceOvara, 3, 0, 0, 3},   // neither usable nor precise
        {3, eFixSourceOlix, 1, 0, 0, 1},    // an OVARA type from the module: neither
        {4, eFixSourceOvara, 8, 0, 4, 6},   {4, eFixSourceOvara, 7, 0, 4, 0},
        {3, eFixSourceOvara, 255, 0, 0, 0},
    };
    for (const Case& c : cases) {
        fix.fixType = c.fixType;
        fix.source = c.source;
        fix.quality = c.quality;
        fix.precise = c.precise;
        const Bytes payload = Payload(&fix);
        // 28 bytes is the 8-byte header, 16 bytes of DOPs and two 2-byte satellite entries; byte 5
        // is the fix code and byte 6 the solution mode.
        ASSERT_EQ(payload.size(), 28u);
        EXPECT_EQ(payload[5], c.code) << c.fixType << " " << c.quality << " " << int(c.precise);
        EXPECT_EQ(payload[6], c.mode) << c.fixType << " " << c.quality;
    }
}

TEST_F(ZEMPSatSelectionReportTest, WithoutFixTheModuleRecordsStandIn)
{
    // The no-fix time 0x01020304 takes the place of the fix time in the first four bytes.
    NoFixRecord noFix{0x01020304, 0};
    SVSelectionRecord selection{};
    selection.count = 3;
    const uint8_t numbers[] = {7, 8, 9}, systems[] = {0, 3, 5};
    std::copy(numbers, numbers + 3, selection.satelliteNumbers);
    std::copy(systems, systems + 3, selection.satelliteSystems);
    selection.pdop = 1.2f;
    selection.dilution2 = 2.5f;
    selection.dilution3 = 3.5f;
    selection.dilution4 = 4.5f;

    reports.SetNewerFraming(true);
    // Byte 7 is the selection's count 3, and each of its satellites follows as number and system.
    Bytes expected{0x01, 0x02, 0x03, 0x04, 0xF0, 0, 0, 3};
    expected.insert(expected.end(), kDilutions.begin(), kDilutions.end());
    expected.insert(expected.end(), {7, 0, 8, 3, 9, 5});
    EXPECT_EQ(Payload(nullptr, &noFix, &selection), expected);

    // Without a selection the count is 0 and the DOPs are zero: 24 bytes.
    Bytes timeOnly{0x01, 0x02, 0x03, 0x04, 0xF0, 0, 0, 0};
    timeOnly.resize(24, 0);
    EXPECT_EQ(Payload(nullptr, &noFix), timeOnly);

    reports.SetNewerFraming(false);
    // In the classic form 0x30 is the count 3 × 16; the numbers follow without their systems.
    expected = {0x30};
    expected.insert(expected.end(), kDilutions.begin(), kDilutions.end());
    expected.insert(expected.end(), {7, 8, 9});
    EXPECT_EQ(Payload(nullptr, &noFix, &selection), expected);

    selection.count = 200; // never more than the record holds
    // The count is held to kMaxSatellites: 17 bytes (one count byte plus 16 of DOPs), then one
    // byte per satellite.
    EXPECT_EQ(Payload(nullptr, nullptr, &selection).size(), 17u + SVSelectionRecord::kMaxSatellites);
}

} // namespace
