// Status and report packets: golden payloads written from the byte tables, decoded field by field,
// encoded back byte for byte with their log lines, and the payloads that must be refused.
#include "PayloadBytes.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace payloadtest;

// Casts the base packet to the named class and returns its decoded record; static_cast does no
// check, so the caller must name the class that CreateModulePacket builds for that ID.
template <class Packet>
const auto& RecordOf(const COLIXPacketBase& packet)
{
    return static_cast<const Packet&>(packet).GetRecord();
}

// The 512-byte buffer holds the longest expected line, including 256 characters of error text.
std::string LongDescribe(const COLIXPacketBase& packet)
{
    char text[512];
    packet.Describe(text, sizeof text);
    return text;
}

// One golden case: the ID and sub-ID to decode with, and a payload that must decode and then
// re-encode to the same bytes. It also holds a check of the decoded record, and the expected
// description and log name.
struct Golden {
    const char* name;
    uint32_t id, subId;
    Bytes payload;
    std::function<void(const COLIXPacketBase&)> check;
    std::string describe;
    const char* logName;
};

// Each field carries its channel index so the check can tell channels 0 and 43 apart; a 4-byte
// header plus 44 channels of 88 bytes gives the 3876 bytes of the length test.
Bytes TrackStatusPayload()
{
    PayloadBytes p;
    p.u32(0xA5A5A5A5);
    for (int ch = 0; ch < TrackStatusRecord::kChannels; ++ch) {
        // Fourteen bytes of scalars, with -ch in the signed byte, then 26 bytes all equal to ch,
        // so bytesE[25] reads back as ch.
        p.u32(1000 + ch).u32(0x80000000u + ch).u16(ch).u8(ch).i8(-ch).u8(2).u8(3).fill(26, static_cast<uint8_t>(ch));
        p.u8(0xF0);
        // Three sub-entries of seven bytes each; each word has its top bit set (0x8000 + s) to
        // show that it is read unsigned.
        for (int s = 0; s < 3; ++s)
            p.u32(ch * 10 + s).u16(0x8000 + s).u8(s);
        // 25 zero bytes and a last signed byte of -1 - ch make up the 26-byte bytesJ array.
        p.fill(25, 0).i8(-1 - ch);
    }
    return p.bytes();
}

std::vector<Golden> Goldens()
{
    PayloadBytes selection;
    // Status, dimension mode, DGPS mode and a count of 2 come first. Then come that many number
    // and system pairs (5 on system 0, 120 on system 1), then four floats: 4 + 2 * 2 + 16 = 24
    // bytes.
    selection.u8(1).u8(3).u8(2).u8(2).u8(5).u8(0).u8(120).u8(1).f32(1.875f).f32(1.5f).f32(2.5f).f32(0.75f);
    PayloadBytes timers;
    // A time unit and a timer count of 2 come first. Each timer then holds three u32 values, an
    // f64 mean, a u16 name length and the name with no terminator: 22 fixed bytes plus the name.
    timers.f64(0.001).u8(2).u32(10).u32(1).u32(9).f64(4.5).u16(1).text("a");
    timers.u32(20).u32(2).u32(8).f64(5.0).u16(2).text("bc");
    // The u16 before the text gives its length and no terminator is sent, yet the check reads data
    // as a C string, so decoding must end it with a zero.
    const std::string senderText = "COLIXPacketOutput:: Send packet retry failed!";
    PayloadBytes fatal;
    // Number 0, kind 1, task 0 and code 0 come first, then the text, then a text flag of 1, which
    // makes the description append the text.
    fatal.u32(0).u32(1).u32(0).u32(0).u16(static_cast<uint16_t>(senderText.size())).text(senderText).u8(1);
    return {
        {"SV selection", 14, 0, selection.bytes(),
            [](const COLIXPacketBase& p) {
                const auto& r = RecordOf<CSVSelectionPacket>(p);
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.dimensionMode, 3);
                EXPECT_EQ(r.dgpsMode, 2);
                EXPECT_EQ(r.count, 2);
                EXPECT_EQ(r.satelliteNumbers[0], 5);
                EXPECT_EQ(r.satelliteSystems[0], 0);
                EXPECT_EQ(r.satelliteNumbers[1], 120);
                EXPECT_EQ(r.satelliteSystems[1], 1);
                EXPECT_EQ(r.satelliteNumbers[2], 0);
                // The description prints this value with two decimals, as pdop:1.88.
                EXPECT_EQ(r.pdop, 1.875f);
                EXPECT_EQ(r.dilution2, 1.5f);
                EXPECT_EQ(r.dilution3, 2.5f);
                EXPECT_EQ(r.dilution4, 0.75f);
            },
            "SV Selection Packet - status:1 dim_mode:3 dgps_mode:2 cnt: 2 pdop:1.88", "SVSel"},
        {"health", 15, 0, {1, 2, 3, 4, 0x80, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0C, 0xFE, 0x00, 0x00, 0x9C},
            [](const COLIXPacketBase& p) {
                const auto& r = RecordOf<CHealthPacket>(p);
                EXPECT_EQ(r.bytes[0], 1);
                EXPECT_EQ(r.bytes[3], 4);
                // The bytes 0x80, 0x01 read back as 0x180, and 0x0C, 0xFE, 0, 0 read back as
                // 0xFE0C, so these fields are little-endian.
                EXPECT_EQ(r.word, 0x180);
                EXPECT_EQ(r.value1, 0xFFFFFFFFu);
                EXPECT_EQ(r.value2, 0xFE0Cu);
                EXPECT_EQ(r.byte4, 0x9C);
            },
            "Health Packet", "Health"},
        {"track status", 16, 0, TrackStatusPayload(),
            [](const COLIXPacketBase& p) {
                const auto& r = RecordOf<CTrackStatusPacket>(p);
                EXPECT_EQ(r.header, 0xA5A5A5A5u);
                for (int ch : {0, 43}) {
                    const TrackStatusChannel& c = r.channels[ch];
                    EXPECT_EQ(c.valueA, 1000u + ch);
                    EXPECT_EQ(c.valueB, 0x80000000u + ch);
                    EXPECT_EQ(c.wordC, ch);
                    EXPECT_EQ(c.byteD0, ch);
                    EXPECT_EQ(c.byteD1, -ch);
                    EXPECT_EQ(c.byteD2, 2);
                    EXPECT_EQ(c.byteD3, 3);
                    EXPECT_EQ(c.bytesE[25], ch);
                    EXPECT_EQ(c.byteF, 0xF0);
                    EXPECT_EQ(c.subEntries[2].valueG, ch * 10u + 2);
                    EXPECT_EQ(c.subEntries[2].wordH, 0x8002);
                    EXPECT_EQ(c.subEntries[1].byteI, 1);
                    EXPECT_EQ(c.bytesJ[0], 0);
                    EXPECT_EQ(c.bytesJ[25], -1 - ch);
                }
            },
            "Track Status", "TrackStat"},
        {"acknowledgement", 17, 0, {107, 2, 1, 0, 0, 0, 0},
            [](const COLIXPacketBase& p) {
                const auto& r = RecordOf<CAckPacket>(p);
                EXPECT_EQ(r.ackId, 107);
                EXPECT_EQ(r.ackSubId, 2);
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.reason, 0u);
            },
            "Acknowledgement - ID: 107/2, Status: 1, Reason: 0", "Ack"},
        {"last correction", 20, 0, PayloadBytes().i16(-2).u16(3).f64(12.25).u8(1).u8(2).u8(0x81).bytes(),
            [](const COLIXPacketBase& p) {
                const auto& r = RecordOf<CLastCorrectionPacket>(p);
                EXPECT_EQ(r.stationId, -2);
                EXPECT_EQ(r.channel, 3);
                EXPECT_EQ(r.validity, 12.25);
                EXPECT_EQ(r.type, 1);
                EXPECT_EQ(r.subtype, 2);
                EXPECT_EQ(r.flag, 0x81);
            },
            "LastCorr - ID:-2 Chan:3 Valid:12.2s Type:1/2 Flag:129", "LastCorr"},
        {"extended correction", 21, 0,
            PayloadBytes().u32(4000).u32(60).u32(12).u32(8).u32(9).u16(1004).u16(0x8000).u8(3).bytes(),
            [](const COLIXPacketBase& p) {
                const auto& r = RecordOf<CExtCorrectionPacket>(p);
                EXPECT_EQ(r.byteCount, 4000u);
                EXPECT_EQ(r.duration, 60u);
                EXPECT_EQ(r.correctionCount, 12u);
                EXPECT_EQ(r.carrierCount, 8u);
                EXPECT_EQ(r.codeCount, 9u);
                EXPECT_EQ(r.reference, 1004);
                EXPECT_EQ(r.custom, 0x8000);
                EXPECT_EQ(r.type, 3);
            },
            "ExtCorr - Type:3 Bytes:4000 Durr:60s Corrs:12 Carr:8 Code:9 Ref:1004 Cust:32768", "ExtCorr"},
        {"barometer, pressure only", 24, 0, PayloadBytes().f32(101325.5f).bytes(),
            [](const COLIXPacketBase& p) {
                const auto& r = RecordOf<CBarometerPacket>(p);
                // Under sub-ID 0 the payload holds only the pressure, so the time of week keeps
                // 0xFFFFFFFF and the temperature keeps 0.
                EXPECT_EQ(r.timeOfWeek, 0xFFFFFFFFu);
                EXPECT_EQ(r.pressure, 101325.5f);
                EXPECT_EQ(r.temperature, 0.0f);
            },
            "Barometer - Pressure: 101325.50 ", "Barometer"},
        {"barometer", 24, 1, PayloadBytes().u32(345600000).f32(99000.25f).f32(2150.0f).bytes(),
            [](const COLIXPacketBase& p) {
                const auto& r = RecordOf<CBarometerPacket>(p);
                EXPECT_EQ(r.timeOfWeek, 345600000u);
                EXPECT_EQ(r.pressure, 99000.25f);
                // The description shows this temperature divided by 100, as Temp: 21.50.
                EXPECT_EQ(r.temperature, 2150.0f);
            },
            "Barometer - msec: 345600000 Pressure: 99000.25 Temp: 21.50", "Barometer"},
        {"barometer of another sub-ID", 24, 2, {}, [](const COLIXPacketBase&) {}, "", "Barometer"},
        {"2D altitude", 25, 0, PayloadBytes().f32(-12.5f).u32(0x80808080).u8(1).bytes(),
            [](const COLIXPacketBase& p) {
                const auto& r = RecordOf<C2DAltitudePacket>(p);
                EXPECT_EQ(r.altitude, -12.5f);
                EXPECT_EQ(r.secondValue, 0x80808080u);
                EXPECT_EQ(r.flag, 1);
            },
            "2D altitude: -12.500000", "2DAlt"},
        {"fatal error", 27, 0, fatal.bytes(),
            [senderText](const COLIXPacketBase& p) {
                const auto& r = RecordOf<CErrorPacket>(p);
                // The second u32 of the payload is the kind; 1 decodes as kKindFatal.
                EXPECT_EQ(r.kind, ErrorRecord::kKindFatal);
                EXPECT_EQ(r.dataLength, senderText.size());
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data)), senderText);
                EXPECT_EQ(r.textFlag, 1);
            },
            "FATAL ERROR (0): Task 0 Code 0x00000000  " + senderText, "Error"},
        {"error without text", 27, 0,
            PayloadBytes().u32(static_cast<uint32_t>(-7)).u32(2).u32(12).u32(0xDEAD0080).u16(3).u8('a').u8('b').u8('c').u8(0).bytes(),
            [](const COLIXPacketBase& p) {
                const auto& r = RecordOf<CErrorPacket>(p);
                // A negative number travels as its two's-complement u32 and reads back signed.
                EXPECT_EQ(r.number, -7);
                EXPECT_EQ(r.task, 12u);
                EXPECT_EQ(r.code, 0xDEAD0080u);
                EXPECT_EQ(r.data[2], 'c');
                // With text flag 0 the description ends after the code and its two spaces and
                // leaves out the data abc.
                EXPECT_EQ(r.textFlag, 0);
            },
            "APP Error Notification (-7): Task 12 Code 0xDEAD0080  ", "Error"},
        {"RF power", 28, 0, {7, 1},
            [](const COLIXPacketBase& p) {
                // The second byte picks the line: 1 here gives L2 enabled, and 0 in the next case
                // gives L2 disabled.
                EXPECT_EQ(RecordOf<CRFPowerPacket>(p).rfByte, 7);
                EXPECT_EQ(RecordOf<CRFPowerPacket>(p).secondBandEnable, 1);
            },
            "L2 enabled", "RFPower"},
        {"RF power off", 28, 0, {7, 0}, [](const COLIXPacketBase&) {}, "L2 disabled", "RFPower"},
        {"histogram", 29, 0, PayloadBytes().f64(2.5).u32(2).u32(0x80).u32(7).bytes(),
            [](const COLIXPacketBase& p) {
                // A histogram payload is an f64, a u32 bin count and that many u32 bins, so it
                // takes 12 + 4 * count bytes.
                const auto& r = RecordOf<CPerformancePacket>(p).histogram;
                EXPECT_EQ(r.leadingValue, 2.5);
                EXPECT_EQ(r.binCount, 2u);
                EXPECT_EQ(r.bins[0], 0x80u);
                EXPECT_EQ(r.bins[1], 7u);
            },
            "Num points: 2", "Performance - Histogram"},
        {"timers", 29, 1, timers.bytes(),
            [](const COLIXPacketBase& p) {
                // Packet 29 holds both layouts in one record; sub-ID 0 picks the histogram and
                // sub-ID 1 the timers.
                const auto& r = RecordOf<CPerformancePacket>(p).timers;
                EXPECT_EQ(r.timeUnit, 0.001);
                EXPECT_EQ(r.timerCount, 2);
                EXPECT_EQ(r.timers[0].samples, 10u);
                EXPECT_EQ(r.timers[0].minimum, 1u);
                EXPECT_EQ(r.timers[0].maximum, 9u);
                EXPECT_EQ(r.timers[0].mean, 4.5);
                EXPECT_STREQ(r.timers[0].name, "a");
                EXPECT_EQ(r.timers[1].samples, 20u);
                EXPECT_STREQ(r.timers[1].name, "bc");
            },
            "Num funcs: 2", "Performance - Timer"},
    };
}

// For each golden case the packet is created by ID, the payload is decoded under the sub-ID, and
// the fields, description and log name are checked. Encoding must then give back the same ID,
// sub-ID and bytes.
TEST(StatusPackets, EveryClassDecodesEveryFieldDescribesAndEncodesBack)
{
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.name);
        const auto packet = CreateModulePacket(g.id);
        // ASSERT returns from the whole test, not just this case, so one refused payload stops all
        // later cases.
        ASSERT_TRUE(ParsePayload(*packet, g.subId, g.payload));
        g.check(*packet);
        EXPECT_EQ(LongDescribe(*packet), g.describe);
        EXPECT_EQ(LogNameText(*packet), g.logName);
        const Encoded back = EncodePacket(*packet);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.id, g.id);
        EXPECT_EQ(back.subId, g.subId);
        EXPECT_EQ(back.payload, g.payload);
    }
}

// Encodes default records, some with a count set, and checks that the payload length follows from
// that count. A fresh packet must then accept the encoded bytes.
TEST(StatusPackets, LayoutLengthsFollowTheirCounts)
{
    struct Case {
        const char* name;
        uint32_t id, subId;
        std::function<void(COLIXPacketBase&)> fill;
        size_t length;
    };
    // Lengths by layout: a selection is 4 + 2 * count + 16 (20 for none, 108 for 44), and track
    // status is 4 + 44 * 88. Timers take 8 + 1 + 22 per timer plus their name lengths, and a
    // histogram takes 12 + 4 * bins.
    const Case cases[] = {
        {"selection of none", 14, 0, [](COLIXPacketBase&) {}, 20},
        {"selection of 44", 14, 0,
            [](COLIXPacketBase& p) { static_cast<CSVSelectionPacket&>(p).GetRecord().count = 44; }, 108},
        {"track status", 16, 0, [](COLIXPacketBase&) {}, 3876},
        {"timers a and bc", 29, 1,
            [](COLIXPacketBase& p) {
                // The expected length counts 1 and 2 name bytes, so the encoder stops each name at
                // its first zero byte.
                auto& r = static_cast<CPerformancePacket&>(p).GetRecord().timers;
                r.timerCount = 2;
                r.timers[0].name[0] = 'a';
                std::memcpy(r.timers[1].name, "bc", 2);
            },
            8 + 1 + 2 * 22 + 3},
        {"largest histogram one frame carries", 29, 0,
            [](COLIXPacketBase& p) { static_cast<CPerformancePacket&>(p).GetRecord().histogram.binCount = 1019; },
            12 + 4 * 1019},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto packet = CreateModulePacket(c.id);
        // The sub-ID must be set before encoding because it picks which layout of packet 29 is
        // written.
        packet->SetSubId(c.subId);
        c.fill(*packet);
        const Encoded out = EncodePacket(*packet);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.payload.size(), c.length);
        // Decoding again into a fresh packet checks that the decoder accepts what the encoder
        // writes.
        EXPECT_TRUE(ParsePayload(*CreateModulePacket(c.id), c.subId, out.payload));
    }
}

// A 256-byte text fills the whole data area yet decodes with its flag intact and a zero after it.
// Its description is too long for a 256-byte buffer, and Describe reports that with -1.
TEST(StatusPackets, ErrorTextOfTheWholeDataKeepsItsFlag)
{
    const std::string text(ErrorRecord::kMaxData, 'x');
    CErrorPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 0, PayloadBytes().u32(1).u32(4).u32(2).u32(3).u16(256).text(text).u8(1).bytes()));
    EXPECT_EQ(packet.GetRecord().textFlag, 1);
    // data has one byte beyond kMaxData for the terminator.
    EXPECT_EQ(packet.GetRecord().data[256], 0);
    EXPECT_EQ(LongDescribe(packet), "OLIX Uknown Error (1): Task 2 Code 0x00000003  " + text);
    char shortBuffer[256];
    EXPECT_EQ(packet.Describe(shortBuffer, sizeof shortBuffer), -1) << "a cut line reports it";
}

// ParseAckPayload reads the seven acknowledgement bytes from a reader and leaves any later bytes
// unread, while ParsePayload refuses a payload that is too long.
TEST(StatusPackets, AckPayloadReaderOfTheSensorHostsIgnoresWhatFollows)
{
    const Bytes payload = {17, 1, 1, 5, 0, 0, 0, 99};
    AckRecord record{};
    CByteReader reader(payload.data(), payload.size(), true);
    // The reason is a little-endian u32 at offsets 3 to 6, so 5, 0, 0, 0 gives 5 and the trailing
    // 99 is never read.
    ASSERT_TRUE(ParseAckPayload(record, reader));
    EXPECT_EQ(record.reason, 5u);
    // Six bytes leave the four-byte reason one byte short.
    CByteReader cut(payload.data(), 6, true);
    EXPECT_FALSE(ParseAckPayload(record, cut));
}

// Works on a copy; growing appends zero bytes because vector resize value-initializes them.
Bytes Resized(Bytes payload, int delta)
{
    payload.resize(payload.size() + delta);
    return payload;
}

// Every payload one byte short or long, and counts beyond their arrays.
TEST(StatusPackets, WrongLengthsAndCountsAreRefused)
{
    // Every golden payload must be refused when it is one byte shorter or longer, so each decoder
    // checks the exact length.
    for (const Golden& g : Goldens()) {
        const auto packet = CreateModulePacket(g.id);
        // An empty payload is skipped here because size 0 plus -1 wraps to the largest size_t and
        // the resize would fail.
        if (!g.payload.empty()) {
            EXPECT_FALSE(ParsePayload(*packet, g.subId, Resized(g.payload, -1))) << g.name << " short";
        }
        EXPECT_FALSE(ParsePayload(*packet, g.subId, Resized(g.payload, 1))) << g.name << " long";
    }
    // 45 number and system pairs, one more than the 44 the length test encodes, followed by 16
    // bytes of floats.
    PayloadBytes selection45;
    selection45.u8(0).u8(0).u8(0).u8(45).fill(90, 1).fill(16, 0);
    // Written after 20 zero bytes for the three counters and the mean, with 40 as its u16 length.
    const std::string name40(40, 'n');
    struct Case {
        const char* name;
        uint32_t id, subId;
        Bytes payload;
    };
    // Each case breaks one rule. Some have a count beyond its array or a count whose data is
    // missing, one has error data above kMaxData, one sends bytes under a sub-ID that takes none,
    // one uses an unsupported sub-ID, and one is empty where bytes are required.
    const Case cases[] = {
        {"selection of 45", 14, 0, selection45.bytes()},
        {"selection count without pairs", 14, 0, PayloadBytes().u8(0).u8(0).u8(0).u8(200).fill(16, 0).bytes()},
        {"error data above 256", 27, 0, PayloadBytes().fill(16, 0).u16(257).fill(257, 'x').u8(1).bytes()},
        {"barometer of another sub-ID with a payload", 24, 2, PayloadBytes().f32(1.0f).bytes()},
        {"1502 bins", 29, 0, PayloadBytes().f64(0).u32(1502).fill(4 * 1502, 0).bytes()},
        {"36 timers", 29, 1, PayloadBytes().f64(0).u8(36).fill(36 * 22, 0).bytes()},
        {"timer name of 40", 29, 1, PayloadBytes().f64(0).u8(1).fill(20, 0).u16(40).text(name40).bytes()},
        {"performance sub-ID 2", 29, 2, {}},
        {"empty acknowledgement", 17, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParsePayload(*CreateModulePacket(c.id), c.subId, c.payload)) << c.name;
}

} // namespace
