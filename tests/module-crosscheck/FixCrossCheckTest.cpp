// Fix and measurement packets of the virtual module, read by the service's codecs field by field.
#include "CrossCheck.h"

#include "Devices/ModuleFixPayloads.h"
#include "Devices/ModuleMeasurementPayload.h"
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"

namespace {

using crosscheck::Decode;
using crosscheck::ExpectArray;
using crosscheck::Fill;
using devices::FixPayload;
using devices::PayloadBytes;

// Both no-fix records round-trip: the plain one field by field, and the RTK one only has to
// decode.
TEST(FixCrossCheck, NoFixAndRtkNoFix)
{
    // Both values have the top bit set, so a field read with a narrower or signed type would not
    // compare equal.
    const devices::NoFixPayload noFix{0x12345680, 0x80};
    const auto n = Decode<NoFixRecord>(noFix);
    ASSERT_TRUE(n);
    EXPECT_EQ(n.record->timeOfWeek, noFix.timeOfWeek);
    EXPECT_EQ(n.record->reason, noFix.reason);
    EXPECT_TRUE(Decode<RTKNoFixRecord>(devices::RtkNoFixPayload{}));
}

// Builds a fix payload of the given form with `used` satellites, `listQ` entries and `pairs`
// pairs, giving each field a distinct value so that a swapped or shifted field shows up as a
// mismatch.
FixPayload SampleFix(uint8_t subId, size_t used, size_t listQ, size_t pairs)
{
    FixPayload f;
    f.subId = subId;
    f.timeOfWeek = 0x80000080, f.clockBias = -12.75, f.valueB = 3.5, f.clockDrift = 0.0625f, f.week = 0x8080;
    f.status = 0x80;
    for (size_t i = 0; i < listQ; ++i)
        f.listQ.push_back(static_cast<uint32_t>(0x51000000 + i));
    for (size_t i = 0; i < used; ++i) {
        const auto b = static_cast<uint8_t>(i);
        f.used.push_back({static_cast<uint8_t>(1 + i), static_cast<uint8_t>(i % 6), static_cast<uint8_t>(0x80 + b), b});
    }
    // listP and the satellite values always get one entry more than the used satellites: four each
    // for three used, one each for none.
    for (size_t i = 0; i <= used; ++i) {
        f.listP.push_back(static_cast<uint32_t>(0x70000000 + i));
        f.satelliteValues.push_back(0.25f * static_cast<float>(i) - 3.0f);
    }
    // Fill writes first, first + step, first + 2·step and so on; with steps such as 0.5, 0.25 or 1
    // these values are exact in binary, so the exact float comparisons do not depend on rounding.
    Fill(f.covariance, 1.5f, 0.5f);
    f.latitude = 0.8272, f.longitude = -0.149, f.altitude = 408.25, f.ellipsoidHeight = 455.5;
    Fill(f.ecef, 4273000.0, -1000.5);
    Fill(f.velocityEnu, -0.5f, 0.25f);
    Fill(f.velocityEcef, 0.125f, 1.0f);
    Fill(f.dilutions, 1.75f, 0.5f);
    f.valueE = 0xE0E0E0E0;
    for (size_t i = 0; i < pairs; ++i)
        f.pairs.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(200 - i)});
    // Gives 0x7D, 0x7E, 0x7F, 0x80 and upward, so the later solution bytes cross into the top-bit
    // range; T is deduced from both the array and the values, which is why these literals are cast
    // to uint8_t and those below carry a u suffix.
    Fill(f.solution, uint8_t(0x7D), uint8_t(1));
    f.stationId = -1234;
    Fill(f.doubleTriple, -1.0, 0.5);
    f.correctionAge = 4.5f, f.correctionsUsed = 1;
    Fill(f.valuesH, 0x80u, 1u);
    Fill(f.mode, uint8_t(9), uint8_t(1));
    return f;
}

// Checks the fields both forms carry; solution entries 6 to 8, the station id and the full-only
// lists are checked by the full-fix test.
void ExpectCommonFix(const FixPayload& sent, const FixRecord& read)
{
    EXPECT_EQ(read.timeOfWeek, sent.timeOfWeek);
    EXPECT_EQ(read.clockBias, sent.clockBias);
    EXPECT_EQ(read.valueB, sent.valueB);
    EXPECT_EQ(read.clockDrift, sent.clockDrift);
    EXPECT_EQ(read.gpsWeek, sent.week);
    EXPECT_EQ(read.status, sent.status);
    EXPECT_EQ(read.usedCount, sent.used.size());
    ExpectArray(sent.covariance, read.positionCovariance, "positionCovariance");
    EXPECT_EQ(read.latitude, sent.latitude);
    EXPECT_EQ(read.longitude, sent.longitude);
    EXPECT_EQ(read.altitude, sent.altitude);
    EXPECT_EQ(read.ellipsoidHeight, sent.ellipsoidHeight);
    ExpectArray(sent.ecef, read.ecefPosition, "ecefPosition");
    ExpectArray(sent.velocityEnu, read.velocity, "velocity");
    ExpectArray(sent.velocityEcef, read.ecefVelocity, "ecefVelocity");
    EXPECT_EQ(read.dilutions.pdop, sent.dilutions[0]);
    EXPECT_EQ(read.dilutions.hdop, sent.dilutions[1]);
    EXPECT_EQ(read.dilutions.vdop, sent.dilutions[2]);
    EXPECT_EQ(read.dilutions.fourth, sent.dilutions[3]);
    // Entries 4 to 7 of the sent dilutions come back in dilutionsCarried, after the four named
    // ones.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(read.dilutionsCarried[i], sent.dilutions[4 + i]) << i;
    for (size_t i = 0; i < sent.used.size(); ++i) {
        EXPECT_EQ(read.usedNumbers[i], sent.used[i].number) << i;
        EXPECT_EQ(read.usedEphemerisIssues[i], sent.used[i].issue) << i;
        EXPECT_EQ(read.usedChannels[i], sent.used[i].channel) << i;
    }
    // The full form sends no satellite value without a used satellite; the mini form always one more.
    const bool valuesSent = sent.subId == FixPayload::kMini || !sent.used.empty();
    // With three used satellites this compares four values, indices 0 to 3.
    for (size_t i = 0; valuesSent && i <= sent.used.size(); ++i)
        EXPECT_EQ(read.satelliteValues[i], sent.satelliteValues[i]) << i;
    // The solution bytes map one to one onto differently named record fields, in this order.
    EXPECT_EQ(read.solutionS0, sent.solution[0]);
    EXPECT_EQ(read.dimension, sent.solution[1]);
    EXPECT_EQ(read.correctionMode, sent.solution[2]);
    EXPECT_EQ(read.correctionStatus, sent.solution[3]);
    EXPECT_EQ(read.correctionSource, sent.solution[4]);
    EXPECT_EQ(read.solutionS5, sent.solution[5]);
    EXPECT_EQ(read.correctionsUsed, sent.correctionsUsed);
    ExpectArray(sent.valuesH, read.valuesH, "valuesH");
    EXPECT_EQ(read.modeT0, sent.mode[0]);
    EXPECT_EQ(read.modeT1, sent.mode[1]);
    EXPECT_EQ(read.fixTypeFamily, sent.mode[2]);
    EXPECT_EQ(read.modeT3, sent.mode[3]);
    EXPECT_EQ(read.baroAided, sent.mode[4]);
}

// Runs the full form with no satellite, with a few, and with 43 used satellites, 10 listQ entries
// and 44 pairs.
TEST(FixCrossCheck, FullFixFromNoSatelliteToFullLists)
{
    const struct {
        size_t used, listQ, pairs;
    } cases[] = {{0, 0, 0}, {3, 2, 1}, {43, 10, 44}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        const FixPayload f = SampleFix(FixPayload::kFull, c.used, c.listQ, c.pairs);
        // listP and the satellite values, used + 1 of each at four bytes apiece, are sent only
        // with a used satellite: 32 bytes for three used, none for zero.
        const size_t pairsOfP = c.used ? 8 * (c.used + 1) : 0;
        // Traced: {0,0,0} gives 227; {3,2,1} gives 227 + 8 + 12 + 2 + 32 = 281; {43,10,44} gives
        // 227 + 40 + 172 + 88 + 352 = 879.
        EXPECT_EQ(PayloadBytes(f).size(), 227 + 4 * c.listQ + 4 * c.used + 2 * c.pairs + pairsOfP);
        const auto read = Decode<FixRecord>(f);
        ASSERT_TRUE(read);
        const FixRecord& r = *read.record;
        ExpectCommonFix(f, r);
        EXPECT_EQ(r.listQCount, c.listQ);
        for (size_t i = 0; i < c.listQ; ++i)
            EXPECT_EQ(r.listQ[i], f.listQ[i]) << i;
        for (size_t i = 0; i < c.used; ++i)
            EXPECT_EQ(r.usedSystems[i], f.used[i].system) << i;
        // listP is compared only when it was sent, under the same condition as pairsOfP.
        for (size_t i = 0; c.used && i <= c.used; ++i)
            EXPECT_EQ(r.listP[i], f.listP[i]) << i;
        EXPECT_EQ(r.valueE, f.valueE);
        EXPECT_EQ(r.pairCount, c.pairs);
        for (size_t i = 0; i < c.pairs; ++i) {
            EXPECT_EQ(r.pairFirst[i], f.pairs[i].first) << i;
            EXPECT_EQ(r.pairSecond[i], f.pairs[i].second) << i;
        }
        // Solution entries 6 to 8 are checked here only, not for the mini form.
        EXPECT_EQ(r.sbasSatellite, f.solution[6]);
        EXPECT_EQ(r.solutionS7, f.solution[7]);
        EXPECT_EQ(r.solutionS8, f.solution[8]);
        EXPECT_EQ(r.referenceStationId, f.stationId);
        ExpectArray(f.doubleTriple, r.doubleTriple, "doubleTriple");
        EXPECT_EQ(r.correctionAge, f.correctionAge);
    }
}

// The mini form is sent without listQ or pairs; by the size check it is 192, 227 and 493 bytes for
// 0, 5 and 43 used satellites.
TEST(FixCrossCheck, MiniFixCarriesItsShortList)
{
    for (size_t used : {0, 5, 43}) {
        const FixPayload f = SampleFix(FixPayload::kMini, used, 0, 0);
        EXPECT_EQ(PayloadBytes(f).size(), 192 + 7 * used);
        const auto read = Decode<FixRecord>(f);
        ASSERT_TRUE(read) << used;
        ExpectCommonFix(f, *read.record);
        // SampleFix sets the station id to -1234, yet the record from a mini fix must read zero.
        EXPECT_EQ(read.record->referenceStationId, 0);
    }
}

// Every RTK field gets its own value, and each of the 24 satellites carries its number, a system
// from 0 to 7 and a byte from 0x70 upward.
TEST(FixCrossCheck, RtkFix)
{
    devices::RtkFixPayload f;
    f.timeOfWeek = 0x80, f.timeOfWeekSeconds = 345600.125, f.week = 2400, f.solutionType = 9, f.r1 = 1, f.r2 = 2;
    f.quality = 10, f.residual = 0.01, f.carried = -5.5, f.countByte = 0x80, f.correctionAge = 1.5, f.value1 = 11;
    Fill(f.ecef, 4273000.0, 1.0);
    Fill(f.covariance, 0.001, 0.0005);
    Fill(f.dilutions, 1.25f, 0.25f);
    Fill(f.bytes, uint8_t(1), uint8_t(1));
    f.double1 = 1.25, f.byte1 = 0x80, f.double2 = -2.5, f.bytes2[0] = 6, f.bytes2[1] = 7, f.value2 = 0x80000000;
    f.r3 = 3, f.r4 = 4, f.r5 = 5, f.stationId = -22;
    for (uint8_t i = 0; i < 24; ++i)
        f.satellites.push_back({static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i % 8), static_cast<uint8_t>(0x70 + i)});
    // The size check expects 193 bytes plus three per satellite: 265 here.
    EXPECT_EQ(PayloadBytes(f).size(), 193u + 3 * 24);
    const auto read = Decode<RTKFixRecord>(f);
    ASSERT_TRUE(read);
    const RTKFixRecord& r = *read.record;
    EXPECT_EQ(r.timeOfWeek, f.timeOfWeek);
    EXPECT_EQ(r.timeOfWeekSeconds, f.timeOfWeekSeconds);
    EXPECT_EQ(r.gpsWeek, f.week);
    EXPECT_EQ(r.solutionType, f.solutionType);
    EXPECT_EQ(r.statusR1, f.r1);
    EXPECT_EQ(r.statusR2, f.r2);
    EXPECT_EQ(r.quality, f.quality);
    ExpectArray(f.ecef, r.ecefPosition, "ecefPosition");
    ExpectArray(f.covariance, r.positionCovariance, "positionCovariance");
    EXPECT_EQ(r.dilutions.pdop, f.dilutions[0]);
    EXPECT_EQ(r.dilutions.hdop, f.dilutions[1]);
    EXPECT_EQ(r.dilutions.vdop, f.dilutions[2]);
    EXPECT_EQ(r.dilutions.fourth, f.dilutions[3]);
    EXPECT_EQ(r.residual, f.residual);
    EXPECT_EQ(r.carriedDouble, f.carried);
    EXPECT_EQ(r.satelliteCount, f.satellites.size());
    EXPECT_EQ(r.countByte, f.countByte);
    for (size_t i = 0; i < f.satellites.size(); ++i) {
        EXPECT_EQ(r.satelliteNumbers[i], f.satellites[i].number) << i;
        EXPECT_EQ(r.satelliteSystems[i], f.satellites[i].system) << i;
        EXPECT_EQ(r.satelliteBytes[i], f.satellites[i].byte) << i;
    }
    EXPECT_EQ(r.correctionAge, f.correctionAge);
    EXPECT_EQ(r.value1, f.value1);
    // The five entries of f.bytes come back under five different names, in this order.
    EXPECT_EQ(r.byte1, f.bytes[0]);
    EXPECT_EQ(r.byte2, f.bytes[1]);
    EXPECT_EQ(r.byte3, f.bytes[2]);
    EXPECT_EQ(r.noCorrections, f.bytes[3]);
    EXPECT_EQ(r.precise, f.bytes[4]);
    EXPECT_EQ(r.double1, f.double1);
    EXPECT_EQ(r.byte4, f.byte1);
    EXPECT_EQ(r.double2, f.double2);
    EXPECT_EQ(r.byte5, f.bytes2[0]);
    EXPECT_EQ(r.byte6, f.bytes2[1]);
    EXPECT_EQ(r.value2, f.value2);
    EXPECT_EQ(r.statusR3, f.r3);
    EXPECT_EQ(r.statusR4, f.r4);
    EXPECT_EQ(r.statusR5, f.r5);
    EXPECT_EQ(r.referenceStationId, f.stationId);
}

// A full epoch: 44 channel blocks of every system, none to three signals each, five clock entries.
devices::MeasurementPayload SampleMeasurement()
{
    devices::MeasurementPayload m;
    // measurementTime differs from timeOfWeek by 80, so a swap of the two would fail.
    m.timeOfWeek = 345600080, m.valueA = 1.5, m.clockOffset = -12.25, m.valueB = 0x80, m.valueC = 0xC;
    m.measurementTime = 345600000, m.wordD = 0xD, m.week = 2400, m.wordE = 0x8080, m.referenceClock = 2;
    Fill(m.status, uint8_t(5), uint8_t(1));
    for (uint8_t i = 0; i < 5; ++i)
        m.clocks.push_back({1.5 * i, -0.5 * i, static_cast<uint8_t>(i == 4 ? 0x80 : 2)});
    // Block c is on channel c, so the check later finds each block by its channel number.
    for (uint8_t c = 0; c < 44; ++c) {
        devices::ChannelBlock b;
        b.channel = c, b.satellite = static_cast<uint8_t>(c + 1), b.system = c % 6;
        const uint8_t signals = c < 4 ? c : 1; // all three slots in a few blocks keeps the frame in bounds
        // Blocks 0 to 3 carry 0, 1, 2 and 3 signals and the other 40 one each: 46 signal records
        // in all.
        b.slotCount = signals;
        for (uint8_t s = 0; s < signals; ++s) {
            // For block 3 the codes are 3, 10 and 17: no code repeats within a block, so each
            // signal gets its own entry among the 26.
            const auto code = static_cast<uint8_t>((c + 7 * s) % 26);
            // Slots run in reverse of list order (2, 1, 0 for three signals), so the reader has to
            // place each record by its slot rather than by its position.
            b.signalMap.push_back({code, static_cast<int8_t>(signals - 1 - s)});
            devices::SignalRecord r;
            r.slot = static_cast<uint8_t>(signals - 1 - s), r.signalType = code, r.signalValue = 2.1e7 + c + 0.5 * s;
            r.offset1 = 0.25f * s, r.offset2 = -0.5f * c, r.trackingFlags = 0x40u | s, r.level = uint16_t(300 + c);
            r.counter = 0x80u * c, r.at28 = s, r.at29 = 1, r.at30 = 0x80;
            b.signals.push_back(r);
        }
        b.base2 = 2.0e7 + c, b.base1 = 2.0e7 - c, b.rate = -100.5f * c, b.azimuth = 0.125f * c, b.elevation = 0.5f;
        b.word = 0x8000 | c, b.frequencyChannel = static_cast<int8_t>(c % 14 - 7), b.carried1 = 1, b.carried2 = 0x80;
        // One second-map entry per block: block 29 maps code 3 to 129.
        b.secondMap = {{static_cast<uint8_t>(c % 26), static_cast<uint8_t>(c + 100)}};
        b.at191 = 3, b.at192 = c & 1, b.at193 = 0x80;
        m.blocks.push_back(b);
    }
    return m;
}

// Decodes the 44-block epoch and compares each header field, clock entry, channel block and signal
// record with what was sent.
TEST(FixCrossCheck, FullMeasurementWith44Blocks)
{
    const devices::MeasurementPayload m = SampleMeasurement();
    ASSERT_LE(devices::EncodeModulePacket(m).size(), 4089u + 9);
    const auto read = Decode<MeasurementRecord>(m);
    ASSERT_TRUE(read);
    const MeasurementRecord& r = *read.record;
    EXPECT_EQ(r.timeOfWeek, m.timeOfWeek);
    EXPECT_EQ(r.channelCount, m.blocks.size());
    EXPECT_EQ(r.clockEntryCount, m.clocks.size());
    EXPECT_EQ(r.valueA, m.valueA);
    EXPECT_EQ(r.clockOffset, m.clockOffset);
    EXPECT_EQ(r.valueB, m.valueB);
    EXPECT_EQ(r.valueC, m.valueC);
    EXPECT_EQ(r.measurementTime, m.measurementTime);
    EXPECT_EQ(r.wordD, m.wordD);
    EXPECT_EQ(r.gpsWeek, m.week);
    EXPECT_EQ(r.wordE, m.wordE);
    EXPECT_EQ(r.timeStatus, m.status[0]);
    EXPECT_EQ(r.statusM1, m.status[1]);
    EXPECT_EQ(r.statusM2, m.status[2]);
    EXPECT_EQ(r.statusM3, m.status[3]);
    for (size_t i = 0; i < m.clocks.size(); ++i) {
        EXPECT_EQ(r.clockEntries[i].term, m.clocks[i].term) << i;
        EXPECT_EQ(r.clockEntries[i].second, m.clocks[i].second) << i;
        EXPECT_EQ(r.clockEntries[i].state, m.clocks[i].state) << i;
    }
    EXPECT_EQ(r.referenceClockSystem, m.referenceClock);
    for (const devices::ChannelBlock& b : m.blocks) {
        SCOPED_TRACE(int(b.channel));
        // Channels are indexed by channel number, which equals the block's position here.
        const ChannelBlock& rb = r.channels[b.channel];
        EXPECT_EQ(rb.satelliteNumber, b.satellite);
        EXPECT_EQ(rb.system, b.system);
        EXPECT_EQ(rb.slotCount, b.slotCount);
        EXPECT_EQ(rb.signalRecordCount, b.signals.size());
        // All 26 codes are checked, so a code missing from a map must read back as -1 in signalMap
        // and 0 in secondMap.
        for (uint8_t code = 0; code < 26; ++code) {
            int8_t slot = -1;
            uint8_t second = 0;
            // The last matching pair wins, and it is the only one, since no code repeats within a
            // block.
            for (const auto& [mapped, s] : b.signalMap)
                slot = mapped == code ? s : slot;
            for (const auto& [mapped, v] : b.secondMap)
                second = mapped == code ? v : second;
            EXPECT_EQ(rb.signalMap[code], slot) << int(code);
            EXPECT_EQ(rb.secondMap[code], second) << int(code);
        }
        for (const devices::SignalRecord& s : b.signals) {
            // The read records are looked up by slot, matching how the slots were assigned in
            // reverse.
            const SignalRecord& rs = rb.signals[s.slot];
            EXPECT_EQ(rs.signalType, s.signalType);
            EXPECT_EQ(rs.signalValue, s.signalValue);
            EXPECT_EQ(rs.offset1, s.offset1);
            EXPECT_EQ(rs.offset2, s.offset2);
            EXPECT_EQ(rs.trackingFlags, s.trackingFlags);
            EXPECT_EQ(rs.signalLevel, s.level);
            EXPECT_EQ(rs.counter, s.counter);
            EXPECT_EQ(rs.byte28, s.at28);
            EXPECT_EQ(rs.pageSendable, s.at29);
            EXPECT_EQ(rs.byte30, s.at30);
        }
        EXPECT_EQ(rb.baseValue2, b.base2);
        EXPECT_EQ(rb.baseValue1, b.base1);
        EXPECT_EQ(rb.rateValue, b.rate);
        EXPECT_EQ(rb.azimuth, b.azimuth);
        EXPECT_EQ(rb.elevation, b.elevation);
        EXPECT_EQ(rb.word, b.word);
        EXPECT_EQ(rb.frequencyChannel, b.frequencyChannel);
        EXPECT_EQ(rb.carriedByte1, b.carried1);
        EXPECT_EQ(rb.carriedByte2, b.carried2);
        EXPECT_EQ(rb.pageSystemBits, b.at191);
        EXPECT_EQ(rb.pageSends, b.at192);
        EXPECT_EQ(rb.byte193, b.at193);
    }
}

} // namespace
