/*
 * Holds the expected frame of every command builder. Each case's lambda calls one
 * COLIXOutputHandler builder with the module port and, where needed, a packet from Stored. The
 * frame it sends is set against CommandFrame(id, subId, payload), along with the awaited response
 * id and sub-ID. Payloads are written out byte by byte, little-endian, with helpers for long or
 * repeated stretches. WriteMeasurementRate prepares the configuration file for the cases that
 * carry a measRate.
 */
#include "CommandCases.h"

#include <fstream>

namespace olixtest::frames {

namespace {

// 300 correction bytes, two of them 0x80.
Bytes CorrectionBlock()
{
    // i * 7 % 128 stays below 0x80, so only the two bytes set below are 0x80; byte 10 would
    // otherwise be 70.
    Bytes block;
    for (uint32_t i = 0; i < 300; ++i)
        block.push_back(static_cast<uint8_t>(i * 7 % 128));
    block[10] = 0x80;
    block[200] = 0x80;
    return block;
}

// Bytes 60 to 90 of the stored configuration, as the full form carries them.
Bytes ConfigBytes60To90()
{
    // Thirty-one bytes for offsets 60 to 90 inclusive, indexed by offset minus 60, so byte 78 is
    // at 18 and byte 90 at 30. The first three match the values Stored sets in positionMode,
    // dgpsMode and operatingParameter.
    Bytes bytes = Zeros(31);
    bytes[0] = 1;
    bytes[1] = 2;
    bytes[2] = 3;
    bytes[78 - 60] = 0x44;
    bytes[90 - 60] = 0x80;
    return bytes;
}

const Bytes kOne{0x00, 0x00, 0x80, 0x3F};       // 1.0f
const Bytes kHalf{0x00, 0x00, 0x00, 0x3F};      // 0.5f
// 1.0 as a little-endian IEEE double, the value Stored puts in the GLONASS almanac and in the fix
// latitude.
const Bytes kOneDouble{0, 0, 0, 0, 0, 0, 0xF0, 0x3F};

// Fields run name, builder, id, sub-ID, payload, then awaited id and sub-ID, measRate and
// answerable; an entry that stops early awaits nothing and writes no rate. Multi-byte values are
// little-endian: in UTC, 04 03 02 01 is 0x01020304, FC 08 is week 2300 and FF FF is -1. In aiding,
// B0 A0 9A 14 is 345678000 and EE FF is -18. The next two bytes hold 1000 for rate 1, 500 for rate
// 2, 200 for rate 5 and 100 for rate 10, and 1000 for rate 4.
const CommandCase kCases[] = {
    {"UTC", [](COLIXOutputHandler& h, Stored& s) { h.SendUTC(kCommandPort, s.utc); }, 101, 0,
        Cat({{0xAA}, Zeros(7), {0x04, 0x03, 0x02, 0x01}, kOne, {0x12, 0x00}, {0xFC, 0x08}, {0xFF, 0xFF},
            Zeros(4), {0x07}}),
        7, 0},
    {"Iono", [](COLIXOutputHandler& h, Stored& s) { h.SendIono(kCommandPort, s.iono); }, 102, 0,
        Cat({{0x01, 0x02, 0x03, 0x04}, Zeros(24), {0x80, 0, 0, 0}, {0x80}}), 8, 0},
    {"GpsAlmanac", [](COLIXOutputHandler& h, Stored& s) { h.SendAlmanac(kCommandPort, s.gpsAlmanac); }, 103, 0,
        Cat({{12, 0}, kHalf, Zeros(36), Zeros(24), Zeros(4), {0xFC, 0x08}, Zeros(2), Zeros(3), {0x80, 0x01}}), 5, 0},
    {"GlonassAlmanac",
        [](COLIXOutputHandler& h, Stored& s) {
            // Clearing the sub-ID checks that the builder takes the system from the record. System
            // index 2 is GLONASS in naming order, module code 1, and that is the expected sub-ID.
            // The almanac requests follow the same mapping: naming 2 goes to sub-ID 1 and naming 1
            // to sub-ID 2, while the unknown index 9 goes under sub-ID 0.
            s.glonassAlmanac.SetSubId(0);
            h.SendAlmanac(kCommandPort, s.glonassAlmanac);
        },
        103, 1, Cat({{5, 2}, kOneDouble, Zeros(56), {0x02, 0x01}, {3, 4, 5, 0xFF}}), 5, 1},
    {"AlmanacHealth", [](COLIXOutputHandler& h, Stored& s) { h.SendAlmanacHealth(kCommandPort, s.health); }, 104, 0,
        Cat({{1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                     28, 29, 30, 31, 32},
            {0x80}}),
        10, 0},
    {"FullConfig", [](COLIXOutputHandler& h, Stored& s) { h.SendConfig(kCommandPort, s.config, 0x1D, 1); }, 107, 1,
        Cat({{0x1D, 0, 0, 0}, ConfigBytes60To90(), {10, 11, 12}, {0xFF}, {2}, {0, 3, 7, 6, 25, 9},
            {0, 0, 0, 0, 0, 0, 0, 0x40}, {0x02}, {0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0}, {0x3C, 0x00}, {0x1E, 0x00},
            {9}, {0x11, 0x12, 0x13}, {0x21}, {0x00, 0x00, 0x80, 0x3E}, Zeros(4), kOne, Zeros(24), Zeros(12), {0, 0, 0, 0xC0}, {0x31}}),
        19, 1},
    // An elevation mask of 0.25 rad is 1432.39 hundredths of a degree.
    {"MiniConfig", [](COLIXOutputHandler& h, Stored& s) { h.SendConfig(kCommandPort, s.config, 0x2C, 2); }, 107, 2,
        Cat({{0x2C, 0, 0, 0}, {0x98, 0x05}, {0x64, 0x00}, {0x00, 0x00}, {0x3C, 0x00}, {9, 0x11, 0x12},
            {1, 2, 3, 0, 0, 0}, {0x44}}),
        19, 2},
    {"ConfigOfAnotherForm", [](COLIXOutputHandler& h, Stored& s) { h.SendConfig(kCommandPort, s.config, 0x2C, 3); }, 107,
        3, {}, 19, 3, 0, false},
    {"DGPSConfig", [](COLIXOutputHandler& h, Stored& s) { h.SendDGPSConfig(kCommandPort, s.dgps, 0x1234); }, 108, 0,
        Cat({{0x34, 0x12, 0, 0}, {0xFE, 0xFF}, {3, 4, 5}, {1}, Zeros(37), {0x80}, {6, 7}}), 22, 0},
    {"FeatureConfig", [](COLIXOutputHandler& h, Stored& s) { h.SendFeatureConfig(kCommandPort, s.feature, 0x22); }, 109,
        0, {0x22, 0, 0, 0, 1, 0}},
    {"AltitudeAiding", [](COLIXOutputHandler& h, Stored&) { h.SendAltitudeAiding(kCommandPort, 100.0f, 2.0f, 1); }, 110, 0,
        {0x00, 0x00, 0xC8, 0x42, 0x00, 0x00, 0x00, 0x40, 0x01}},
    {"AltitudeWithdrawn", [](COLIXOutputHandler& h, Stored&) { h.SendAltitudeAiding(kCommandPort, 0.0f, 0.0f, 0); }, 110, 0,
        Zeros(9)},
    {"StartupBegins", [](COLIXOutputHandler& h, Stored&) { h.SendStartupMode(kCommandPort, 5); }, 114, 0, {1}},
    {"StartupComplete", [](COLIXOutputHandler& h, Stored&) { h.SendStartupMode(kCommandPort, 0); }, 114, 0, {0}},
    {"ForceTrack", [](COLIXOutputHandler& h, Stored&) { h.SendForceTrackCommand(kCommandPort, 3, 17, 2, 0x80); }, 115, 0,
        {3, 17, 2, 0x80}},
    {"SVMask", [](COLIXOutputHandler& h, Stored& s) { h.SendSVMask(kCommandPort, s.mask); }, 116, 0, {2, 3, 1, 0, 1}},
    {"DiagConfig", [](COLIXOutputHandler& h, Stored&) { h.SendDiagConfig(kCommandPort, 1, 2, 0x01000800); }, 117, 0,
        {1, 2, 0x00, 0x08, 0x00, 0x01}, 17, 0},
    {"AidingWithoutFixAtRate1", [](COLIXOutputHandler& h, Stored&) { h.SendAidingData(kCommandPort, 2300, 345678000, -18, nullptr); },
        118, 0, {0xFC, 0x08, 0xB0, 0xA0, 0x9A, 0x14, 0xEE, 0xFF, 0xE8, 0x03, 0x00}, 0, 0, 1},
    {"AidingWithFixAtRate2", [](COLIXOutputHandler& h, Stored& s) { h.SendAidingData(kCommandPort, 2300, 345678000, -18, &s.fix); },
        118, 0,
        Cat({{0xFC, 0x08, 0xB0, 0xA0, 0x9A, 0x14, 0xEE, 0xFF, 0xF4, 0x01, 0x01}, kOneDouble,
            {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}, {0, 0, 0, 0, 0, 0x10, 0x59, 0x40}, kHalf}),
        0, 0, 2},
    {"AidingAtRate4", [](COLIXOutputHandler& h, Stored&) { h.SendAidingData(kCommandPort, 1, 2, 3, nullptr); }, 118, 0,
        {1, 0, 2, 0, 0, 0, 3, 0, 0xE8, 0x03, 0}, 0, 0, 4},
    {"AidingAtRate5", [](COLIXOutputHandler& h, Stored&) { h.SendAidingData(kCommandPort, 1, 2, 3, nullptr); }, 118, 0,
        {1, 0, 2, 0, 0, 0, 3, 0, 0xC8, 0x00, 0}, 0, 0, 5},
    {"AidingAtRate10", [](COLIXOutputHandler& h, Stored&) { h.SendAidingData(kCommandPort, 1, 2, 3, nullptr); }, 118, 0,
        {1, 0, 2, 0, 0, 0, 3, 0, 0x64, 0x00, 0}, 0, 0, 10},
    {"CorrectionData",
        [](COLIXOutputHandler& h, Stored&) {
            // The expected payload starts with the block length as two little-endian bytes, 0x012C
            // = 300.
            const Bytes block = CorrectionBlock();
            h.SendCorrectionData(block.data(), static_cast<uint32_t>(block.size()));
        },
        120, 0, Cat({{0x2C, 0x01}, CorrectionBlock()})},
    {"AntennaConfig", [](COLIXOutputHandler& h, Stored& s) { h.SendAntennaConfig(kCommandPort, s.antenna, 0x7C); }, 127, 0,
        {0x7C, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}},
    {"AlmanacOfGlonass", [](COLIXOutputHandler& h, Stored&) { h.RequestAlmanac(kCommandPort, 5, 2); }, 204, 1, {5, 2}, 5, 1},
    {"AlmanacOfSbas", [](COLIXOutputHandler& h, Stored&) { h.RequestAlmanac(kCommandPort, 5, 1); }, 204, 2, {5, 1}, 5, 2},
    {"AlmanacOfUnknownSystem", [](COLIXOutputHandler& h, Stored&) { h.RequestAlmanac(kCommandPort, 5, 9); }, 204, 0, {5, 9},
        5, 0},
    {"NavOfGps", [](COLIXOutputHandler& h, Stored&) { h.RequestNav(kCommandPort, 24, 0); }, 206, 0, {24, 0}, 6, 0},
    {"NavOfGlonass", [](COLIXOutputHandler& h, Stored&) { h.RequestNav(kCommandPort, 24, 2); }, 206, 1, {24, 2}, 6, 1},
    {"RequestConfig", [](COLIXOutputHandler& h, Stored&) { h.RequestConfig(kCommandPort, 0x2C); }, 208, 2,
        {0x2C, 0, 0, 0}, 19, 2},
    {"RequestDGPSConfig", [](COLIXOutputHandler& h, Stored&) { h.RequestDGPSConfig(kCommandPort, 0x41); }, 209, 0,
        {0x41, 0, 0, 0}, 22, 0},
    {"Reset", [](COLIXOutputHandler& h, Stored&) { h.SendResetCommand(kCommandPort); }, 210, 0, {}},
    {"Command211", [](COLIXOutputHandler& h, Stored&) { h.SendCommand211(kCommandPort); }, 211, 0, {}},
    {"RequestHealth", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kCommandPort, 201); }, 201, 0, {}, 15, 0},
    {"RequestUTC", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kCommandPort, 202); }, 202, 0, {}, 7, 0},
    {"RequestIono", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kCommandPort, 203); }, 203, 0, {}, 8, 0},
    {"RequestAlmanacHealth", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kCommandPort, 205); }, 205, 0, {}, 10, 0},
    {"RequestPlatform", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kCommandPort, 207); }, 207, 0, {}, 18, 0},
    {"RequestOfAClient", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kCommandPort, 212); }, 212, 0, {}},
    {"KeepAlive", [](COLIXOutputHandler& h, Stored&) { h.SendRequest(kCommandPort, 215); }, 215, 0, {}, 17, 0},
};

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const CommandCase> CommandCases()
{
    return kCases;
}

// Lets googletest print a case by its name alone.
void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

// Creates root/Windows/OLIXData if needed and overwrites Config.txt with the single line, dropping
// any earlier rate.
void WriteMeasurementRate(const std::filesystem::path& root, uint32_t rate)
{
    const auto folder = root / "Windows" / "OLIXData";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Config.txt") << "OLIX_MEAS_RATE = " << rate << "\n";
}

} // namespace olixtest::frames
