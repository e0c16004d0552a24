// The virtual module's answers to the service's commands. Command payloads are laid out here by hand
// from the command tables; answers are read with the module's own frame reader.
#include "Devices/ModuleFrameEncoder.h"
#include "Devices/ModuleResponder.h"
#include "Devices/VirtualModule.h"
#include "Devices/VirtualSerialLine.h"
#include "Platform/Intervals.h"
#include "Platform/SerialComm.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;
using Fault = devices::ModuleResponder::Fault;

// Little-endian pieces of a hand-made payload.
template <typename T>
void Append(Bytes& out, T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    // Appends sizeof(T) bytes in memory order; on a little-endian host Append<uint32_t>(c, 0x107)
    // adds 07 01 00 00.
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The answers to one command; each must be a whole, well-formed frame.
std::vector<devices::ModuleFrame> Answers(devices::ModuleResponder& module, uint8_t id, uint8_t subId, const Bytes& payload)
{
    std::vector<devices::ModuleFrame> answers;
    // Each command is encoded as one whole frame and fed in a single Take; every reply carries its
    // frame bytes and a delayMs.
    for (const auto& reply : module.Take(devices::EncodeModuleFrame(id, subId, payload))) {
        const auto frame = devices::ReadModuleFrame(reply.frame);
        // A reply that fails to read is reported here and left out, so the caller's size checks
        // fail on it as well.
        EXPECT_TRUE(frame) << "answer to " << int(id) << " is not a well-formed frame";
        if (frame)
            answers.push_back(*frame);
    }
    return answers;
}

TEST(ModuleResponder, AcknowledgesTheKeepAliveWithTheKnownFrame)
{
    devices::ModuleResponder module;
    // Given as raw bytes rather than through EncodeModuleFrame, so the exact wire form of both the
    // command and its acknowledgement is pinned.
    const Bytes keepAlive{0x80, 0xD7, 0x00, 0x00, 0x00, 0x2E, 0x06, 0x80, 0x01};
    const auto replies = module.Take(keepAlive);
    ASSERT_EQ(replies.size(), 1u);
    // Ack 17/0 of 215/0, status 1, reason 0: length 7, checksum 247.
    EXPECT_EQ(replies[0].frame,
        (Bytes{0x80, 0x11, 0x00, 0x0E, 0x00, 0xD7, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6E, 0x06, 0x80, 0x01}));
    // A delayMs of 0 means the reply is due at once.
    EXPECT_EQ(replies[0].delayMs, 0u);
}

TEST(ModuleResponder, AnswersEachRequestWithThePacketTheServiceAwaits)
{
    // Each case expects exactly one answer of the given id and sub-ID, with the given payload
    // length and starting bytes; an empty answerStart checks the length only, since std::equal
    // over an empty range holds.
    const struct Case {
        uint8_t id, subId;
        Bytes payload;
        uint8_t answerId, answerSubId;
        size_t answerLength;
        Bytes answerStart;
    } cases[] = {
        {201, 0, {}, 15, 0, 15, {}},
        {202, 0, {}, 7, 0, 27, {}},
        {203, 0, {}, 8, 0, 33, {}},
        {204, 1, {5, 2}, 5, 1, 72, {5, 2}},    // GLONASS almanac of satellite 5
        {204, 0, {12, 0}, 5, 0, 79, {12, 0}},  // GPS
        {205, 0, {}, 10, 0, 34, {}},
        {206, 2, {133, 1}, 6, 2, 98, {133, 1}}, // SBAS ephemeris
        {206, 3, {11, 3}, 6, 3, 229, {11, 3}},  // Galileo
        {207, 0, {}, 18, 0, 31, {7}},           // platform 7
        {208, 2, {0x44, 0x33, 0x22, 0x11}, 19, 2, 22, {0x44, 0x33, 0x22, 0x11}},
        {209, 0, {0x09, 0x02, 0x00, 0x00}, 22, 0, 50, {0x09, 0x02, 0x00, 0x00}},
        {117, 0, {1, 3, 0xFF, 0x00, 0x00, 0x00}, 17, 0, 7, {117, 0, 1, 0, 0, 0, 0}},
        {215, 0, {}, 17, 0, 7, {215, 0, 1, 0, 0, 0, 0}},
    };
    // A fresh responder per case keeps data stored by one case from changing another's answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.id));
        devices::ModuleResponder module;
        const auto answers = Answers(module, c.id, c.subId, c.payload);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].id, c.answerId);
        EXPECT_EQ(answers[0].subId, c.answerSubId);
        EXPECT_EQ(answers[0].payload.size(), c.answerLength);
        EXPECT_TRUE(std::equal(c.answerStart.begin(), c.answerStart.end(), answers[0].payload.begin()));
    }
}

TEST(ModuleResponder, CommandsThatAwaitNothingGetNoAnswer)
{
    const struct {
        uint8_t id;
        Bytes payload;
    } cases[] = {
        {109, {0, 0, 0, 0, 1, 0}},                                 // feature configuration
        {110, {0, 0, 0xCC, 0x43, 0, 0, 0x80, 0x3F, 1}},            // altitude aiding: 408 m, weight 1
        {114, {1}},                                                // start-up mode
        {115, {3, 17, 0, 0}},                                      // force track
        {116, {0, 2, 1, 0}},                                       // GPS mask of two satellites
        {118, {0x60, 0x09, 0x00, 0x00, 0x00, 0x00, 18, 0, 0xE8, 0x03, 0}}, // aiding without position
        {120, {3, 0, 0xD3, 0x00, 0x80}},                           // three correction bytes
        {127, {0, 0, 0, 0, 1, 0, 0, 0, 0xFF}},                     // antenna
        {210, {}},
        {211, {}},
        {212, {}},
        {216, {}},
        {220, {}},
    };
    // One responder serves every case here, so Commands() counts all thirteen reads together.
    devices::ModuleResponder module;
    for (const auto& c : cases)
        EXPECT_TRUE(Answers(module, c.id, 0, c.payload).empty()) << int(c.id);
    // Commands() records each command read, including those that get no answer.
    EXPECT_EQ(module.Commands().size(), std::size(cases)) << "every command was read";
    // The GPS mask sent with 116 is kept byte for byte under 26, sub-ID 0, and the antenna payload
    // of 127 under 38.
    EXPECT_EQ(module.Stored(26, 0), (Bytes{0, 2, 1, 0}));
    EXPECT_EQ(module.Stored(38), (Bytes{0, 0, 0, 0, 1, 0, 0, 0, 0xFF}));
}

TEST(ModuleResponder, StoresTheNavigationDataItIsSentAndGivesItBack)
{
    devices::ModuleResponder module;
    // A GLONASS almanac (72 bytes) of slot 5: satellite, system index 2, eight doubles, u16, 3 x u8, i8.
    Bytes almanac{5, 2};
    // The layout adds up to 72: 2 header bytes, 8 doubles of 8 bytes, one u16 and 4 single bytes.
    for (int i = 0; i < 8; ++i)
        Append(almanac, 1.5 * i);
    Append<uint16_t>(almanac, 0x8080);
    almanac.insert(almanac.end(), {1, 2, 3, 0xFE});
    ASSERT_EQ(almanac.size(), 72u);
    // Command 103 sub-ID 1 is echoed as packet 5 with the same sub-ID and payload, and kept under
    // packet 5, sub-ID 1, satellite 5.
    auto answers = Answers(module, 103, 1, almanac);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, 5);
    EXPECT_EQ(answers[0].subId, 1);
    EXPECT_EQ(answers[0].payload, almanac);
    EXPECT_EQ(module.Stored(5, 1, 5), almanac);

    // Request 204 names satellite 5 and system index 2 and gets back the stored almanac, not a
    // generated one.
    answers = Answers(module, 204, 1, {5, 2});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].payload, almanac) << "the stored almanac comes back on request";
    // The GPS entry (sub-ID 0) for the same satellite number stays empty.
    EXPECT_FALSE(module.Stored(5, 0, 5)) << "kept per system";

    // An SBAS ephemeris (98 bytes) sent with command 121, then asked for with 206.
    Bytes ephemeris{133, 1};
    // 2 + 11 doubles x 8 + u32 + u16 + 2 bytes = 98.
    for (int i = 0; i < 11; ++i)
        Append(ephemeris, -0.25 * i);
    // The comma operator chains the appends into one statement.
    Append<uint32_t>(ephemeris, 90), Append<uint16_t>(ephemeris, 94), ephemeris.insert(ephemeris.end(), {96, 97});
    ASSERT_EQ(ephemeris.size(), 98u);
    EXPECT_EQ(Answers(module, 121, 2, ephemeris).at(0).payload, ephemeris);
    EXPECT_EQ(Answers(module, 206, 2, {133, 1}).at(0).payload, ephemeris);

    // UTC (27 bytes), ionosphere (33) and almanac health (34) are echoed and reported back.
    Bytes utc(12, 0);
    // 12 zero bytes + float 4 + five int16 of 2 + one byte = 27, the length the UTC packet must
    // have.
    Append(utc, 405504.0f), Append<int16_t>(utc, 18), Append<int16_t>(utc, 2400), Append<int16_t>(utc, 2185);
    Append<int16_t>(utc, 7), Append<int16_t>(utc, 18), utc.push_back(0);
    const Bytes iono(33, 0x80);
    Bytes health(34, 0);
    health[3] = 0x3F;
    // Each tuple gives the setting command, the request that reads it back, the packet id the
    // request must return and the payload; the numbers are ints, so they are cast to uint8_t at
    // use.
    for (const auto& [command, request, packet, payload] :
        {std::tuple{101, 202, 7, utc}, std::tuple{102, 203, 8, iono}, std::tuple{104, 205, 10, health}}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Answers(module, uint8_t(command), 0, payload).at(0).payload, payload);
        // The request carries no payload and must report exactly what the setting command stored.
        const auto reported = Answers(module, uint8_t(request), 0, {});
        EXPECT_EQ(reported.at(0).id, packet);
        EXPECT_EQ(reported.at(0).payload, payload);
    }
}

// A full configuration (sub-ID 1) as the service sends it, with one setting-table cell.
Bytes FullConfiguration()
{
    Bytes c;
    Append<uint32_t>(c, 0x107);                       // reason
    for (uint8_t b = 60; b <= 90; ++b)                // bytes 60 to 90
        c.push_back(b);
    c.insert(c.end(), {93, 94, 95, 0x96, 1, 2, 10, 5}); // 93 to 95, word A, one cell: row 2, column 10, 5
    Append(c, -0.5);                                  // double setting
    c.push_back(0xB0);                                // word B
    for (int16_t s : {-2, 298, 598, 898})
        Append(c, s);
    // Offsets so far: 4 reason + 31 + 8 + double 8 + 1 + four int16 8 = 60, so age limit 0 sits at
    // byte 60 and age limit 7 at 62.
    Append<int16_t>(c, 60), Append<int16_t>(c, 30);   // age limits 0 and 7
    c.insert(c.end(), {92, 0x80, 0x81, 0x82, 36});    // 92, 317 to 319, 336
    // 0.17453292 radians is 10 degrees.
    Append(c, 0.17453292f);                           // elevation mask, 10 degrees
    for (float f : {1.5f, 30.0f, 12.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.5f})
        Append(c, f);
    c.push_back(45);                                  // 345
    // 60 + 4 age bytes + 5 + float 4 + 12 floats 48 + 1 = 122; EXPECT rather than ASSERT, because
    // ASSERT cannot return a value from a helper.
    EXPECT_EQ(c.size(), 119u + 3);
    return c;
}

TEST(ModuleResponder, KeepsTheConfigurationItIsGivenAndReportsItBack)
{
    devices::ModuleResponder module;
    const Bytes full = FullConfiguration();
    // A full configuration is echoed as packet 19 with the same sub-ID and payload.
    auto answers = Answers(module, 107, 1, full);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, 19);
    EXPECT_EQ(answers[0].subId, 1);
    EXPECT_EQ(answers[0].payload, full) << "the full echo is what was sent";
    const devices::ConfigPayload& kept = module.Configuration();
    EXPECT_EQ(kept.table[2][10], 5);
    EXPECT_EQ(kept.ageLimit7, 30);
    EXPECT_EQ(kept.signalMask, 30.0f);

    // A mini configuration: elevation 15.00 degrees, signal mask 35.00, PDOP 6.00, age limit 45.
    Bytes mini;
    // 4 + four 2-byte fields + 10 bytes = 22; the masks are in hundredths of a degree, so 1500 is
    // 15.00 degrees.
    Append<uint32_t>(mini, 0x2C01), Append<uint16_t>(mini, 1500), Append<uint16_t>(mini, 3500);
    Append<uint16_t>(mini, 600), Append<int16_t>(mini, 45);
    mini.insert(mini.end(), {7, 8, 9, 1, 2, 3, 4, 5, 6, 78});
    ASSERT_EQ(mini.size(), 22u);
    answers = Answers(module, 107, 2, mini);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].payload, mini) << "the mini echo is what was sent";
    // 15 degrees kept in radians: 15 / 57.2958 is about 0.2618.
    EXPECT_NEAR(kept.elevationMask, 15.0 / 57.29577951308232, 1e-6);
    EXPECT_EQ(kept.pdopMask, 6.0f);
    EXPECT_EQ(kept.ageLimit0, 45);
    EXPECT_EQ(kept.ageLimit7, 30) << "the mini form leaves what it does not carry";
    // The mini form leaves byte 345 holding the 45 from the full configuration.
    EXPECT_EQ(kept.byte345, 45);

    // Asked for the full form, the module reports the merged configuration with the request's reason.
    answers = Answers(module, 208, 1, {0x01, 0x00, 0x00, 0x00});
    ASSERT_EQ(answers.size(), 1u);
    // The expected merge starts from the full payload and overwrites only what the mini form and
    // the request changed.
    Bytes expected = full;
    const auto put = [&](size_t at, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), expected.begin() + at); };
    put(0, {0x01, 0, 0, 0});    // the request's reason
    put(4, {1, 2, 3, 4, 5, 6}); // bytes 60 to 65
    // Offset 4 holds byte 60, so byte 78 is at 4 + 18 = 22.
    expected[4 + 18] = 78;      // byte 78
    put(57 + 3, {45, 0});       // age limit 0
    // Offsets 64 to 66 held 92, 0x80 and 0x81, which the mini form replaces with 7, 8 and 9.
    put(61 + 3, {7, 8, 9});     // bytes 92, 317, 318
    Bytes masks;
    // The elevation goes back as a float in radians, computed as 1500 / (100 x 57.2958); the next
    // three floats keep 1.5 and take signal mask 35 and PDOP 6 from the mini form.
    Append(masks, static_cast<float>(1500 / (100.0 * 57.29577951308232)));
    Append(masks, 1.5f), Append(masks, 35.0f), Append(masks, 6.0f);
    put(66 + 3, masks);
    EXPECT_EQ(answers[0].payload, expected);
}

TEST(ModuleResponder, RefusesAConfigurationItCannotRead)
{
    devices::ModuleResponder module;
    // Sub-ID 3 has no form, 21 bytes is one short of a mini configuration, and 122 zero bytes, the
    // length FullConfiguration builds, are also refused.
    for (const auto& [subId, payload] : {std::pair<uint8_t, Bytes>{3, {}}, {2, Bytes(21, 0)}, {1, Bytes(122, 0)}}) {
        const auto answers = Answers(module, 107, subId, payload);
        ASSERT_EQ(answers.size(), 1u) << int(subId);
        EXPECT_EQ(answers[0].id, 17);
        // Compared with an acceptance ack (command, sub-ID, 1, 0, 0, 0, 0), a refusal carries
        // status 0 and reason 1.
        EXPECT_EQ(answers[0].payload, (Bytes{107, subId, 0, 1, 0, 0, 0}));
    }
    EXPECT_EQ(module.Configuration().reason, 0u) << "nothing was taken";
}

TEST(ModuleResponder, FaultsSwitchedPerCommand)
{
    // eSilent sends nothing, eRefuse answers with ack 17, eLate gives the normal packet 15 after
    // the delay passed to SetFault, eWrong sends packet 28, and eGarbled sends a frame that does
    // not read.
    const struct {
        Fault fault;
        bool answered;
        uint32_t delayMs;
        bool readable;
        uint8_t answerId;
    } cases[] = {
        {Fault::eNone, true, 0, true, 15},
        {Fault::eSilent, false, 0, false, 0},
        {Fault::eRefuse, true, 0, true, 17},
        {Fault::eLate, true, 750, true, 15},
        {Fault::eWrong, true, 0, true, 28},
        {Fault::eGarbled, true, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        devices::ModuleResponder module;
        module.SetFault(201, c.fault, 750);
        const auto replies = module.Take(devices::EncodeModuleFrame(201, 0, {}));
        ASSERT_EQ(replies.size(), c.answered ? 1u : 0u);
        if (!c.answered)
            continue;
        EXPECT_EQ(replies[0].delayMs, c.delayMs);
        const auto frame = devices::ReadModuleFrame(replies[0].frame);
        ASSERT_EQ(frame.has_value(), c.readable);
        if (!frame)
            continue;
        EXPECT_EQ(frame->id, c.answerId);
        if (c.fault == Fault::eRefuse) {
            EXPECT_EQ(frame->payload, (Bytes{201, 0, 0, 1, 0, 0, 0}));
        }
        // The fault is set for command 201 only, so 203 on the same responder still gets packet 8.
        EXPECT_EQ(Answers(module, 203, 0, {}).at(0).id, 8) << "another command answers as usual";
    }
}

TEST(ModuleResponder, ReadsCommandsSplitAcrossReadsAndSkipsBrokenOnes)
{
    devices::ModuleResponder module;
    // Three frames, the middle one broken, fed 4 bytes at a time, so frames straddle Take calls
    // and the responder must carry partial bytes from one call to the next.
    Bytes stream = devices::EncodeModuleFrame(201, 0, {});
    Bytes broken = devices::EncodeModuleFrame(215, 0, {});
    broken[5] ^= 0x02; // checksum no longer holds
    stream.insert(stream.end(), broken.begin(), broken.end());
    const Bytes last = devices::EncodeModuleFrame(208, 2, {0x80, 0, 0, 0});
    stream.insert(stream.end(), last.begin(), last.end());
    std::vector<uint8_t> ids;
    for (size_t at = 0; at < stream.size(); at += 4) {
        const size_t n = std::min<size_t>(4, stream.size() - at);
        for (const auto& reply : module.Take(std::span(stream).subspan(at, n)))
            ids.push_back(devices::ReadModuleFrame(reply.frame)->id);
    }
    // 201 gets packet 15 and 208 gets packet 19; the broken 215 gets no ack and is not counted
    // among the commands read.
    EXPECT_EQ(ids, (std::vector<uint8_t>{15, 19}));
    EXPECT_EQ(module.Commands(), (std::vector<uint8_t>{201, 208}));
}

TEST(ModuleResponder, AnswersAfterAnUnfinishedFrameLongerThanAnyFrame)
{
    devices::ModuleResponder module;
    // The noise starts with the same 0x80 as the encoded frames above and runs to 5000 bytes, more
    // than any frame, so the responder must drop it rather than wait for its end.
    Bytes noise{0x80, 0x05};
    noise.resize(5000, 0x11);
    EXPECT_TRUE(module.Take(noise).empty());
    EXPECT_EQ(module.Take(devices::EncodeModuleFrame(215, 0, {})).size(), 1u);
}

// The running module answers on its line: at once, and a late answer no earlier than its delay.
TEST(VirtualModule, AnswersCommandsOnTheLineWhileItRuns)
{
    olixtest::TempDataRoot root;
    // A 60-second epoch interval is three times the 20-second read deadline; ClearIntervals at the
    // end undoes it.
    plat::SetIntervalMs("VirtualModuleEpoch", 60000);
    auto line = devices::VirtualSerialLine::Create();
    line->RegisterAs("COM8:");
    auto port = plat::OpenDevice("COM8:");
    ASSERT_TRUE(port);
    plat::COMMTIMEOUTS immediate;
    // The same immediate-return read timeout as MAXDWORD.
    immediate.ReadIntervalTimeout = 0xFFFFFFFFu;
    ASSERT_TRUE(plat::SetCommTimeouts(port.get(), &immediate));
    // The module works on the line's far end while the test reads and writes its near end as
    // COM8:.
    devices::VirtualModule module(line->FarEnd(), devices::ModuleScenario{});
    module.SetCommandFault(201, Fault::eLate, 300);
    module.Start();

    Bytes commands = devices::EncodeModuleFrame(201, 0, {});
    const Bytes keepAlive = devices::EncodeModuleFrame(215, 0, {});
    commands.insert(commands.end(), keepAlive.begin(), keepAlive.end());
    const auto sent = std::chrono::steady_clock::now();
    // Both commands go out in one write, so the late answer to 201 must not hold back the
    // acknowledgement of 215.
    ASSERT_EQ(port->Write(commands.data(), static_cast<uint32_t>(commands.size())), int32_t(commands.size()));

    Bytes received;
    std::vector<std::pair<uint8_t, std::chrono::steady_clock::duration>> answers;
    const auto deadline = sent + std::chrono::seconds(20);
    while (answers.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        uint8_t buffer[256];
        const int32_t n = port->Read(buffer, sizeof buffer);
        if (n > 0)
            received.insert(received.end(), buffer, buffer + n);
        // SplitModuleFrames returns only whole frames and reports how many bytes they took; just
        // those bytes are erased, so a partly arrived frame waits for the next read.
        size_t consumed = 0;
        for (const auto& frame : devices::SplitModuleFrames(received, &consumed))
            answers.push_back({devices::ReadModuleFrame(frame)->id, std::chrono::steady_clock::now() - sent});
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(consumed));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    module.Stop();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].first, 17) << "the acknowledgement does not wait for the late answer";
    EXPECT_EQ(answers[1].first, 15);
    // The late answer arrives no earlier than the 300 ms set for 201, counted from the write.
    EXPECT_GE(answers[1].second, std::chrono::milliseconds(300));
    EXPECT_EQ(module.Responder().Commands(), (std::vector<uint8_t>{201, 215}));
    plat::ClearIntervals();
}

} // namespace
