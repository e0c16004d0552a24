// Per-port options: the set requests and their target ports, refusals, and "NMEAStreamOpt" written
// byte-exact, read back at the next start, and replaced by defaults when its size is wrong.
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/core/tests/LostWrite.h"
#include "Host/OLIXSvc/core/tests/WriteCountingFiles.h"
#include "NMEAHandlerFixture.h"
#include "support/OptionFiles.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace {

using namespace nmeatest;
using olixtest::Bytes;

// The options file the handler reads when it is made and saves to; the tests here check its bytes
// on disk against the expected records.
constexpr const char* kOptionsPath = "\\Windows\\OLIXData\\RxState\\NMEAStreamOpt";

// One port's default record: interval 1000, mask 0xBF, whole-second mask 0x42C, options 0, then
// the format bytes 2 6 2 6 0 1 2 6 1.
const Bytes kDefaultRecord = {0xE8, 0x03, 0, 0, 0xBF, 0, 0, 0, 0x2C, 0x04, 0, 0, 0, 2, 6, 2, 6, 0, 1, 2, 6, 1};

// The whole file as stored, framing included, so it is compared against Record(...) and never
// against a bare payload.
Bytes FileBytes()
{
    return olixtest::ReadDataFile(kOptionsPath);
}

// Wraps a payload in the same framing the handler writes, so an expected payload can be compared
// with FileBytes byte for byte and written files are accepted at the next start.
Bytes Record(const Bytes& data)
{
    return olixtest::BinaryRecordBytes(data);
}

// Repeats the 22-byte default record once per port, so port p's record starts at p * 22;
// Defaults(8) gives the 176 bytes the handler writes with eight ports.
Bytes Defaults(uint32_t ports)
{
    Bytes data;
    for (uint32_t i = 0; i < ports; ++i)
        data.insert(data.end(), kDefaultRecord.begin(), kDefaultRecord.end());
    return data;
}

class NMEAOptionsTest : public NMEAHandlerTest {
protected:
    void WriteFile(const Bytes& bytes)
    {
        // The folder is made first because std::ofstream creates no missing directories and would
        // write nothing.
        ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState"));
        std::ofstream(*plat::MapPath(kOptionsPath), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

TEST_F(NMEAOptionsTest, MissingFileGivesDefaultsAndIsWritten)
{
    // Marks port 6 with configuration flag 0x200; its defaults carry sentence mask 0x99 in place
    // of 0xBF.
    m_comm.SetFlag200(6);
    MakeHandler();
    EXPECT_EQ(m_handler->GetPortOptions(0)->m_SentenceMask, 0xBFu);
    EXPECT_EQ(m_handler->GetPortOptions(6)->m_SentenceMask, 0x99u);
    // With eight ports, index 8 is past the count and yields null instead of a record.
    EXPECT_EQ(m_handler->GetPortOptions(8), nullptr);
    SettleFiles();
    Bytes expected = Defaults(8);
    // Offset 4 of a record is the low byte of its little-endian sentence mask, so 6 * 22 + 4 turns
    // port 6's 0xBF into 0x99 and leaves the three upper bytes 0.
    expected[6 * 22 + 4] = 0x99;
    EXPECT_EQ(FileBytes(), Record(expected));
}

TEST_F(NMEAOptionsTest, ChangedOptionsSurviveARestart)
{
    MakeHandler();
    // Port byte 255 names the requesting port, 3; interval 5 becomes 5000 ms (0x1388, stored as
    // 0x88 0x13); the mask arrives big-endian as 0x00000421 and is stored little-endian as 0x21
    // 0x04.
    auto request = Request(0x7AC0, {255, 5, 0x00, 0x00, 0x04, 0x21}, 3);
    EXPECT_EQ(m_handler->HandleZEMPPacket(request.get(), m_state.get()), 1u);
    EXPECT_TRUE(request->IsHandled());
    // The last three bytes, 0x52 3 2, land in port 3's last three format bytes (offsets 19 to 21),
    // which load back as m_RMCFlags 0x52 and m_RMCSpeedDecimals 2.
    auto format = Request(0x7AC6, {3, 4, 0x52, 3, 2}, 3);
    EXPECT_EQ(m_handler->HandleZEMPPacket(format.get(), m_state.get()), 1u);
    // The second byte, 0x05, becomes port 3's options byte at offset 12; 0x05 is 2 << 1 with bit 0
    // set, and Version() reads it back as 2.
    auto option = Request(0x7A07, {3, 0x05, 0, 0}, 3);
    EXPECT_EQ(m_handler->HandleZEMPPacket(option.get(), m_state.get()), 1u);
    SettleFiles();

    Bytes expected = Defaults(8);
    // Only the interval, the mask, the options byte and the last three format bytes differ from
    // the default record; the whole-second mask 0x42C is untouched.
    const Bytes port3 = {0x88, 0x13, 0, 0, 0x21, 0x04, 0, 0, 0x2C, 0x04, 0, 0, 0x05, 2, 6, 2, 6, 0, 1, 0x52, 3, 2};
    std::copy(port3.begin(), port3.end(), expected.begin() + 3 * 22);
    EXPECT_EQ(FileBytes(), Record(expected));

    // A second handler stands for a restart: every value below comes from the file written above.
    MakeHandler();
    const NMEAPortOptions& loaded = *m_handler->GetPortOptions(3);
    EXPECT_EQ(loaded.m_IntervalMs, 5000u);
    EXPECT_EQ(loaded.m_SentenceMask, 0x421u);
    EXPECT_EQ(loaded.m_Options, 0x05);
    EXPECT_EQ(loaded.Version(), 2u);
    EXPECT_EQ(loaded.m_RMCFlags, 0x52);
    EXPECT_EQ(loaded.m_RMCSpeedDecimals, 2);
}

struct FileCase {
    const char* name;
    Bytes file;
};

class NMEAOptionsFileTest : public NMEAOptionsTest, public testing::WithParamInterface<FileCase> {};

// Every case must be refused as a whole: both the loaded options and the rewritten file equal the
// eight default records.
TEST_P(NMEAOptionsFileTest, WrongSizeOrDamagedFileIsReplacedByDefaults)
{
    WriteFile(GetParam().file);
    MakeHandler();
    EXPECT_EQ(m_handler->GetPortOptions(0)->m_IntervalMs, 1000u);
    EXPECT_EQ(m_handler->GetPortOptions(7)->m_SentenceMask, 0xBFu);
    SettleFiles();
    EXPECT_EQ(FileBytes(), Record(Defaults(8)));
}

// A payload of size bytes, all 0x11, in valid framing: 175 is one byte short of 8 * 22, and 198 is
// 9 * 22, one port more than the eight.
Bytes Changed(size_t size)
{
    Bytes data(size, 0x11);
    return Record(data);
}

// Keeps the accepted size of 176 and flips bit 0 of the framed record's last byte, so only that
// bit keeps the file from being taken.
Bytes BadSum()
{
    Bytes record = Changed(176);
    record.back() ^= 1;
    return record;
}

// Parameter names come from the index because gtest accepts only letters, digits and underscores
// there, and the case names hold spaces.
INSTANTIATE_TEST_SUITE_P(Cases, NMEAOptionsFileTest,
    testing::Values(FileCase{"one byte short", Changed(175)}, FileCase{"one port too many", Changed(198)},
        FileCase{"damaged sum", BadSum()}, FileCase{"cut record", Bytes{55, 0, 176, 0, 1, 2, 3}},
        FileCase{"empty", Bytes{}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A kill during a save leaves the old options or the new ones, never a cut file: a save writes a
// whole new file and renames it over the old one.
TEST_F(NMEAOptionsTest, ASaveReplacesTheFileWhole)
{
    MakeHandler();
    SettleFiles();
    const Bytes before = FileBytes();
    // Made after the defaults are on disk, so the second name holds the bytes saved before the
    // change below.
    olixtest::LinkSecondName(kOptionsPath);
    // The handler is made again so that the save below runs against the file that now has a second
    // name.
    MakeHandler();
    auto request = Request(0x7AC0, {255, 5, 0x00, 0x00, 0x04, 0x21}, 3);
    EXPECT_EQ(m_handler->HandleZEMPPacket(request.get(), m_state.get()), 1u);
    SettleFiles();
    EXPECT_NE(FileBytes(), before);
    // This holds only when the save left the file under the second name untouched, that is, when
    // the change went into a new file.
    EXPECT_EQ(olixtest::SecondNameBytes(kOptionsPath), before) << "the old file was written over in place";
}

// A client repeating a set form has the file written once, also after a restart.
TEST_F(NMEAOptionsTest, ARepeatedSetFormWritesNothing)
{
    // Two passes: the first starts with no file, and the second starts with the file the first
    // pass left, which already holds the same set form.
    for (const bool fileKept : {false, true}) {
        auto counting = std::make_unique<WriteCountingFiles>();
        WriteCountingFiles& files = *counting;
        // Ownership moves to the fixture before MakeHandler so the handler saves through the
        // counting object; the reference taken beforehand keeps the count readable.
        m_optionFiles = std::move(counting);
        MakeHandler();
        EXPECT_EQ(files.writes, fileKept ? 0 : 1) << "the defaults are written when no file was kept";
        for (int i = 0; i < 100; ++i) {
            auto request = Request(0x7AC0, {255, 5, 0x00, 0x00, 0x04, 0x21}, 3);
            EXPECT_EQ(m_handler->HandleZEMPPacket(request.get(), m_state.get()), 1u);
        }
        // First pass: one write for the defaults and one for the change, and the 99 repeats add
        // none; second pass: the loaded file already holds the form, so there are no writes.
        EXPECT_EQ(files.writes, fileKept ? 0 : 2);
        // Each pass ends with its writes on disk, so the second pass finds the file.
        SettleFiles();
    }
}

// A set form whose save did not leave the file holding it is saved again when the client sends it
// again, or at the stop when its write failed, so the next start has the client's sentences, not the
// defaults.
class NMEAResaveTest : public NMEAOptionsTest {
protected:
    // From port 0 to port 254, which stands for port 1: 5 s, sentences 0x421.
    void SetPort1()
    {
        // Source port 0 with port byte 254 targets port 1, the only case where 254 does not mean
        // port 0.
        auto request = Request(0x7AC0, {254, 5, 0x00, 0x00, 0x04, 0x21}, 0);
        EXPECT_EQ(m_handler->HandleZEMPPacket(request.get(), m_state.get()), 1u);
        EXPECT_TRUE(request->IsHandled());
    }
    void ExpectPort1Kept()
    {
        SettleFiles();
        Bytes expected = Defaults(8);
        // Port 1's record after the change: interval 5000 ms and mask 0x421; the options byte and
        // the format bytes stay at their defaults.
        const Bytes port1 = {0x88, 0x13, 0, 0, 0x21, 0x04, 0, 0, 0x2C, 0x04, 0, 0, 0, 2, 6, 2, 6, 0, 1, 2, 6, 1};
        std::copy(port1.begin(), port1.end(), expected.begin() + 22);
        EXPECT_EQ(FileBytes(), Record(expected));

        // A new handler must load port 1's change from the file, not fall back to the defaults.
        MakeHandler();
        EXPECT_EQ(m_handler->GetPortOptions(1)->m_SentenceMask, 0x421u);
        EXPECT_EQ(m_handler->GetPortOptions(1)->m_IntervalMs, 5000u);
    }
};

class NMEALostWriteTest : public NMEAResaveTest, public testing::WithParamInterface<LostWrite> {};

TEST_P(NMEALostWriteTest, TheSameSetFormAgainWritesTheFile)
{
    MakeHandler();
    // The defaults have to be on disk first, so the only write that goes missing is the one for
    // the port 1 change.
    ASSERT_TRUE(WriterCaughtUp(*m_optionFiles)) << "the defaults are on disk";
    LoseWrite(GetParam(), *m_optionFiles, kOptionsPath, [&] { SetPort1(); });
    // The same request again must write the file, because the lost write left the file without it.
    SetPort1();
    ExpectPort1Kept();
}

class NMEAFailedWriteTest : public NMEAResaveTest, public testing::WithParamInterface<FailedWrite> {};

TEST_P(NMEAFailedWriteTest, TheStopWritesASetFormWhoseWriteFailed)
{
    MakeHandler();
    ASSERT_TRUE(WriterCaughtUp(*m_optionFiles)) << "the defaults are on disk";
    FailWrite(GetParam(), *m_optionFiles, kOptionsPath, [&] { SetPort1(); });
    // Stands for the stop: the set form whose write failed is written here, with no request from
    // the client.
    m_handler->SaveLostOptions();
    ExpectPort1Kept();
}

INSTANTIATE_TEST_SUITE_P(Ways, NMEAFailedWriteTest, testing::ValuesIn(kFailedWrites), FailedName);

INSTANTIATE_TEST_SUITE_P(Ways, NMEALostWriteTest, testing::ValuesIn(kAllLostWrites), NameOf);

TEST_F(NMEAOptionsTest, A176ByteFileIsTaken)
{
    // Eight records of 0x11 bytes have the right size and framing, so they are taken as they
    // stand.
    WriteFile(Changed(176));
    MakeHandler();
    // All four interval bytes are 0x11; the last byte of port 7's record loads as
    // m_RMCSpeedDecimals, the offset the 0x7AC6 set form writes to.
    EXPECT_EQ(m_handler->GetPortOptions(7)->m_IntervalMs, 0x11111111u);
    EXPECT_EQ(m_handler->GetPortOptions(7)->m_RMCSpeedDecimals, 0x11);
}

struct TargetCase {
    uint32_t source;
    uint8_t portByte;
    int target; // -1: nobody
};

class NMEARequestTargetTest : public NMEAHandlerTest, public testing::WithParamInterface<TargetCase> {};

TEST_P(NMEARequestTargetTest, PortByteNamesThePort)
{
    const TargetCase& c = GetParam();
    // Port 6 takes no change here, so the cases that target it expect a refusal.
    m_comm.SetFlag200(6);
    MakeHandler();
    // Interval 0 and mask 0x00000001 differ from every default, so the one changed port stands out
    // in the loop below.
    auto request = Request(0x7AC0, {c.portByte, 0, 0, 0, 0, 0x01}, c.source);
    EXPECT_EQ(m_handler->HandleZEMPPacket(request.get(), m_state.get()), c.target >= 0 ? 1u : 0u);
    EXPECT_EQ(request->IsHandled(), c.target >= 0);
    for (uint32_t port = 0; port < 8; ++port) {
        const NMEAPortOptions& options = *m_handler->GetPortOptions(port);
        const bool changed = static_cast<int>(port) == c.target;
        // The changed port shows mask 0x01; port 6 keeps its 0x99 default and every other port
        // keeps 0xBF.
        EXPECT_EQ(options.m_SentenceMask, changed ? 0x01u : port == 6 ? 0x99u : 0xBFu) << port;
        EXPECT_EQ(options.m_IntervalMs, changed ? 0u : 1000u) << port;
    }
}

// 255 names the requesting port, 254 port 1 from port 0 and port 0 from any other, other numbers
// that port; a port past the count or with configuration flag 0x200 (port 6) takes no change.
INSTANTIATE_TEST_SUITE_P(Cases, NMEARequestTargetTest,
    testing::Values(TargetCase{5, 255, 5}, TargetCase{4, 4, 4}, TargetCase{0, 0, 0}, TargetCase{0, 254, 1},
        TargetCase{3, 254, 0}, TargetCase{1, 254, 0}, TargetCase{2, 4, 4}, TargetCase{0, 7, 7}, TargetCase{0, 8, -1},
        TargetCase{0, 253, -1}, TargetCase{0, 6, -1}, TargetCase{6, 255, -1}));

TEST_F(NMEAOptionsTest, AProtectedPortIsRefusedLoggedOnceAndNothingSaved)
{
    LogCapture log;
    // Port 2 is flagged, so the three requests from port 3 that name port 2 are refused; its
    // default mask becomes 0x99.
    m_comm.SetFlag200(2);
    MakeHandler();
    const Bytes silence = {2, 0, 0, 0, 0, 0x00};
    // Three identical 0x7AC0 refusals, then one each of 0x7A07 and 0x7AC6, so only 0x7AC0 has
    // repeats to summarize.
    for (const auto& [id, payload] : {std::pair<uint32_t, Bytes>{0x7AC0, silence}, {0x7AC0, silence}, {0x7AC0, silence},
             {0x7A07, {2, 0x05, 0, 0}}, {0x7AC6, {2, 4, 0x52, 3, 2}}}) {
        auto request = Request(id, payload, 3);
        EXPECT_EQ(m_handler->HandleZEMPPacket(request.get(), m_state.get()), 0u) << std::hex << id;
        EXPECT_FALSE(request->IsHandled());
    }
    // Each request id is logged once, at its first refusal; the repeats are counted, not logged.
    EXPECT_EQ(log.Count("ZEMP 0x7AC0: settings of port 2 refused to port 3"), 1u);
    EXPECT_EQ(log.Count("ZEMP 0x7A07: settings of port 2 refused to port 3"), 1u);
    EXPECT_EQ(log.Count("ZEMP 0x7AC6: settings of port 2 refused to port 3"), 1u);
    // Writes the repeat counts: 0x7AC0 was refused twice after its first line, and 0x7AC6 had no
    // repeat, so it gets no summary line.
    m_handler->FlushRefusals();
    EXPECT_EQ(log.Count("ZEMP 0x7AC0: settings of port 2 refused to port 3 (2 more times)"), 1u);
    EXPECT_EQ(log.CountContaining("0x7AC6: settings of port 2 refused to port 3 ("), 0u);

    // Nothing changed, and after a restart nothing was saved.
    SettleFiles();
    Bytes defaults = Defaults(8);
    // Only the flag's 0x99 mask differs from the defaults, so the file shows that none of the
    // refused forms was saved.
    defaults[2 * 22 + 4] = 0x99;
    EXPECT_EQ(FileBytes(), Record(defaults));
    MakeHandler();
    const NMEAPortOptions& port2 = *m_handler->GetPortOptions(2);
    EXPECT_EQ(port2.m_SentenceMask, 0x99u);
    EXPECT_EQ(port2.m_Options, 0);
    // 2 is the default format byte at offset 19, untouched by the refused 0x7AC6 form.
    EXPECT_EQ(port2.m_RMCFlags, 2);
}

// The mask is taken as sent; a bit that selects no sentence makes none.
TEST_F(NMEAHandlerTest, AMaskIsTakenAsSentAndUnknownBitsMakeNoSentence)
{
    MakeHandler();
    // Both masks are stored unchanged; the second has bit 0 set and bits 1 to 7 and bit 10 clear.
    for (const uint32_t mask : {0xFFFFFFFFu, 0xFFFFFB01u}) {
        // Port byte 255, interval 0, then the mask in big-endian order.
        const Bytes payload = {255, 0, uint8_t(mask >> 24), uint8_t(mask >> 16), uint8_t(mask >> 8), uint8_t(mask)};
        auto request = Request(0x7AC0, payload, 0);
        EXPECT_EQ(m_handler->HandleZEMPPacket(request.get(), m_state.get()), 1u) << std::hex << mask;
        EXPECT_EQ(m_handler->GetPortOptions(0)->m_SentenceMask, mask);
    }
    // Every known bit but GGA's is clear.
    Epoch(1000.5);
    // Only GGA comes out, so the unknown upper bits add no sentence.
    EXPECT_EQ(Received(0), std::vector<std::string>{"GGA"});
}

TEST_F(NMEAHandlerTest, RequestsThatAreRefusedOrNotSetForms)
{
    MakeHandler();
    // A copy, because the pointer's record may change if a request is taken.
    const NMEAPortOptions before = *m_handler->GetPortOptions(0);
    struct Refused {
        uint32_t id;
        Bytes payload;
    };
    // Each payload is shorter than the set forms used above (6, 4 and 5 bytes), so none may change
    // port 0.
    const Refused cases[] = {
        {0x7AC0, {0}}, // the query form
        {0x7A07, {0}},
        {0x7AC6, {0, 4}},
    };
    for (const Refused& c : cases) {
        auto request = Request(c.id, c.payload, 0);
        // A refused request returns 0 and stays unhandled.
        EXPECT_EQ(m_handler->HandleZEMPPacket(request.get(), m_state.get()), 0u) << std::hex << c.id;
        EXPECT_FALSE(request->IsHandled());
    }
    const NMEAPortOptions& after = *m_handler->GetPortOptions(0);
    EXPECT_EQ(after.m_SentenceMask, before.m_SentenceMask);
    EXPECT_EQ(after.m_IntervalMs, before.m_IntervalMs);
    EXPECT_EQ(after.m_RMCFlags, before.m_RMCFlags);
}

} // namespace
