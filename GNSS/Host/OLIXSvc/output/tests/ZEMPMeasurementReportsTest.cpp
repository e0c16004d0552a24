// The measurement reports, checked byte for byte or field by field with the independent decoder:
// the classic records, the newer header, pages and clock states, signal levels and tracking.
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "MeasurementEpochs.h"
#include "ZEMPReportDecoder.h"
#include "ZEMPReportsAlone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace zemptest;
using zempcheck::Bytes;
using zempcheck::DecodeFrame;
using zempcheck::FieldReader;

// Equals 1000 / 299792458, the milliseconds light takes to cover one metre; the expectations below
// negate 29979.2458 m times this, which is -0.1 ms.
constexpr double kMsPerMetre = 3.3356409519815205e-6;

// Every test gets its own generator, option set and empty epoch; tests change the epoch in place,
// and one replaces it with a fresh one.
class ZEMPMeasurementReportsTest : public testing::Test {
protected:
    // Options are reset first and then mode 1 is chosen, since the measurement generators return
    // no packet for modes 0 and 4.
    void SetUp() override
    {
        options->Reset();
        options->measurementMode = 1;
    }
    // The frame as sent, and its payload as the decoder reads it (the test fails when it does not).
    Bytes Take(OLIXPacketOut* packet, int classicIdBytes, bool classicSum, Bytes* frame = nullptr)
    {
        // EXPECT_NE records the failure but goes on, so the null check after it keeps the helper
        // from reading a missing packet.
        EXPECT_NE(packet, nullptr);
        if (!packet)
            return {};
        // The bytes are copied before the packet's reference is released on the next line; nothing
        // reads the packet after the release.
        const Bytes bytes(packet->GetData(), packet->GetData() + packet->GetLength());
        // Each packet handed to Take is released here, so callers never release it themselves.
        packet->References().Release();
        if (frame)
            *frame = bytes;
        std::string error;
        // The decoder is told how many id bytes the classic frame has and whether it carries a
        // sum; on failure it fills error, which the next check prints.
        const auto report = DecodeFrame(bytes, classicIdBytes, classicSum, &error);
        EXPECT_TRUE(report) << error;
        // A failed decode yields an empty payload, so the caller's comparisons fail against it.
        return report ? report->payload : Bytes{};
    }

    ZEMPReportsAlone reports;
    std::unique_ptr<ZEMPPortOptions> options = std::make_unique<ZEMPPortOptions>();
    // Starts as the empty epoch; tests add satellites with PutSatellite and change its fields in
    // place.
    std::unique_ptr<MeasurementRecord> epoch = EmptyEpoch();
};

// The whole frame is compared, not just the payload, so the framing bytes and the sum are pinned
// as well; only the classic framing is checked here.
TEST_F(ZEMPMeasurementReportsTest, ClassicRecordWithoutSatellitesByteExact)
{
    reports.SetNewerFraming(false);
    Bytes frame;
    Take(reports->GenMeasRecord_0x6F01(epoch.get(), *options), 2, true, &frame);
    EXPECT_EQ(frame, (Bytes{0x10, 0x6F, 0x01, 0x02, 0x00, 0x17, 0x41, 0xB4, 0x99, 0x70, 0xFA, 0x00, 0x00, 0x00, 0xBF,
                            0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A, 0x00, 0x08, 0x21, 0x03, 0x08, 0x4D, 0x10, 0x03}));
}

TEST_F(ZEMPMeasurementReportsTest, NoReportWithoutACompleteEpochOrAMode)
{
    struct Case {
        bool present;
        uint8_t status, mode;
    };
    // Each case breaks one condition: no epoch, a time status of 4 or 3 instead of 5, or a mode of
    // 0 or 4; status 5 with modes 1, 2 and 3 gives reports elsewhere in this file.
    const Case cases[] = {{false, 5, 1}, {true, 4, 1}, {true, 3, 3}, {true, 5, 0}, {true, 5, 4}};
    for (const Case& c : cases) {
        epoch->timeStatus = c.status;
        options->measurementMode = c.mode;
        const MeasurementRecord* m = c.present ? epoch.get() : nullptr;
        EXPECT_EQ(reports->GenMeasRecord_0x6F01(m, *options), nullptr);
        EXPECT_EQ(reports->GenMeasAux_0x6F10(m, *options), nullptr);
        EXPECT_EQ(reports->GenGNSSMeasHeader_0x6F20(m, 0, *options, 1, 1), nullptr);
        EXPECT_EQ(reports->GenGNSSMeasBlock_0x6F21(m, *options, 0, 0, 1, 0), nullptr);
        // The footer is checked only where the epoch is missing or its status is not 5; with
        // status 5 and a bad mode it still builds, as the lines after the loop show.
        if (!c.present || c.status != 5) {
            EXPECT_EQ(reports->GenGNSSMeasFooter_0x6F22(m), nullptr);
        }
    }
    epoch->timeStatus = 5;
    options->measurementMode = 0;
    Take(reports->GenGNSSMeasFooter_0x6F22(epoch.get()), 2, true); // the footer needs no mode
}

TEST_F(ZEMPMeasurementReportsTest, ClassicRecordsCarryTheChangeFlagsAcrossEpochs)
{
    reports.SetNewerFraming(false);
    // Entry 3: L1 C/A with phase lock (0x02) and flags 0x0C and 0x14 set, L2E tracked (0x01) lacking 0x04.
    PutSatellite(*epoch, 3, 12, 0, {{3, 0x02 | 0x0C | 0x10, 452, 100}, {6, 0x01 | 0x02, 300, 200}});
    // Entry 5: L1 C/A only. Entry 8: L1 C/A without the 0x02 flag is left out.
    PutSatellite(*epoch, 5, 25, 0, {{3, 0x02, 400, 7}});
    PutSatellite(*epoch, 8, 30, 0, {{3, 0x40, 400, 7}});

    struct Expect {
        uint8_t flagsA12, flagsA25, aux12;
    };
    // Rows hold the expected first flag byte for satellites 12 and 25 and the auxiliary flag byte
    // for 12; the 0x04 bit is set in flagsA12 and aux12 together, in the first epoch and again
    // once the L2E signal changes.
    const Expect epochs[] = {
        {0xC0 + 0x21 + 0x04 + 0x02 + 0x10 + 0x08, 0xC0 + 0x02, 0x25}, // first use: everything changed
        {0xC0 + 0x21 + 0x10 + 0x08, 0xC0, 0x21},                      // same locks
        {0xC0 + 0x21 + 0x04 + 0x10 + 0x08, 0xC0, 0x25},               // the L2E lock moved
    };
    for (size_t e = 0; e < std::size(epochs); ++e) {
        // Changing the counter of entry 3's second signal to 201 is what the third row treats as a
        // moved lock.
        if (e == 2)
            epoch->channels[3].signals[1].counter = 201;
        const Bytes payload = Take(reports->GenMeasRecord_0x6F01(epoch.get(), *options), 2, true);
        FieldReader r(payload);
        EXPECT_EQ(r.U8(), 2);
        // The length field counts the whole payload: 23 fixed bytes (1+2+8+8+1 before the
        // satellites, then the 2-byte sum and the closing byte) plus 27 per satellite
        // (1+1+1+1+2+1+8+8+4), so 77 for two.
        EXPECT_EQ(r.U16(), 27 * 2 + 23);
        EXPECT_EQ(r.F64(), 345600250.0);
        EXPECT_EQ(r.F64(), -(29979.2458 * kMsPerMetre));
        // Two satellites, entries 3 and 5, because entry 8 is left out.
        ASSERT_EQ(r.U8(), 2);
        for (int sat = 0; sat < 2; ++sat) {
            const ChannelBlock& entry = epoch->channels[sat == 0 ? 3 : 5];
            EXPECT_EQ(r.U8(), entry.satelliteNumber);
            EXPECT_EQ(r.U8(), sat == 0 ? epochs[e].flagsA12 : epochs[e].flagsA25) << "epoch " << e;
            EXPECT_EQ(r.U8(), sat == 0 ? 0x08 + 0x02 : 0x08) << "flags B";
            EXPECT_EQ(r.S8(), 28) << "elevation 28.6 degrees, truncated";
            EXPECT_EQ(r.S16(), -159) << "azimuth 200.5 degrees";
            EXPECT_EQ(r.U8(), sat == 0 ? 180 : 160) << "0.25 dB-Hz";
            EXPECT_EQ(r.F64(), 1.5f + 20000000.0) << "range of mode 1";
            EXPECT_EQ(r.F64(), 1000.5);
            // The product is taken in double and then narrowed to float, so the expectation has
            // the rounding of a 4-byte field.
            EXPECT_EQ(r.F32(), static_cast<float>(190.29367279836487f * 5.2550354685707275)) << "Doppler";
        }
        const uint16_t recordSum = r.U16();
        // The sum starts at 1 and adds every byte before the last three, which are the sum itself
        // and the closing byte; only its low 16 bits are compared.
        uint32_t sum = 1;
        for (size_t n = 0; n + 3 < payload.size(); ++n)
            sum += payload[n];
        EXPECT_EQ(recordSum, sum & 0xFFFF);
        EXPECT_EQ(r.U8(), 3);
        EXPECT_EQ(r.Left(), 0u);

        // The auxiliary record lists one satellite, number 12, the only entry with a second
        // signal.
        const Bytes aux = Take(reports->GenMeasAux_0x6F10(epoch.get(), *options), 2, true);
        FieldReader a(aux);
        EXPECT_EQ(a.F64(), 345600000.0);
        EXPECT_EQ(a.F64(), -(29979.2458 * kMsPerMetre));
        ASSERT_EQ(a.U8(), 1);
        EXPECT_EQ(a.U8(), 12);
        EXPECT_EQ(a.U8(), epochs[e].aux12) << "epoch " << e;
        EXPECT_EQ(a.U8(), 0x08 + 0x02);
        EXPECT_EQ(a.F32(), static_cast<float>(300 * 0.1));
        EXPECT_EQ(a.F64(), 2001.0);
        EXPECT_EQ(a.F32(), static_cast<float>(1.5f + 20000000.0));
        EXPECT_EQ(a.Left(), 0u);
    }
}

TEST_F(ZEMPMeasurementReportsTest, HeaderInBothFramings)
{
    // Clock 2 is made active with state 5, and with reference 0 it is not the reference, so the
    // header carries one byte more than when clock 2 is the reference.
    epoch->clockEntries[2].state = 5;
    epoch->referenceClockSystem = 0;
    const Bytes withWord{0x09, 0x29, 0x14, 0x99, 0x70, 0x00, 0x3D, 0xCC, 0xCC, 0xCD, 0x07, 0x02, 0x30, 0x34};
    // Both framings give the same payload here.
    for (bool newer : {true, false}) {
        reports.SetNewerFraming(newer);
        EXPECT_EQ(Take(reports->GenGNSSMeasHeader_0x6F20(epoch.get(), 0x1234, *options, 7, 2), 2, true), withWord);
    }
    // With clock 2 as reference, and 0 passed as the second argument instead of 0x1234, the
    // payload is one byte shorter and its new last byte is 0.
    epoch->referenceClockSystem = 2; // the only active clock is the reference
    Bytes plain(withWord.begin(), withWord.end() - 1);
    plain.back() = 0x00;
    EXPECT_EQ(Take(reports->GenGNSSMeasHeader_0x6F20(epoch.get(), 0, *options, 7, 2), 2, true), plain);
}

TEST_F(ZEMPMeasurementReportsTest, FooterListsTheActiveClocksButTheReference)
{
    // Clocks 0 to 4 get states 2, 7, 5, 2 and 0; at 1000 / 299792458 ms per metre the terms
    // 299792.458 m and -599584.916 m are 1 ms and -2 ms.
    const uint8_t states[] = {2, 7, 5, 2, 0};
    const double terms[] = {299792.458, 1.0, -599584.916, 0.0, 5.0};
    for (int k = 0; k < 5; ++k) {
        epoch->clockEntries[k].state = states[k];
        epoch->clockEntries[k].term = terms[k];
    }
    struct Case {
        int8_t reference;
        Bytes payload;
    };
    // The two cases keep the clock states and terms fixed and change only the reference, so any
    // difference between the payloads comes from it.
    const Case cases[] = {
        {1, {0x02, 0x03, 0x00, 0x02, 0x3F, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x05, 0xBF, 0xFF,
             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0, {0x00, 0x02, 0x03, 0x05, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x02, 0x00, 0x00,
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        epoch->referenceClockSystem = static_cast<uint8_t>(c.reference);
        EXPECT_EQ(Take(reports->GenGNSSMeasFooter_0x6F22(epoch.get()), 2, true), c.payload) << int(c.reference);
    }
    // Clock 4 has state 0; as reference it makes the first payload byte 255, where references 1
    // and 0 gave 2 and 0.
    epoch->referenceClockSystem = 4;
    EXPECT_EQ(Take(reports->GenGNSSMeasFooter_0x6F22(epoch.get()), 2, true)[0], 255);
}

TEST_F(ZEMPMeasurementReportsTest, PageOfAGlonassSatelliteFieldByField)
{
    // Mode 3 selects the range checked as 2.25f + 20000100.0 below, where mode 1 gave 1.5f +
    // 20000000.0.
    options->measurementMode = 3;
    ChannelBlock& entry = PutSatellite(*epoch, 4, 7, 2,
                                       {{11, 0x08 | 0x40 | (17u << 16), 455, 1000, 0}, {13, 0x10, 321, 2000, 1},
                                        {12, 0x00, 300, 3000, 1}});
    // Frequency channel -7 goes out as the byte 0xF9, its two's complement, and sets the carrier
    // used for the Doppler check.
    entry.frequencyChannel = -7;
    entry.pageSystemBits = 1;
    entry.signals[0].byte28 = 1;
    entry.signals[0].pageSendable = 1;
    // GLONASS L1 carriers sit at 1602 MHz plus 0.5625 MHz per frequency channel; channel -7 gives
    // 1602 MHz less 3.9375 MHz, and the wavelength is the speed of light over that.
    const double wavelength = 299792458.0 / (1602000000.0 - 3937500.0);
    // Counters seen in the first epoch, so later epochs can be checked for a rise of exactly one
    // without pinning the starting value.
    uint8_t first[3] = {};

    for (int e = 0; e < 3; ++e) {
        // In the third epoch only signal 1's counter moves, so only it should carry the change
        // flag 0x08 then; in the first epoch all three carry it.
        if (e == 2)
            entry.signals[1].counter = 2001;
        const Bytes payload = Take(reports->GenGNSSMeasBlock_0x6F21(epoch.get(), *options, 3, 0, 1, 2), 2, true);
        FieldReader r(payload);
        // The leading 16-bit field counts the payload after itself.
        EXPECT_EQ(r.U16(), payload.size() - 2);
        EXPECT_EQ(r.U8(), 3);
        EXPECT_EQ(r.U32(), 345600000u);
        ASSERT_EQ(r.U8(), 1);
        // For three signals that is 92, although the block read below is 89 bytes long.
        EXPECT_EQ(r.U8(), 27 * 3 + 11) << "the length byte counts 27 a signal";
        EXPECT_EQ(r.U8(), 7);
        EXPECT_EQ(r.U8(), 2 + 64);
        EXPECT_EQ(r.U8(), 0xF9) << "frequency channel -7";
        ASSERT_EQ(r.U8(), 3);
        EXPECT_EQ(r.U16(), 29) << "elevation rounded";
        EXPECT_EQ(r.S16(), -159);
        EXPECT_EQ(r.U8(), 0x02 + 0x10);
        // Ten satellite bytes have just been read (1+1+1+1+1+2+2+1), so this points back at the
        // block's length byte.
        const size_t blockStart = payload.size() - r.Left() - 10;
        for (int j = 0; j < 3; ++j) {
            const SignalRecord& s = entry.signals[j];
            const uint8_t bands[] = {0, 1, 0};
            const uint8_t types[] = {0, 0, 1};
            EXPECT_EQ(r.U8(), bands[j]);
            EXPECT_EQ(r.U8(), types[j]);
            EXPECT_EQ(r.S16(), s.signalLevel);
            EXPECT_EQ(r.F64(), 2.25f + 20000100.0) << "range of mode 3";
            EXPECT_EQ(r.F64(), s.signalValue);
            // Only the first signal gets a Doppler, its value divided by the channel -7
            // wavelength; the others send 0.
            const float doppler = j == 0 ? static_cast<float>(190.29367279836487f / wavelength) : 0.0f;
            EXPECT_EQ(r.F32(), doppler);
            const uint8_t counter = r.U8();
            const uint8_t flags = r.U8();
            const bool changed = e == 0 || (e == 2 && j == 1);
            EXPECT_EQ(bool(flags & 0x08), changed) << "epoch " << e << " signal " << j;
            // Record 0's flags rule the first signal; the others use their own outside GPS.
            const uint8_t F = j == 0 ? 0x20 : j == 1 ? 0x40 : 0x00;
            // Besides the change flag, each signal has 0x01 and 0x02, the first adds 0x04 and
            // 0x80, and F adds the bit for that signal.
            EXPECT_EQ(flags & ~0x08, 0x01 | 0x02 | (j == 0 ? 0x04 | 0x80 : 0) | F) << "signal " << j;
            if (j == 0) {
                // Only the first signal carries this extra byte, which is why the block runs one
                // byte past 26 per signal.
                EXPECT_EQ(r.U8(), 5 * 4 + 0x20) << "state 17, sendable";
            }
            if (e == 0)
                first[j] = counter;
            EXPECT_EQ(counter, static_cast<uint8_t>(first[j] + (e == 2 && j == 1))) << "epoch " << e;
        }
        // 10 satellite bytes, 26 per signal (1+1+2+8+8+4+1+1) and the first signal's extra byte
        // make 89.
        EXPECT_EQ(payload.size() - blockStart, 10u + 26 * 3 + 1);
        EXPECT_EQ(r.Left(), 0u);
    }
}

TEST_F(ZEMPMeasurementReportsTest, PageLengthByteAndSelectionOfSatellites)
{
    // Two carried signals with record 0 among them: length byte 65 for a 63-byte block.
    PutSatellite(*epoch, 0, 3, 0, {{3, 0x80, 400, 1}, {7, 0, 300, 2, 1}, {9, 0, 300, 3, 1}});
    epoch->channels[0].secondMap[7] = 6;
    Bytes payload = Take(reports->GenGNSSMeasBlock_0x6F21(epoch.get(), *options, 0, 0, 1, 0), 2, true);
    ASSERT_GT(payload.size(), 12u);
    // Eight bytes (2+1+4+1) come before the first block, so index 8 is its length byte; 65 is 27
    // per signal plus 11 for two signals, as 92 was for three.
    EXPECT_EQ(payload[8], 65);
    EXPECT_EQ(payload[11], 0) << "a GPS satellite carries its entry index";
    // 63 is 10 satellite bytes, 26 for each of the two signals, and one extra byte for the first.
    EXPECT_EQ(payload.size(), 8u + 63);

    // 14 GPS satellites the page may send, among others it may not; a page from the 11th.
    epoch = EmptyEpoch();
    // number counts the GPS entries, which are the odd i; from the 15th, entry 29, pageSends is
    // cleared, so 14 remain that the page may send.
    int number = 1;
    for (int i = 0; i < 30; ++i) {
        ChannelBlock& e = PutSatellite(*epoch, i, static_cast<uint8_t>(i + 1), i % 2 ? 0 : 3, {{3, 0x80, 400, 1}});
        if (i % 2 && number++ > 14)
            e.pageSends = 0;
    }
    epoch->channels[1].signals[0].pageSendable = 0; // not sent: the first GPS satellite is entry 3
    payload = Take(reports->GenGNSSMeasBlock_0x6F21(epoch.get(), *options, 1, 10, 14, 0), 2, true);
    FieldReader r(payload);
    r.Take(7);
    ASSERT_EQ(r.U8(), 4);
    // Qualifying GPS entries: 3, 5, ..., 27 (13 of them); from the 11th: entries 23, 25, 27.
    for (int expected : {23, 25, 27}) {
        // Each satellite carries one signal, so its length byte is 27 + 11 = 38.
        ASSERT_EQ(r.U8(), 27 + 11);
        // Satellite numbers are the entry index plus one, since PutSatellite was given i + 1.
        EXPECT_EQ(r.U8(), expected + 1);
        // Two block bytes have been read, and 8 + 27 = 35 skips the rest: 37 in all, being 10
        // satellite bytes, 26 for the signal and the extra byte.
        r.Take(8 + 27);
    }
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(ZEMPMeasurementReportsTest, ModeTwoSendsNoRangeAndSaysSo)
{
    // The capture holds the log written during this test so that the mode-2 message can be
    // counted.
    LogCapture log;
    options->measurementMode = 2;
    PutSatellite(*epoch, 0, 3, 0, {{3, 0x80, 400, 1}, {6, 0x02, 300, 2}});
    const Bytes payload = Take(reports->GenGNSSMeasBlock_0x6F21(epoch.get(), *options, 0, 0, 1, 0), 2, true);
    // The entry has two signals, and the message appears twice.
    EXPECT_EQ(log.Count("CZEMPOutputHandler::GenGNSSMeasBlock_0x6F21() - Invalid m_6F_Flag!"), 2u);
    FieldReader r(payload);
    // Skipping 8 page bytes, 10 satellite bytes and the first signal's band, type and level lands
    // on its range, which mode 2 sends as 0.
    r.Take(8 + 10 + 4);
    EXPECT_EQ(r.F64(), 0.0);
}

TEST_F(ZEMPMeasurementReportsTest, SignalLevelsAndTracking)
{
    PutSatellite(*epoch, 0, 5, 2, {{11, 0x40, 455, 1}, {13, 0x00, 321, 2}});
    PutSatellite(*epoch, 2, 9, 0, {{3, 0x01, 400, 1}});
    // An index past the entry's single record; the cases expect entry 2, satellite 9, to give
    // -40.0 with selector 0 and 0.0 with selector 1.
    epoch->channels[2].signalMap[2] = 127; // an index past the entry's records
    // Entry 7 has no signals at all, yet its map names record 3; both selectors give it 0.0.
    ChannelBlock& noFirst = PutSatellite(*epoch, 7, 11, 0, {});
    noFirst.signalMap[1] = 3;
    struct Case {
        bool newer;
        uint32_t selector;
        Bytes payload;
    };
    // Turns a float into its four bytes, most significant first, the order the expected payloads
    // use.
    auto f = [](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Bytes{uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Both classic cases list satellites 5, 9 and 11 after a leading 3; selector 1 changes
    // satellite 5 to -32.1 and satellite 9 to 0.0, and the newer framing adds one byte after each
    // satellite number.
    const Case cases[] = {
        {false, 0, cat({{3, 5}, f(45.5f), {9}, f(-40.0f), {11}, f(0.0f)})},
        {false, 1, cat({{3, 5}, f(-32.1f), {9}, f(0.0f), {11}, f(0.0f)})},
        {true, 0, cat({{3, 5, 2}, f(45.5f), {9, 0}, f(-40.0f), {11, 0}, f(0.0f)})},
    };
    for (const Case& c : cases) {
        reports.SetNewerFraming(c.newer);
        EXPECT_EQ(Take(reports->GenSignalLevels_0x47(c.selector, epoch.get()), 1, false), c.payload) << c.selector;
    }
    // Selector 2 gives no packet.
    EXPECT_EQ(reports->GenSignalLevels_0x47(2, epoch.get()), nullptr);

    reports.SetNewerFraming(false);
    const Bytes tracked = Take(reports->GenSatTracking_0x5C(0, epoch.get()), 1, false);
    // Entry 0, satellite 5, is reported tracked; entry 7, satellite 11, is not, and has 56 in its
    // second byte and a level of 0.0.
    EXPECT_EQ(tracked, cat({{5, 0, 1, 1}, f(45.5f), f(345600.0f), f(0.5f), f(3.5f), {0, 0, 0, 1}}));
    const Bytes untracked = Take(reports->GenSatTracking_0x5C(7, epoch.get()), 1, false);
    EXPECT_EQ(untracked, cat({{11, 56, 0, 1}, f(0.0f), f(345600.0f), f(0.5f), f(3.5f), {0, 0, 0, 1}}));
    reports.SetNewerFraming(true);
    EXPECT_EQ(Take(reports->GenSatTracking_0x5C(2, epoch.get()), 1, false)[3], 2) << "tracked by flag 0x01";
    EXPECT_EQ(reports->GenSatTracking_0x5C(44, epoch.get()), nullptr);
}

TEST_F(ZEMPMeasurementReportsTest, OutputSettings)
{
    options->measurementMode = 3;
    options->measurementInterval = 300500;
    reports.SetNewerFraming(false);
    EXPECT_EQ(Take(reports->GenMeasOutputMode_0x6E01(*options), 2, false), (Bytes{3, 300 & 0xFF}));
    // 0x000495D4 is 300500, so the interval report carries the setting whole, big-endian after the
    // mode byte, while the mode report's second byte is 300 & 0xFF, which is 44.
    EXPECT_EQ(Take(reports->GenMeasOutputInterval_0x6E05(*options), 2, false), (Bytes{3, 0x00, 0x04, 0x95, 0xD4}));
}

} // namespace
