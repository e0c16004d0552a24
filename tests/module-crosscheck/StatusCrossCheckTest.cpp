// Status, configuration and platform packets of the virtual module, read by the service's codecs
// field by field.
#include "CrossCheck.h"

#include "Devices/ModuleConfigPayloads.h"
#include "Devices/ModulePlatformPayloads.h"
#include "Devices/ModuleStatusPayloads.h"
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"

#include <cstring>

namespace {

using crosscheck::Decode;
using crosscheck::ExpectArray;
using crosscheck::Fill;
using devices::PayloadBytes;

// Builds each status, configuration and platform payload of the virtual module with distinctive
// values, encodes it through `PayloadBytes`, reads it back with the service's matching record type
// through `Decode`, and compares every decoded field with the value that was sent. Each check
// first asserts that decoding succeeded before it dereferences `record`, so a refused packet ends
// that test instead of reading a null record. Many values have the top bit set (0x80, 0x8000,
// 0x80000001) or are negative, so a field read with the wrong width, sign or offset does not
// compare equal. Variable-length packets are run at their smallest, middle and largest counts, and
// where a payload has two forms both are decoded.
TEST(StatusCrossCheck, SatelliteSelectionWithNoneSomeAndAllSatellites)
{
    // Covers no satellites, some, and the most one packet is given here; the count streamed after
    // a failed assertion names which case broke.
    for (size_t count : {0, 8, 44}) {
        devices::SvSelectionPayload s;
        s.status = 1, s.dimensionMode = 3, s.dgpsMode = 0x80, s.pdop = 1.75f;
        Fill(s.dilutions, 1.0f, 0.25f);
        for (size_t i = 0; i < count; ++i)
            s.satellites.push_back({static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i % 6)});
        // The fixed part is 20 bytes and each satellite adds two (number and system): 20, 36 and
        // 108 bytes for counts 0, 8 and 44.
        EXPECT_EQ(PayloadBytes(s).size(), 20 + 2 * count);
        const auto read = Decode<SVSelectionRecord>(s);
        ASSERT_TRUE(read) << count;
        const SVSelectionRecord& r = *read.record;
        EXPECT_EQ(r.status, s.status);
        EXPECT_EQ(r.dimensionMode, s.dimensionMode);
        EXPECT_EQ(r.dgpsMode, s.dgpsMode);
        // The decoder must report exactly the sent count, including zero, not a fixed table size.
        EXPECT_EQ(r.count, count);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(r.satelliteNumbers[i], s.satellites[i].first) << i;
            EXPECT_EQ(r.satelliteSystems[i], s.satellites[i].second) << i;
        }
        EXPECT_EQ(r.pdop, s.pdop);
        EXPECT_EQ(r.dilution2, s.dilutions[0]);
        EXPECT_EQ(r.dilution3, s.dilutions[1]);
        EXPECT_EQ(r.dilution4, s.dilutions[2]);
    }
}

TEST(StatusCrossCheck, HealthAndTrackStatus)
{
    devices::HealthPayload h;
    // Bytes start at 0x7F so the run crosses into values with the top bit set.
    Fill(h.bytes, uint8_t(0x7F), uint8_t(1));
    // value2 of 0xFFFFFFFF shows whether all four bytes of a 32-bit field land in the record.
    h.word = 0x8080, h.value1 = 1, h.value2 = 0xFFFFFFFF, h.byte4 = 4;
    const auto health = Decode<HealthRecord>(h);
    ASSERT_TRUE(health);
    ExpectArray(h.bytes, health.record->bytes, "bytes");
    EXPECT_EQ(health.record->word, h.word);
    EXPECT_EQ(health.record->value1, h.value1);
    EXPECT_EQ(health.record->value2, h.value2);
    EXPECT_EQ(health.record->byte4, h.byte4);

    // Kept on the heap, since 44 channels with their sub-entries make a large object.
    auto t = std::make_unique<devices::TrackStatusPayload>();
    t->header = 0x80;
    for (uint32_t c = 0; c < 44; ++c) {
        auto& ch = t->channels[c];
        // Each field is derived from the channel index c, and b has its top bit set, so a channel
        // read from the wrong offset gives different numbers.
        ch.a = c, ch.b = 0x80000000 | c, ch.c = static_cast<uint16_t>(c * 3), ch.f = static_cast<uint8_t>(c);
        Fill(ch.d, static_cast<uint8_t>(c), uint8_t(0x40));
        Fill(ch.e, static_cast<uint8_t>(c), uint8_t(5));
        Fill(ch.j, static_cast<uint8_t>(0xF0 + c), uint8_t(3));
        for (uint32_t s = 0; s < 3; ++s)
            ch.sub[s] = {c * 100 + s, static_cast<uint16_t>(0x8000 + s), static_cast<uint8_t>(s)};
    }
    // The whole 44-channel packet has a fixed size of 3876 bytes; a change in any field's width
    // shows here first.
    EXPECT_EQ(PayloadBytes(*t).size(), 3876u);
    const auto track = Decode<TrackStatusRecord>(*t);
    ASSERT_TRUE(track);
    EXPECT_EQ(track.record->header, t->header);
    for (size_t c = 0; c < 44; ++c) {
        // Names the channel in every failure below, since a shifted offset usually breaks many
        // channels at once.
        SCOPED_TRACE(c);
        const auto& sent = t->channels[c];
        const TrackStatusChannel& r = track.record->channels[c];
        EXPECT_EQ(r.valueA, sent.a);
        EXPECT_EQ(r.valueB, sent.b);
        EXPECT_EQ(r.wordC, sent.c);
        EXPECT_EQ(r.byteD0, sent.d[0]);
        // The record keeps byteD1 and bytesJ signed, so the sent bytes are cast to int8_t before
        // comparing; a byte of 0xF0 reads back as -16.
        EXPECT_EQ(r.byteD1, static_cast<int8_t>(sent.d[1]));
        EXPECT_EQ(r.byteD2, sent.d[2]);
        EXPECT_EQ(r.byteD3, sent.d[3]);
        ExpectArray(sent.e, r.bytesE, "bytesE");
        EXPECT_EQ(r.byteF, sent.f);
        for (size_t s = 0; s < 3; ++s) {
            EXPECT_EQ(r.subEntries[s].valueG, sent.sub[s].g);
            EXPECT_EQ(r.subEntries[s].wordH, sent.sub[s].h);
            EXPECT_EQ(r.subEntries[s].byteI, sent.sub[s].i);
        }
        for (size_t i = 0; i < 26; ++i)
            EXPECT_EQ(r.bytesJ[i], static_cast<int8_t>(sent.j[i])) << i;
    }
}

TEST(StatusCrossCheck, AckCorrectionsAltitudeAndRfPower)
{
    // Command 107 with sub-id 2, status 1, and a reason with both its top and bottom bits set.
    const devices::AckPayload a{107, 2, 1, 0x80000001};
    const auto ack = Decode<AckRecord>(a);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack.record->ackId, a.command);
    EXPECT_EQ(ack.record->ackSubId, a.commandSubId);
    EXPECT_EQ(ack.record->status, a.status);
    EXPECT_EQ(ack.record->reason, a.reason);

    // A negative station id and a channel of 0x80 check the signed and unsigned fields side by
    // side.
    const devices::LastCorrectionPayload l{-5, 0x80, 12.5, 1, 2, 3};
    const auto last = Decode<LastCorrectionRecord>(l);
    ASSERT_TRUE(last);
    EXPECT_EQ(last.record->stationId, l.stationId);
    EXPECT_EQ(last.record->channel, l.channel);
    EXPECT_EQ(last.record->validity, l.validity);
    EXPECT_EQ(last.record->type, l.type);
    EXPECT_EQ(last.record->subtype, l.subtype);
    EXPECT_EQ(last.record->flag, l.flag);

    // Every count differs from its neighbours, so two swapped fields of the same width would not
    // both pass.
    const devices::ExtCorrectionPayload e{1000, 60, 0x80, 12, 13, 0x8081, 7, 3};
    const auto ext = Decode<ExtCorrectionRecord>(e);
    ASSERT_TRUE(ext);
    EXPECT_EQ(ext.record->byteCount, e.byteCount);
    EXPECT_EQ(ext.record->duration, e.duration);
    EXPECT_EQ(ext.record->correctionCount, e.corrections);
    EXPECT_EQ(ext.record->carrierCount, e.carrier);
    EXPECT_EQ(ext.record->codeCount, e.code);
    EXPECT_EQ(ext.record->reference, e.reference);
    EXPECT_EQ(ext.record->custom, e.custom);
    EXPECT_EQ(ext.record->type, e.type);

    // The altitude is exact in binary floating point, so an exact comparison holds after the round
    // trip.
    const devices::AltitudePayload h{408.5f, 0x80, 1};
    const auto altitude = Decode<AltitudeRecord>(h);
    ASSERT_TRUE(altitude);
    EXPECT_EQ(altitude.record->altitude, h.altitude);
    EXPECT_EQ(altitude.record->secondValue, h.second);
    EXPECT_EQ(altitude.record->flag, h.flag);

    // secondBand is 1 and rf is 0x80, so swapping the two bytes fails.
    const devices::RfPowerPayload p{0x80, 1};
    const auto rf = Decode<RFPowerRecord>(p);
    ASSERT_TRUE(rf);
    EXPECT_EQ(rf.record->rfByte, p.rf);
    EXPECT_EQ(rf.record->secondBandEnable, p.secondBand);
}

TEST(StatusCrossCheck, BarometerInBothForms)
{
    devices::BarometerPayload b;
    // subId 1 is the long form, carrying time of week and temperature next to the pressure.
    b.subId = 1, b.timeOfWeek = 0x80, b.pressure = 96325.5f, b.temperature = 2150.0f;
    auto read = Decode<BarometerRecord>(b);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.record->timeOfWeek, b.timeOfWeek);
    EXPECT_EQ(read.record->pressure, b.pressure);
    EXPECT_EQ(read.record->temperature, b.temperature);
    // subId 0 is the short form: only the pressure, 4 bytes, goes out.
    b.subId = 0;
    EXPECT_EQ(PayloadBytes(b).size(), 4u);
    read = Decode<BarometerRecord>(b);
    ASSERT_TRUE(read);
    // With no time in the packet the decoder reports the kNoTime marker rather than zero.
    EXPECT_EQ(read.record->timeOfWeek, BarometerRecord::kNoTime);
    EXPECT_EQ(read.record->pressure, b.pressure);
}

TEST(StatusCrossCheck, ErrorWithTextAndWithData)
{
    // textFlag 1 sends readable text, textFlag 0 sends raw data; both go through the same record
    // fields.
    for (uint8_t textFlag : {1, 0}) {
        devices::ErrorPayload e;
        e.number = -2, e.kind = 1, e.task = 9, e.code = 0x80000001, e.textFlag = textFlag;
        // The data form is built with an explicit length of 4 so its embedded zero byte is kept.
        e.data = textFlag ? "stack overflow" : std::string("\x80\x01\x00\x02", 4);
        const auto read = Decode<ErrorRecord>(e);
        ASSERT_TRUE(read);
        EXPECT_EQ(read.record->number, e.number);
        EXPECT_EQ(read.record->kind, e.kind);
        EXPECT_EQ(read.record->task, e.task);
        EXPECT_EQ(read.record->code, e.code);
        EXPECT_EQ(read.record->dataLength, e.data.size());
        // Compared with memcmp over the sent length, so the zero byte inside the data does not cut
        // the comparison short.
        EXPECT_EQ(std::memcmp(read.record->data, e.data.data(), e.data.size()), 0);
        EXPECT_EQ(read.record->textFlag, e.textFlag);
    }
}

TEST(StatusCrossCheck, PerformanceHistogramAndTimers)
{
    devices::PerformancePayload h;
    // subId is left at its default, the histogram form; the timer form below sets subId 1.
    h.leading = 0.5;
    // As many bins as one frame holds: 12 + 4 x 1019 bytes, no byte doubled.
    for (uint32_t i = 0; i < 1019; ++i)
        h.bins.push_back(0x10000 + i % 100);
    const auto histogram = Decode<PerformanceRecord>(h);
    ASSERT_TRUE(histogram);
    EXPECT_EQ(histogram.record->histogram.leadingValue, h.leading);
    // ASSERT, not EXPECT: a wrong bin count would make the loop below index past the decoded bins.
    ASSERT_EQ(histogram.record->histogram.binCount, h.bins.size());
    for (size_t i = 0; i < h.bins.size(); ++i)
        EXPECT_EQ(histogram.record->histogram.bins[i], h.bins[i]) << i;

    devices::PerformancePayload t;
    // For timers the leading value is read back as the time unit.
    t.subId = 1, t.leading = 1e-6;
    for (uint32_t i = 0; i < 35; ++i)
        t.timers.push_back({i, i + 1, 0x80 + i, 2.5 * i, std::string(i % 40, static_cast<char>('a' + i % 26))});
    const auto timers = Decode<PerformanceRecord>(t);
    ASSERT_TRUE(timers);
    const PerformanceTimers& r = timers.record->timers;
    EXPECT_EQ(r.timeUnit, t.leading);
    ASSERT_EQ(r.timerCount, t.timers.size());
    for (size_t i = 0; i < t.timers.size(); ++i) {
        EXPECT_EQ(r.timers[i].samples, t.timers[i].samples) << i;
        EXPECT_EQ(r.timers[i].minimum, t.timers[i].minimum) << i;
        EXPECT_EQ(r.timers[i].maximum, t.timers[i].maximum) << i;
        EXPECT_EQ(r.timers[i].mean, t.timers[i].mean) << i;
        // The name is read as a zero-terminated string; timer 0 checks that an empty name comes
        // back empty.
        EXPECT_EQ(std::string(r.timers[i].name), t.timers[i].name) << i;
    }
}

// Gives every configuration field a value no other field has, so the full and the mini form can be
// checked field by field against one sample.
devices::ConfigPayload SampleConfig(uint8_t subId)
{
    devices::ConfigPayload c;
    c.subId = subId, c.reason = 0x80000107, c.doubleSetting = -0.5;
    c.elevationMask = 0.17453292f, c.float1 = 1.5f, c.signalMask = 30.5f, c.pdopMask = 12.25f;
    Fill(c.floats4to8, 4.0f, 1.0f);
    Fill(c.floats9to12, 9.0f, 1.0f);
    Fill(c.shorts, int16_t(-2), int16_t(300));
    Fill(c.bytes60to90, uint8_t(60), uint8_t(1));
    Fill(c.bytes92to95, uint8_t(92), uint8_t(1));
    Fill(c.bytes317to319, uint8_t(0x80), uint8_t(1));
    c.wordA = 0x80, c.wordB = 0xB0, c.ageLimit0 = 60, c.ageLimit7 = -7, c.byte336 = 36, c.byte345 = 45;
    // Entries are set at corners of the table, first and last columns of the first and last rows,
    // so row or column mix-ups show.
    c.table[0][0] = 1, c.table[0][25] = 0x80, c.table[3][7] = 37, c.table[6][25] = 0xFF;
    return c;
}

TEST(StatusCrossCheck, FullAndMiniConfiguration)
{
    const devices::ConfigPayload c = SampleConfig(devices::ConfigPayload::kFull);
    // 131 bytes for the full form.
    EXPECT_EQ(PayloadBytes(c).size(), 119u + 3 * 4);
    const auto full = Decode<ConfigRecord>(c);
    ASSERT_TRUE(full);
    const ConfigRecord& r = *full.record;
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.doubleSetting, c.doubleSetting);
    EXPECT_EQ(r.elevationMask, c.elevationMask);
    EXPECT_EQ(r.floatSetting1, c.float1);
    EXPECT_EQ(r.signalMask, c.signalMask);
    EXPECT_EQ(r.pdopMask, c.pdopMask);
    // floats4to8 splits on decoding: element 0 becomes floatSetting4 and elements 1 to 4 become
    // floatSettings5to8[0..3].
    EXPECT_EQ(r.floatSetting4, c.floats4to8[0]);
    ExpectArray(c.floats9to12, r.floatSettings9to12, "floatSettings9to12");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(r.floatSettings5to8[i], c.floats4to8[1 + i]) << i;
    ExpectArray(c.shorts, r.shortSettings, "shortSettings");
    EXPECT_EQ(r.positionMode, c.bytes60to90[0]);
    EXPECT_EQ(r.dgpsMode, c.bytes60to90[1]);
    EXPECT_EQ(r.operatingParameter, c.bytes60to90[2]);
    // Indices 3 to 30 of bytes60to90 are bytes 63 to 90, stored at index i - 3 of bytes63to90.
    for (size_t i = 3; i < 31; ++i)
        EXPECT_EQ(r.bytes63to90[i - 3], c.bytes60to90[i]) << i;
    ExpectArray(c.bytes92to95, r.bytes92to95, "bytes92to95");
    EXPECT_EQ(r.wordSettingA, c.wordA);
    EXPECT_EQ(r.wordSettingB, c.wordB);
    for (size_t row = 0; row < 7; ++row)
        ExpectArray(c.table[row], r.settingTable[row], "settingTable");
    EXPECT_EQ(r.correctionAgeLimits[0], c.ageLimit0);
    EXPECT_EQ(r.correctionAgeLimits[7], c.ageLimit7);
    ExpectArray(c.bytes317to319, r.bytes317to319, "bytes317to319");
    EXPECT_EQ(r.byte336, c.byte336);
    EXPECT_EQ(r.byte345, c.byte345);

    const devices::ConfigPayload m = SampleConfig(devices::ConfigPayload::kMini);
    // The mini form is 22 bytes and carries only the fields checked below.
    EXPECT_EQ(PayloadBytes(m).size(), 22u);
    const auto mini = Decode<ConfigRecord>(m);
    ASSERT_TRUE(mini);
    const ConfigRecord& n = *mini.record;
    EXPECT_EQ(n.reason, m.reason);
    // One hundredth of a degree is about 0.000175 radians, so 0.0002 allows one rounding step.
    EXPECT_NEAR(n.elevationMask, m.elevationMask, 0.0002); // carried in hundredths of a degree
    // signalMask and pdopMask are also coarsened in the mini form; 30.5 and 12.25 must come back
    // within 0.01.
    EXPECT_NEAR(n.signalMask, m.signalMask, 0.01);
    EXPECT_NEAR(n.pdopMask, m.pdopMask, 0.01);
    EXPECT_EQ(n.correctionAgeLimits[0], m.ageLimit0);
    EXPECT_EQ(n.Byte<92>(), m.bytes92to95[0]);
    EXPECT_EQ(n.Byte<317>(), m.bytes317to319[0]);
    EXPECT_EQ(n.Byte<318>(), m.bytes317to319[1]);
    EXPECT_EQ(n.positionMode, m.bytes60to90[0]);
    // Byte<N> addresses configuration byte N, which is bytes60to90[N - 60]: byte 65 is index 5 and
    // byte 78 is index 18.
    EXPECT_EQ(n.Byte<65>(), m.bytes60to90[5]);
    EXPECT_EQ(n.Byte<78>(), m.bytes60to90[18]);
    // Byte 79 is not in the mini form, so it must stay zero even though the sample gives it 79.
    EXPECT_EQ(n.Byte<79>(), 0);
}

TEST(StatusCrossCheck, DgpsFeatureMaskAndAntennaConfiguration)
{
    devices::DgpsConfigPayload d;
    d.reason = 0x80, d.stationId = -100, d.source = 2, d.byte7 = 7, d.byte10 = 10, d.byte50 = 50, d.byte51 = 0x80;
    Fill(d.sbas, uint8_t(0), uint8_t(1));
    // The DGPS configuration payload is 50 bytes.
    EXPECT_EQ(PayloadBytes(d).size(), 50u);
    const auto dgps = Decode<DGPSConfigRecord>(d);
    ASSERT_TRUE(dgps);
    EXPECT_EQ(dgps.record->reason, d.reason);
    EXPECT_EQ(dgps.record->stationId, d.stationId);
    EXPECT_EQ(dgps.record->source, d.source);
    EXPECT_EQ(dgps.record->byte7, d.byte7);
    EXPECT_EQ(dgps.record->byte10, d.byte10);
    ExpectArray(d.sbas, dgps.record->sbasSatellites, "sbasSatellites");
    EXPECT_EQ(dgps.record->byte50, d.byte50);
    EXPECT_EQ(dgps.record->byte51, d.byte51);

    // A reason with only its top bit set, and two switches with different values, so swapping them
    // fails.
    const devices::FeatureConfigPayload f{0x80000000, 1, 0};
    const auto feature = Decode<FeatureConfigRecord>(f);
    ASSERT_TRUE(feature);
    EXPECT_EQ(feature.record->reason, f.reason);
    EXPECT_EQ(feature.record->egpsSwitch, f.egps);
    EXPECT_EQ(feature.record->barometerSwitch, f.barometer);

    // Mask counts of 0, 24 and 39; the mask pattern repeats 0, 1, 1.
    for (size_t count : {0, 24, 39}) {
        devices::SvMaskPayload s;
        s.system = 2;
        for (size_t i = 0; i < count; ++i)
            s.masks.push_back(i % 3 ? 1 : 0);
        const auto mask = Decode<SVMaskRecord>(s);
        ASSERT_TRUE(mask) << count;
        EXPECT_EQ(mask.record->system, s.system);
        EXPECT_EQ(mask.record->count, count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(mask.record->masks[i], s.masks[i]) << i;
    }

    // Both antenna values are negative, so a sign lost in decoding shows.
    const devices::AntennaConfigPayload a{0x80, -3, -1};
    const auto antenna = Decode<AntennaConfigRecord>(a);
    ASSERT_TRUE(antenna);
    EXPECT_EQ(antenna.record->reason, a.reason);
    EXPECT_EQ(antenna.record->antennaValue, a.value);
    EXPECT_EQ(antenna.record->antennaByte, a.byte);
}

TEST(StatusCrossCheck, PlatformAndDebugString)
{
    devices::PlatformPayload p;
    p.platform = 0x80, p.engineVersion = 312, p.firmwareVersion = 0x0402000A, p.buildYear = 2026, p.buildMonth = 11;
    // 3725 seconds is 1 h 2 min 5 s of the build day, read back as buildTimeOfDay.
    p.buildDay = 3, p.buildSeconds = 3725, p.further = 0x80, p.capabilities = 0x11000023, p.at27 = 27;
    Fill(p.at23, uint8_t(23), uint8_t(1));
    // The platform payload is 31 bytes.
    EXPECT_EQ(PayloadBytes(p).size(), 31u);
    const auto platform = Decode<PlatformRecord>(p);
    ASSERT_TRUE(platform);
    const PlatformRecord& r = *platform.record;
    EXPECT_EQ(r.platformNumber, p.platform);
    EXPECT_EQ(r.engineVersion, p.engineVersion);
    EXPECT_EQ(r.firmwareVersion, p.firmwareVersion);
    EXPECT_EQ(r.buildYear, p.buildYear);
    EXPECT_EQ(r.buildMonth, p.buildMonth);
    EXPECT_EQ(r.buildDay, p.buildDay);
    EXPECT_EQ(r.buildTimeOfDay, p.buildSeconds);
    EXPECT_EQ(r.furtherNumber, p.further);
    EXPECT_EQ(r.capabilities, p.capabilities);
    ExpectArray(p.at23, r.bytes23, "bytes23");
    EXPECT_EQ(r.value27, p.at27);

    // An empty line, one ending in CR LF, and 256 bytes of 0x80, one past what a single byte can
    // count.
    for (const std::string& text : {std::string(), std::string("abc\r\n"), std::string(256, '\x80')}) {
        const devices::DebugStringPayload d{0x80, 7, text};
        const auto line = Decode<DebugStringRecord>(d);
        ASSERT_TRUE(line) << text.size();
        EXPECT_EQ(line.record->value0, d.at0);
        EXPECT_EQ(line.record->taskNumber, d.task);
        EXPECT_EQ(line.record->textLength, text.size());
        // Compared with the decoded length, not up to a terminator, since the text may hold any
        // byte.
        EXPECT_EQ(std::string(line.record->text, line.record->textLength), text);
    }
}

} // namespace
