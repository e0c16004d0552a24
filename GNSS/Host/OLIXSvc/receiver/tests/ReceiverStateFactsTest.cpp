// The version facts from the platform and from the module's platform packet, the start-up log
// line, the values kept for the client commands, and the mini configuration merged into the full.
#include "ReceiverStateFixture.h"

#include "Host/OLIXSvc/comms/tests/LogLines.h"
#include "Platform/Registry.h"

#include <cstring>

namespace receivertest {
namespace {

TEST_F(ReceiverStateTest, PlatformPacketGivesTheModuleVersionFacts)
{
    // Worked split: firmwareVersion 0x01020304 gives major 1 from the top byte, minor 2 from the
    // next byte, and build 0x0304 = 772 from the low 16 bits. engineVersion 1207 gives 12 and 7.
    Feed<PlatformRecord>(18, 0, [](PlatformRecord& r) {
        r.engineVersion = 1207;
        r.firmwareVersion = 0x01020304;
        r.buildYear = 2026;
        r.buildMonth = 11;
        r.buildDay = 30;
    });
    const ReceiverVersionBlock& v = m_state->Version();
    EXPECT_EQ(v.firmwareMajor, 1);
    EXPECT_EQ(v.firmwareMinor, 2);
    EXPECT_EQ(v.firmwareBuild, 772u);
    EXPECT_EQ(v.firmwareYear, 2026);
    EXPECT_EQ(v.firmwareMonth, 11);
    EXPECT_EQ(v.firmwareDay, 30);
    EXPECT_EQ(v.platformHigh, 12);
    EXPECT_EQ(v.platformLow, 7);
}

// This fixture sets up the factory registry data and the host versions before the base SetUp
// builds the state, because the state reads them while it is being constructed.
class VersionFacts : public ReceiverStateTest {
protected:
    void SetUp() override
    {
        // The handheld's serial is factory item 0, UTF-16 text.
        const std::u16string serial = u"1234567890";
        std::vector<uint8_t> bytes;
        // Each UTF-16 unit is stored low byte first, and two zero bytes end the text.
        for (char16_t unit : serial)
            bytes.insert(bytes.end(), {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)});
        bytes.insert(bytes.end(), {0, 0});
        plat::RegKey key;
        ASSERT_EQ(key.Create(plat::HKEY_LOCAL_MACHINE, "Platform\\FactoryData"), plat::ERROR_SUCCESS);
        ASSERT_EQ(key.SetBinary("0", bytes.data(), static_cast<uint32_t>(bytes.size())), plat::ERROR_SUCCESS);
        // The host manager singleton is deleted and recreated, so the firmware version and date
        // set here are the ones the state reads, not those of an earlier instance.
        CPellowHostManager::DeleteInstance();
        CPellowHostManager* host = CPellowHostManager::GetInstance();
        host->SetFirmwareVersion(3, 7, 1234);
        host->SetFirmwareDate(2025, 6, 9);
        // The base SetUp is called last, so the state is built only after the registry and the
        // host are ready.
        ReceiverStateTest::SetUp();
    }
};

TEST_F(VersionFacts, ReadFromThePlatformAtConstructionAndLogged)
{
    const ReceiverVersionBlock& v = m_state->Version();
    uint32_t major = 0, minor = 0, build = 0, day = 0, month = 0, year = 0;
    // The host service version and build date come from the same singleton, so the expected log
    // line matches whatever the platform reports.
    CPellowHostManager::GetInstance()->GetServiceVersion(&major, &minor, &build);
    CPellowHostManager::GetInstance()->GetBuildDate(&day, &month, &year);
    EXPECT_EQ(std::string(v.serial), "1234567890");
    const uint8_t packed[] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(v.packedSerial, packed, sizeof packed), 0);
    EXPECT_EQ(v.textLength, 74);
    for (uint32_t i = 0; i < ReceiverVersionBlock::kTextLength; ++i)
        EXPECT_EQ(v.text[i], i == 9 ? 1 : 0) << i;
    EXPECT_EQ(v.productCode, CPellowHostManager::GetInstance()->GetProductCode());
    EXPECT_EQ(v.firmwareBuild, 1234u);
    EXPECT_EQ(v.platformHigh, 0); // until the module's platform packet arrives

    char line[200];
    // The expected line shows the serial, the host version and date, and then the firmware version
    // from SetUp with its minor part padded to two digits.
    std::snprintf(line, sizeof line, "CReceiverState::Init SN:1234567890 Host:v%u.%02u.%u %04u/%02u/%02u OLIX:v3.07.1234 2025/06/09",
        major, minor, build, year, month, day);
    EXPECT_TRUE(olixtest::Logged(m_log, line)) << olixtest::LogText(m_log);
}

TEST_F(ReceiverStateTest, ClientValuesStartAtTheirDefaults)
{
    ClientSettings& s = m_state->Settings();
    EXPECT_EQ(s.dgpsMode, 0);
    EXPECT_FLOAT_EQ(s.alternate.pdopMask, 99.0f);
    EXPECT_FLOAT_EQ(s.alternate.elevationMask, 0.08726646f);
    EXPECT_FLOAT_EQ(s.alternate.signalMask, 12.0f);
    EXPECT_FLOAT_EQ(s.saved.pdopMask, 9.0f);
    EXPECT_FLOAT_EQ(s.saved.elevationMask, 0.08726646f);
    EXPECT_FLOAT_EQ(s.saved.signalMask, 30.0f);
    for (uint8_t option : s.options)
        EXPECT_EQ(option, 0);
}

TEST_F(ReceiverStateTest, MiniConfigurationIsMergedIntoTheStoredFullOne)
{
    // Without a full configuration the mini one is dropped.
    COLIXPacketBase* early = Feed<ConfigRecord>(19, 2, [](ConfigRecord& r) { r.pdopMask = 3.0f; });
    // The mini packet is released even though nothing is stored.
    EXPECT_TRUE(early->IsFree());
    EXPECT_EQ(m_state->Stored(eStoredConfig), nullptr);

    // Sub-id 1 is the full form, which is kept as the stored configuration. Sub-id 2 is the mini
    // form, which is merged into it.
    COLIXPacketBase* full = Feed<ConfigRecord>(19, 1, [](ConfigRecord& r) {
        r.pdopMask = 6.0f;
        r.signalMask = 25.0f;
        r.Byte<61>() = 1;
        r.Byte<100>() = 44; // not carried by the mini form
        r.correctionAgeLimits[0] = 30;
    });
    COLIXPacketBase* mini = Feed<ConfigRecord>(19, 2, [](ConfigRecord& r) {
        r.pdopMask = 4.0f;
        r.signalMask = 35.0f;
        r.Byte<61>() = 2;
        r.Byte<100>() = 99;
        r.correctionAgeLimits[0] = 10;
    });
    // After the merge, the mini packet is freed and the stored packet is still the full one with
    // sub-id 1. The masks, byte 61 and the first age limit take the mini values, while byte 100
    // keeps the full value.
    EXPECT_TRUE(mini->IsFree());
    ASSERT_EQ(m_state->Stored(eStoredConfig), full);
    const ConfigRecord& stored = *RecordOf<ConfigRecord>(*full);
    EXPECT_FLOAT_EQ(stored.pdopMask, 4.0f);
    EXPECT_FLOAT_EQ(stored.signalMask, 35.0f);
    EXPECT_EQ(stored.Byte<61>(), 2);
    EXPECT_EQ(stored.Byte<100>(), 44);
    EXPECT_EQ(stored.correctionAgeLimits[0], 10);
    EXPECT_EQ(full->GetSubId(), 1u);
}

}  // namespace
}  // namespace receivertest
