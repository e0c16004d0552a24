// The receiver-state folder: configuration-type packets are saved as their wire frame when stored,
// read back into pool packets that encode to the same bytes, and a file that is missing, short or
// damaged gives no packet, so the start-up sends the default, whose echo then replaces the file.
#include "ReceiverStateFixture.h"

#include "Host/OLIXSvc/comms/tests/LogLines.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/tests/LogTestSupport.h"
#include "Host/OLIXSvc/receiver/ModuleConfigRules.h"
#include "Platform/PathMapper.h"

#include <fstream>

namespace receivertest {
namespace {

// Joins the configured receiver-state folder and the file name with a backslash, then maps the
// result to a platform path. If the mapping fails it returns an empty path, so reads give no bytes
// and exists() is false.
std::filesystem::path StateFile(const std::string& name)
{
    const std::string folder = CConfigManager::GetInstance()->m_RxStateDir.Value();
    return plat::MapPath(folder + "\\" + name).value_or(std::filesystem::path());
}

// Reads the whole file as raw bytes. A missing or unopenable file gives an empty vector, so
// FileBecomes keeps polling instead of failing at once.
Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, so a file can be planted before the store has made the folder.
// The temporary stream closes at the end of the statement, so the bytes are on disk before
// RetrieveOLIXPacket reads them.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Waits until the file holds exactly `bytes` (the file writer writes it in its own thread).
bool FileBecomes(const std::string& name, const Bytes& bytes)
{
    // Re-reads the file on each poll and is true only when the whole content equals `bytes`. It is
    // false if WaitFor gives up first.
    return logtest::WaitFor([&] { return ReadBytes(StateFile(name)) == bytes; });
}

// Re-encodes the packet with its class codec. A failed encode gives empty bytes, which never
// equals a real frame, so comparisons fail instead of passing by accident.
Bytes FrameOf(const COLIXPacketBase& packet)
{
    auto raw = std::make_unique<OLIXRawPacket>();
    if (!packet.Encode(*raw))
        return {};
    return Bytes(raw->data, raw->data + raw->length);
}

// A saved kind: the frame to feed and the file it lands in.
struct SavedCase {
    const char* file;
    std::function<Bytes()> frame;
};

// Fields are set to non-default values, such as a byte of 0x80 or a negative antenna value, so a
// save or load that drops or changes them alters the frame. The two id 10 rows differ only by
// sub-ID (AlhG, AlhQ). The two almanac rows differ in sub-ID, system and satellite (AlmG05,
// AlmS120).
const SavedCase kSavedKinds[] = {
    {"Cfg", [] { return EncodeFrame<ConfigRecord>(19, 1, [](ConfigRecord& r) { r.pdopMask = 6.5f; r.Byte<100>() = 0x80; }); }},
    {"DGPSCfg", [] { return EncodeFrame<DGPSConfigRecord>(22, 0, [](DGPSConfigRecord& r) { r.stationId = 0x0180; }); }},
    {"FeatureCfg", [] { return EncodeFrame<FeatureConfigRecord>(23, 0, [](FeatureConfigRecord& r) { r.barometerSwitch = 1; }); }},
    {"AntCfg", [] { return EncodeFrame<AntennaConfigRecord>(38, 0, [](AntennaConfigRecord& r) { r.antennaValue = -1234; }); }},
    {"SVMasksR", [] { return EncodeFrame<SVMaskRecord>(26, 0, [](SVMaskRecord& r) { r.system = 2; r.count = 24; r.masks[3] = 1; }); }},
    {"UTC", [] { return EncodeFrame<UTCRecord>(7, 0, [](UTCRecord& r) { r.leapSeconds = 18; r.referenceWeek = 2300; }); }},
    {"Ion", [] { return EncodeFrame<IonoRecord>(8, 0, [](IonoRecord& r) { r.coefficients[2] = 0x80808080u; }); }},
    {"AlhG", [] { return PlainFrame(10, 0); }},
    {"AlhQ", [] { return PlainFrame(10, 4); }},
    {"AlmG05", [] { return EncodeFrame<AlmanacRecord>(5, 0, [](AlmanacRecord& r) { r.satelliteNumber = 5; r.kepler.week = 2300; }); }},
    {"AlmS120", [] { return EncodeFrame<AlmanacRecord>(5, 2, [](AlmanacRecord& r) { r.satelliteNumber = 120; r.systemIndex = 1; }); }},
    {"GalSysData", [] { return PlainFrame(30, 3); }},
};

class SavedKind : public ReceiverStateTest, public testing::WithParamInterface<SavedCase> {};

// Stores the received packet and waits until its file equals the fed frame. It then reads the file
// back and checks that the result is a separate pool object with the same id, sub-ID and encoding.
TEST_P(SavedKind, IsWrittenWhenStoredAndReadsBackByteIdentical)
{
    const SavedCase& c = GetParam();
    const Bytes frame = c.frame();
    COLIXPacketBase* stored = Receive(frame);
    ASSERT_NE(stored, nullptr);
    m_state->StorePacket(*stored);
    // Only the test's own reference is dropped here. The store's reference keeps `stored` valid
    // for the id checks below.
    stored->Release();
    ASSERT_TRUE(FileBecomes(c.file, frame)) << c.file << "\n" << olixtest::LogText(m_log);

    COLIXPacketBase* read = m_state->RetrieveOLIXPacket(c.file);
    ASSERT_NE(read, nullptr);
    // The packet read back must be a new object, so the check shows the file was parsed rather
    // than the in-memory packet handed back.
    EXPECT_NE(read, stored);
    EXPECT_EQ(read->GetId(), stored->GetId());
    EXPECT_EQ(read->GetSubId(), stored->GetSubId());
    EXPECT_EQ(FrameOf(*read), frame);
    read->Release();
}

// Each case is named after its file, so a failure names the file at once.
INSTANTIATE_TEST_SUITE_P(Files, SavedKind, testing::ValuesIn(kSavedKinds),
    [](const testing::TestParamInfo<SavedCase>& info) { return std::string(info.param.file); });

TEST_F(ReceiverStateTest, KindsThatAreNotSavedLeaveTheFolderAlone)
{
    // Four kinds that must not be saved, fed before a saved kind so the folder's final state shows
    // whether any of them was written.
    Feed<NoFixRecord>(2, 0);
    Feed<FixRecord>(3, 1);
    Feed<NavRecord>(6, 0, [](NavRecord& r) { r.satelliteNumber = 5; });
    Feed<PlatformRecord>(18, 0);
    // A saved kind afterwards: once its file is there, the others would have been written before it.
    const Bytes utc = EncodeFrame<UTCRecord>(7, 0, [](UTCRecord& r) { r.leapSeconds = 18; });
    COLIXPacketBase* packet = Receive(utc);
    m_state->StorePacket(*packet);
    packet->Release();
    ASSERT_TRUE(FileBecomes("UTC", utc));
    // The names such files would have taken must not exist.
    for (const char* name : {"NoFix", "FullFix", "NavG05", "OLIXPlat"})
        EXPECT_FALSE(std::filesystem::exists(StateFile(name))) << name;
}

// A sub-ID 2 configuration updates the stored sub-ID 1 packet in place. The object from the first
// Feed now reads pdopMask 4.0, the Cfg file is rewritten to its new frame, and no MiniCfg file
// appears.
TEST_F(ReceiverStateTest, MiniConfigurationRewritesTheSavedFullConfiguration)
{
    COLIXPacketBase* full = Feed<ConfigRecord>(19, 1, [](ConfigRecord& r) { r.pdopMask = 6.0f; });
    ASSERT_TRUE(FileBecomes("Cfg", FrameOf(*full)));
    Feed<ConfigRecord>(19, 2, [](ConfigRecord& r) { r.pdopMask = 4.0f; });
    // `full` was released by Feed, but the store still holds it, so its record can be read here.
    EXPECT_FLOAT_EQ(RecordOf<ConfigRecord>(*full)->pdopMask, 4.0f);
    ASSERT_TRUE(FileBecomes("Cfg", FrameOf(*full)));
    EXPECT_FALSE(std::filesystem::exists(StateFile("MiniCfg")));
}

struct RefusedFileCase {
    const char* name;
    std::function<Bytes(Bytes)> damage; // from the good frame
};

// Each case damages the same good frame. The indexes assume the frame layout named by the case,
// for example three bytes before the end for the checksum.
const RefusedFileCase kRefusedFiles[] = {
    {"Empty", [](Bytes) { return Bytes{}; }},
    {"ThreeBytes", [](Bytes b) { b.resize(3); return b; }},
    {"LastByteMissing", [](Bytes b) { b.pop_back(); return b; }},
    {"PayloadByteFlipped", [](Bytes b) { b[12] ^= 0x04; return b; }},
    {"ChecksumByteFlipped", [](Bytes b) { b[b.size() - 3] ^= 0x02; return b; }},
    {"WrongStartByte", [](Bytes b) { b[0] = 0x81; return b; }},
    {"LengthFieldTooLarge", [](Bytes b) { b[3] = 0xFE; b[4] = 0xFE; return b; }},
};

class RefusedFile : public ReceiverStateTest, public testing::WithParamInterface<RefusedFileCase> {};

TEST_P(RefusedFile, GivesNoPacketAndIsReplacedByTheDefault)
{
    const Bytes good = EncodeFrame<ConfigRecord>(19, 1, [](ConfigRecord& r) { r.pdopMask = 6.0f; });
    WriteBytes(StateFile("Cfg"), GetParam().damage(good));
    // A refused file must give null and leave no pool object held, so a failed parse has returned
    // its object to the pool.
    EXPECT_EQ(m_state->RetrieveOLIXPacket("Cfg"), nullptr);
    EXPECT_EQ(HeldPackets(), 0u);

    // Without a saved configuration the start-up sends the default; the module's echo of it is
    // stored and saved over the damaged file.
    CModuleConfigDefaults defaults(*m_pool, ModuleConfigSettings{});
    // The default configuration is built from the same pool and stored directly, as the module's
    // echo of it would be.
    CConfigPacket* fallback = defaults.MakeDefaultConfig();
    ASSERT_NE(fallback, nullptr);
    const Bytes expected = FrameOf(*fallback);
    m_state->StorePacket(*fallback);
    fallback->Release();
    // The new frame must fully replace the damaged bytes before it is read back.
    ASSERT_TRUE(FileBecomes("Cfg", expected));
    COLIXPacketBase* read = m_state->RetrieveOLIXPacket("Cfg");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(FrameOf(*read), expected);
    read->Release();
}

INSTANTIATE_TEST_SUITE_P(Damage, RefusedFile, testing::ValuesIn(kRefusedFiles),
    [](const testing::TestParamInfo<RefusedFileCase>& info) { return std::string(info.param.name); });

// A file read back must hold the packet its name says: the id, sub-ID, system and satellite its
// name was made of. A wrong one would reach the module, or a slot, as another packet.
struct NamedFileCase {
    // Case name used as the test name.
    const char* label;
    // The file name that is checked against the packet's content.
    const char* file;
    std::function<Bytes()> frame;
    // Whether RetrieveOLIXPacket must return a packet for this file.
    bool accepted;
};

Bytes Almanac(uint32_t subId, uint8_t system, uint8_t satellite)
{
    // Sets sub-ID, system index and satellite number, the three parts a name such as AlmG05 or
    // AlmS120 is checked against.
    return EncodeFrame<AlmanacRecord>(5, subId, [=](AlmanacRecord& r) { r.systemIndex = system; r.satelliteNumber = satellite; });
}

Bytes SvMask(uint8_t system)
{
    // The mask's system byte is what the file name's system letter is checked against.
    return EncodeFrame<SVMaskRecord>(26, 0, [=](SVMaskRecord& r) { r.system = system; r.count = 24; });
}

// Each wrong case changes one part against the name. For example, WrongSatellite writes satellite
// 6 into AlmG05, and WrongSystem writes system 3 into SVMasksG.
const NamedFileCase kNamedFiles[] = {
    {"RightMask", "SVMasksG", [] { return SvMask(0); }, true},
    {"RightAlmanac", "AlmG05", [] { return Almanac(0, 0, 5); }, true},
    {"RightSbasAlmanac", "AlmS120", [] { return Almanac(2, 1, 120); }, true},
    {"WrongId", "AlmG05", [] { return EncodeFrame<NavRecord>(6, 0, [](NavRecord& r) { r.satelliteNumber = 5; }); }, false},
    {"WrongSubId", "Cfg", [] { return EncodeFrame<ConfigRecord>(19, 2, [](ConfigRecord& r) { r.pdopMask = 4.0f; }); }, false},
    {"WrongAlmanacSubId", "AlmG05", [] { return Almanac(2, 0, 5); }, false},
    {"WrongSystem", "SVMasksG", [] { return SvMask(3); }, false},
    {"WrongSatellite", "AlmG05", [] { return Almanac(0, 0, 6); }, false},
};

class NamedFile : public ReceiverStateTest, public testing::WithParamInterface<NamedFileCase> {};

TEST_P(NamedFile, IsReadBackOnlyWhenItHoldsThePacketOfItsName)
{
    const NamedFileCase& c = GetParam();
    WriteBytes(StateFile(c.file), c.frame());
    COLIXPacketBase* read = m_state->RetrieveOLIXPacket(c.file);
    // An accepted file must give a packet and a refused one must give null.
    EXPECT_EQ(read != nullptr, c.accepted) << olixtest::LogText(m_log);
    if (read)
        read->Release();
    // Both outcomes must return every pool object, including one parsed and then refused.
    EXPECT_EQ(HeldPackets(), 0u);
    // Refusals log a line starting with this prefix. Accepted files must log none and refused
    // files exactly one.
    const std::string refusal = std::string("RetrieveOLIXPacket - file ") + c.file + " holds packet ";
    EXPECT_EQ(m_log.CountContaining(refusal), c.accepted ? 0u : 1u) << olixtest::LogText(m_log);
}

INSTANTIATE_TEST_SUITE_P(Files, NamedFile, testing::ValuesIn(kNamedFiles),
    [](const testing::TestParamInfo<NamedFileCase>& info) { return std::string(info.param.label); });

TEST_F(ReceiverStateTest, MissingFileGivesNoPacket)
{
    // No file was written in this case, so the read must find nothing and take no pool object.
    EXPECT_EQ(m_state->RetrieveOLIXPacket("AntCfg"), nullptr);
    EXPECT_EQ(HeldPackets(), 0u);
}

}  // namespace
}  // namespace receivertest
