// The ".dat" logger on a real file writer and receiver state: the records each packet yields under
// the switches, the start-of-file sequence and its retry, file names that never replace a file, and
// the folders and names it refuses. Files are read back by walking the record frames.
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/core/tests/HeldFile.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"
#include "Host/OLIXSvc/receiver/tests/ReceiverStateFixture.h"
#include "Host/OLIXSvc/recording/DatFilePlace.h"
#include "Host/OLIXSvc/recording/DatLogger.h"
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using receivertest::ReceiverStateTest;
using TypeList = std::vector<std::pair<int, int>>; // type, subtype (0 for the long types)

// Walks the frames of a ".dat" file: each record's type and subtype; a frame that does not fit
// ends the list with {-1, -1}.
TypeList RecordTypes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    TypeList types;
    for (size_t at = 0; at < bytes.size();) {
        if (bytes.size() - at < 4 || bytes[at] != 't') {
            types.emplace_back(-1, -1);
            break;
        }
        const uint8_t type = bytes[at + 3];
        const bool isLong = type == 12 || type == 17 || type == 27 || type == 29 || type == 102;
        const size_t length = isLong ? bytes[at + 1] | bytes[at + 2] << 8 : bytes[at + 1];
        if (length < 4 || length > bytes.size() - at) {
            types.emplace_back(-1, -1);
            break;
        }
        types.emplace_back(type, isLong ? 0 : bytes[at + 2]);
        at += length;
    }
    return types;
}

class DatLoggerTest : public ReceiverStateTest {
protected:
    void SetUp() override
    {
        ReceiverStateTest::SetUp();
        m_logger = static_cast<CDatLogger*>(m_files->CreateFile(eFileDat));
        ASSERT_NE(m_logger, nullptr);
    }

    void TearDown() override
    {
        ReceiverStateTest::TearDown();
        CConfigManager::DeleteInstance();
    }

    void Settings(const std::string& lines)
    {
        const auto folder = m_root.Path() / "Windows" / "OLIXData";
        fs::create_directories(folder);
        std::ofstream(folder / "Config.txt", std::ios::binary) << lines;
    }

    fs::path RecordingFolder() const { return m_root.Path() / "Windows" / "OLIXData" / "Dat"; }
    fs::path FileOf(const CLogFile& logger) const { return RecordingFolder() / logger.FileName(); }

    // Stores what the start-of-file sequence needs, with one GPS and one GLONASS ephemeris and the
    // UTC and ionosphere parameters.
    void StoreHeaderPackets()
    {
        Feed<PlatformRecord>(18, 0, [](PlatformRecord& r) { r.engineVersion = 7; });
        Feed<ConfigRecord>(19, 1);
        Feed<NavRecord>(6, 0, [](NavRecord& r) { r.satelliteNumber = 5; });
        Feed<NavRecord>(6, 1, [](NavRecord& r) { r.satelliteNumber = 3; r.systemIndex = 2; });
        Feed<UTCRecord>(7, 0);
        Feed<IonoRecord>(8, 0);
    }

    // A module packet through the state store and then the logger, as the state manager does.
    template <class Record>
    void Hand(uint32_t id, uint32_t subId, const std::function<void(Record&)>& fill = {})
    {
        COLIXPacketBase* packet = Receive(receivertest::EncodeFrame<Record>(id, subId, fill));
        ASSERT_NE(packet, nullptr);
        m_state->StorePacket(*packet);
        (void)m_logger->HandlePacket(packet, m_state.get());
        packet->Release();
    }

    // One epoch: a measurement with one usable GPS satellite, then a valid selected fix.
    void HandEpoch()
    {
        m_state->SetCurrentFix(*m_fix);
        Hand<MeasurementRecord>(4, 1, [](MeasurementRecord& m) {
            m.timeStatus = 3;
            m.channelCount = 1;
            ChannelBlock& b = m.channels[0];
            b.carried = true;
            std::fill(std::begin(b.signalMap), std::end(b.signalMap), int8_t(-1));
            b.satelliteNumber = 9;
            b.slotCount = 1;
            b.signalRecordCount = 1;
            b.signalEntrySlots[0] = 0;
            b.signalMap[1] = 0;
            b.signalMap[3] = 0;
            b.signals[0].signalType = 3;
            b.signals[0].pageSendable = 1;
            b.pageSends = 1;
        });
        m_fix->Fix().valid = 1;
        (void)m_logger->HandlePacket(m_fix.get(), m_state.get());
    }

    // Lets the file writer finish (the loggers are deleted with it) and reads the file back.
    TypeList Finish(const fs::path& file)
    {
        m_files->CloseAll();
        m_logger = nullptr;
        return RecordTypes(file);
    }

    std::unique_ptr<CPositionFixPacket> m_fix = std::make_unique<CPositionFixPacket>();
    CDatLogger* m_logger = nullptr;
};

const TypeList kHeader = {{5, 2}, {5, 1}, {21, 0}, {28, 0}, {15, 0}};

TypeList Concat(TypeList a, const TypeList& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(DatLoggerTest, DefaultSwitchesWriteTheHeaderThenMeasurementsFixesAndSettings)
{
    StoreHeaderPackets();
    ASSERT_TRUE(m_logger->OpenRecording(datfiles::kRecordingFolder, nullptr));
    const fs::path file = FileOf(*m_logger);
    HandEpoch();
    Hand<ConfigRecord>(19, 1);
    Hand<NavRecord>(6, 2, [](NavRecord& r) { r.satelliteNumber = 120; r.systemIndex = 1; }); // SBAS: nothing
    Hand<NoFixRecord>(2, 0); // no barometer configured: nothing
    EXPECT_EQ(Finish(file), Concat(kHeader, {{27, 0}, {29, 0}, {30, 3}}));
}

TEST_F(DatLoggerTest, SwitchesChooseTheEpochRecords)
{
    struct Case {
        const char* settings;
        TypeList epoch;
    };
    const Case cases[] = {
        {"WRITE_DAT_REC11 = 1\nWRITE_DAT_REC17 = 1\n", {{17, 0}, {27, 0}, {11, 1}, {29, 0}}},
        {"WRITE_DAT_REC27 = 0\nWRITE_DAT_REC29 = 0\n", {}},
    };
    StoreHeaderPackets();
    std::vector<fs::path> files;
    for (const Case& c : cases) {
        CConfigManager::DeleteInstance(); // the switches are read at each use
        Settings(c.settings);
        ASSERT_TRUE(m_logger->OpenRecording(datfiles::kRecordingFolder, ("switches" + std::to_string(files.size())).c_str()));
        files.push_back(FileOf(*m_logger));
        HandEpoch();
        m_logger->Close();
    }
    Finish(files[0]);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(RecordTypes(files[i]), Concat(kHeader, cases[i].epoch)) << cases[i].settings;
}

// The start of a file carries the ephemerides of the first and the last satellite of each range.
TEST_F(DatLoggerTest, HeaderCarriesTheEphemeridesAtBothEndsOfEachSatelliteRange)
{
    Feed<PlatformRecord>(18, 0);
    Feed<ConfigRecord>(19, 1);
    for (uint8_t satellite : {1, 32})
        Feed<NavRecord>(6, 0, [&](NavRecord& r) { r.satelliteNumber = satellite; });
    for (uint8_t satellite : {1, 24})
        Feed<NavRecord>(6, 1, [&](NavRecord& r) { r.satelliteNumber = satellite; r.systemIndex = 2; });
    ASSERT_TRUE(m_logger->OpenRecording(datfiles::kRecordingFolder, nullptr));
    const fs::path file = FileOf(*m_logger);
    HandEpoch();
    EXPECT_EQ(Finish(file), (TypeList{{5, 2}, {5, 1}, {21, 0}, {21, 0}, {28, 0}, {28, 0}, {27, 0}, {29, 0}}));
}

TEST_F(DatLoggerTest, DataBeforeTheStoredSettingsComesFirstThenTheHeader)
{
    ASSERT_TRUE(m_logger->OpenRecording(datfiles::kRecordingFolder, nullptr));
    const fs::path file = FileOf(*m_logger);
    HandEpoch();
    Hand<PlatformRecord>(18, 0);
    Hand<ConfigRecord>(19, 1); // the header goes before this packet's own record
    m_fix->Fix().valid = 0;
    (void)m_logger->HandlePacket(m_fix.get(), m_state.get()); // not valid: nothing
    EXPECT_EQ(Finish(file), (TypeList{{27, 0}, {29, 0}, {5, 2}, {5, 1}, {30, 3}}));
}

TEST_F(DatLoggerTest, BarometerRecordOnlyWhileTheModuleHasItOn)
{
    ASSERT_TRUE(m_logger->OpenRecording(datfiles::kRecordingFolder, nullptr));
    const fs::path file = FileOf(*m_logger);
    Hand<NoFixRecord>(2, 0);
    Hand<FeatureConfigRecord>(23, 0, [](FeatureConfigRecord& r) { r.barometerSwitch = 1; });
    Hand<NoFixRecord>(2, 0, [](NoFixRecord& r) { r.timeOfWeek = 296430999; });
    Hand<FixRecord>(3, 1, [](FixRecord& r) { r.timeOfWeek = 1999; r.gpsWeek = 1818; });
    Hand<FeatureConfigRecord>(23, 0, [](FeatureConfigRecord& r) { r.barometerSwitch = 0; });
    Hand<NoFixRecord>(2, 0);
    EXPECT_EQ(Finish(file), (TypeList{{34, 0}, {34, 0}}));
}

TEST_F(DatLoggerTest, CorrectionsWithoutAFormatMakeNoRecord)
{
    ASSERT_TRUE(m_logger->OpenRecording(datfiles::kRecordingFolder, nullptr));
    const fs::path file = FileOf(*m_logger);
    auto corrections = std::make_unique<CCorrectionsPacket>();
    auto raw = std::make_unique<OLIXRawPacket>();
    raw->length = 20;
    ASSERT_TRUE(corrections->Parse(*raw));
    EXPECT_EQ(m_logger->HandlePacket(corrections.get(), m_state.get()), 0u) << "no header yet";
    EXPECT_EQ(Finish(file), TypeList{});
}

TEST_F(DatLoggerTest, HeaderIsQueuedAgainWhenThePoolRunsDry)
{
    StoreHeaderPackets();
    ASSERT_TRUE(m_logger->OpenRecording(datfiles::kRecordingFolder, nullptr));
    const fs::path file = FileOf(*m_logger);
    // Every free record taken: the header finds none. (With one left, whether the second header
    // record finds one depends on how soon the writer gives the first back.)
    CDatRecordPool& pool = static_cast<CDatRecordPool&>(m_logger->Pool());
    std::vector<CDatRecord*> held;
    while (pool.FreeCount() > 0)
        held.push_back(GetFreeDatRecord(pool));
    EXPECT_EQ(m_logger->HandlePacket(m_fix.get(), m_state.get()), 0u);
    EXPECT_EQ(m_log.Count(kNoFreeDatRecordText), 1u);
    for (CDatRecord* record : held)
        record->Release();
    EXPECT_EQ(m_logger->HandlePacket(m_fix.get(), m_state.get()), 1u);
    EXPECT_EQ(m_logger->HandlePacket(m_fix.get(), m_state.get()), 1u) << "the header is written once";
    EXPECT_EQ(Finish(file), kHeader);
}

TEST_F(DatLoggerTest, FullWriterQueueRefusesTheHeaderLoggedAndItIsQueuedAgainLater)
{
    StoreHeaderPackets();
    ASSERT_TRUE(m_logger->OpenRecording(datfiles::kRecordingFolder, nullptr));
    const fs::path file = FileOf(*m_logger);
    // The writer sleeps opening a FIFO (holding the file pool) while another file's records fill its queue.
    logtest::HeldFile held(m_root.Path(), "held.txt");
    auto texts = std::make_unique<CRecordPool<CTextRecord, 400>>(ShortageReport::eBurst, "out of records");
    auto blocker = std::make_unique<CLogFile>(m_files->FileWriter(), eFileTextWrite, "wb", "Log", ".txt", *texts, 1);
    ASSERT_TRUE(blocker->Open("\\", "held.txt"));
    ASSERT_TRUE(blocker->WriteText("first\r\n"));
    ASSERT_TRUE(logtest::WaitFor(logtest::AThreadWaitsInOpen));
    while (blocker->WriteText("filler\r\n")) {
    }
    auto& pool = static_cast<CDatRecordPool&>(m_logger->Pool());
    EXPECT_EQ(m_logger->HandlePacket(m_fix.get(), m_state.get()), 0u);
    EXPECT_EQ(m_log.Count("CFileLogger::WriteRecord() -> m_RecordQueue full (Record Type: Dat)!"), 1u)
        << "the first refused record ends the sequence";
    EXPECT_EQ(pool.FreeCount(), pool.Size()) << "the refused record is back in the pool";

    held.Release();
    ASSERT_TRUE(logtest::WaitFor([&] { return texts->FreeCount() == texts->Size(); }));
    EXPECT_EQ(m_logger->HandlePacket(m_fix.get(), m_state.get()), 1u);
    blocker->Close();
    EXPECT_EQ(Finish(file), kHeader);
}

TEST_F(DatLoggerTest, ReopeningGivesANewFileWithItsOwnHeader)
{
    StoreHeaderPackets();
    ASSERT_TRUE(m_logger->OpenRecording(datfiles::kRecordingFolder, nullptr));
    const fs::path first = FileOf(*m_logger);
    HandEpoch();
    m_logger->Close();
    ASSERT_TRUE(m_logger->OpenRecording(datfiles::kRecordingFolder, nullptr));
    const fs::path second = FileOf(*m_logger);
    EXPECT_NE(first, second) << "same GPS second: a numbered name";
    HandEpoch();
    EXPECT_EQ(Finish(second), Concat(kHeader, {{27, 0}, {29, 0}}));
    EXPECT_EQ(RecordTypes(first), Concat(kHeader, {{27, 0}, {29, 0}}));
}

TEST_F(DatLoggerTest, GeneratedNamesNeverReplaceAFile)
{
    CTimeBase::GetInstance()->SetWeekTime(296430.9, 1818, 0.0);
    fs::create_directories(RecordingFolder());
    std::ofstream(RecordingFolder() / "Dat_1818_296430.dat") << "kept";
    CLogFile* other = m_files->CreateFile(eFileDat);
    auto* second = static_cast<CDatLogger*>(other);
    ASSERT_TRUE(m_logger->OpenRecording(datfiles::kRecordingFolder, nullptr));
    ASSERT_TRUE(second->OpenRecording(datfiles::kRecordingFolder, nullptr));
    EXPECT_STREQ(m_logger->FileName(), "Dat_1818_296430_1.dat");
    EXPECT_STREQ(second->FileName(), "Dat_1818_296430_2.dat");
    Finish(RecordingFolder() / "none");
    std::ifstream kept(RecordingFolder() / "Dat_1818_296430.dat");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

TEST_F(DatLoggerTest, RefusesFoldersAndNamesOutsideTheRecordingFolder)
{
    // Each refusal is the first check's own: a folder or name refused by its text never reaches the
    // check on disk, which would refuse some of them too but say something else.
    constexpr const char* kFolder = "CDatLogger - refused folder ";
    constexpr const char* kName = "CDatLogger - refused file name ";
    constexpr const char* kOutside = "CDatLogger - folder \\Windows\\OLIXData\\Dat\\out is not inside the recording folder";
    struct Case {
        const char* folder;
        const char* name;
        std::string logged;
    };
    auto refusedFolder = [&](const char* folder) { return std::string(kFolder) + folder; };
    const Case cases[] = {
        {"\\Windows\\OLIXData", "x.dat", refusedFolder("\\Windows\\OLIXData")},
        {"\\Windows\\OLIXData\\Dat\\..", "x.dat", refusedFolder("\\Windows\\OLIXData\\Dat\\..")},
        {"\\Windows\\OLIXData\\Dat\\..\\..\\Temp", "x.dat", refusedFolder("\\Windows\\OLIXData\\Dat\\..\\..\\Temp")},
        {"\\Windows\\OLIXData\\Dat\\..\\Dat", "x.dat", refusedFolder("\\Windows\\OLIXData\\Dat\\..\\Dat")},
        {"/etc", "x.dat", refusedFolder("/etc")},
        {"Windows\\OLIXData\\Dat", "x.dat", refusedFolder("Windows\\OLIXData\\Dat")},
        {"\\Windows\\OLIXData\\Dat", "..\\x.dat", std::string(kName) + "..\\x.dat"},
        {"\\Windows\\OLIXData\\Dat", "..", std::string(kName) + ".."},
        {"\\Windows\\OLIXData\\Dat", "\\Windows\\OLIXData\\Config.txt", std::string(kName) + "\\Windows\\OLIXData\\Config.txt"},
        {"\\Windows\\OLIXData\\Dat", "a/b.dat", std::string(kName) + "a/b.dat"},
        {"\\Windows\\OLIXData\\Dat", ".hidden", std::string(kName) + ".hidden"},
        {"\\Windows\\OLIXData\\Dat", "C:x.dat", std::string(kName) + "C:x.dat"},
        {"\\Windows\\OLIXData\\Dat\\out", "x.dat", kOutside}, // a link leading out of the recording folder
    };
    fs::create_directories(RecordingFolder());
    fs::create_directory_symlink(RecordingFolder().parent_path(), RecordingFolder() / "out");
    for (const Case& c : cases) {
        const size_t before = m_log.CountContaining("CDatLogger - ");
        EXPECT_FALSE(m_logger->OpenRecording(c.folder, c.name)) << c.folder << " " << c.name;
        EXPECT_EQ(m_logger->Slot(), -1);
        EXPECT_TRUE(m_log.Contains(c.logged)) << c.logged;
        EXPECT_EQ(m_log.CountContaining("CDatLogger - "), before + 1) << c.folder << " " << c.name << ": one refusal";
    }
    EXPECT_FALSE(fs::exists(m_root.Path() / "Windows" / "Temp")) << "a refused folder is never made";
    EXPECT_FALSE(fs::exists(RecordingFolder().parent_path() / "x.dat"));
    EXPECT_GE(m_log.CountContaining("CDatLogger - "), std::size(cases));

    // A client's name gets the extension, a subfolder is made, and an existing name is refused.
    EXPECT_TRUE(m_logger->OpenRecording("\\windows\\olixdata\\dat\\Survey 2", "site_A-1"));
    EXPECT_STREQ(m_logger->FileName(), "site_A-1.dat");
    m_logger->Close();
    EXPECT_FALSE(m_logger->OpenRecording("\\Windows\\OLIXData\\Dat\\Survey 2", "site_A-1.dat"));
    EXPECT_TRUE(fs::exists(RecordingFolder() / "Survey 2" / "site_A-1.dat"));
}

} // namespace
