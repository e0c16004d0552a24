// The default configuration packets: every value of the default tables, every other byte 0, the
// two settings they follow, the pooled objects they are built in, and what the checks make of them.
#include "ConfigFields.h"
#include "PayloadBytes.h"

#include "Host/OLIXSvc/comms/OLIXPacketPool.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/receiver/ModuleConfigRules.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace {

using configtest::Field;
using configtest::Type;
using namespace payloadtest;

// defaults is declared after pool, so the pool already exists when defaults is built over it.
class ModuleConfigDefaultsTest : public testing::Test {
protected:
    olixtest::TempDataRoot root;
    COLIXPacketPool pool;
    CModuleConfigDefaults defaults{pool, {}};
};

// The configuration bytes 60 to 95 and 100 to 281 that are not 0 by default.
const std::map<unsigned, int> kDefaultBytes = {{60, 3}, {62, 1}, {63, 1}, {64, 2}, {65, 1}, {66, 10}, {68, 1},
    {70, 1}, {72, 2}, {73, 2}, {74, 1}, {76, 44}, {77, 2}, {78, 3}, {82, 4}, {84, 1}, {88, 1}, {92, 1}, {93, 16},
    {94, 1}, {103, 1}, {106, 1}, {107, 7}, {163, 1}, {166, 1}, {194, 15}, {207, 1}, {211, 7}, {251, 1}};

struct Expected {
    Field field;
    double value;
};

TEST_F(ModuleConfigDefaultsTest, ConfigurationHoldsEveryDefaultAndZeroElsewhere)
{
    CConfigPacket* packet = defaults.MakeDefaultConfig();
    ASSERT_NE(packet, nullptr);
    const ConfigRecord& c = packet->GetRecord();

    // Wider fields by field number and type. Float values are compared after the same Set and Get,
    // so for example 0.56 compares as the float it becomes.
    std::vector<Expected> expected = {{{0, Type::U32}, 0}, {{8, Type::F64}, 100.0}, {{16, Type::F32}, 0.08726646},
        {{20, Type::F32}, 0}, {{24, Type::F32}, 24.0}, {{28, Type::F32}, 99.0}, {{32, Type::F32}, 5.0},
        {{36, Type::F32}, 5.0e-6}, {{40, Type::F32}, 0.98}, {{44, Type::F32}, 8.0}, {{48, Type::F32}, 5.15},
        {{52, Type::U16}, 256}, {{54, Type::U16}, 500}, {{56, Type::U16}, 0}, {{58, Type::U16}, 500},
        {{96, Type::U32}, 0}, {{284, Type::U32}, 0}, {{317, Type::U8}, 1}, {{318, Type::U8}, 1},
        {{319, Type::U8}, 2}, {{320, Type::F32}, 2.0}, {{324, Type::F32}, 0.56}, {{328, Type::F32}, 0.56},
        {{332, Type::F32}, 0.56}, {{336, Type::U8}, 0}, {{345, Type::U8}, 1}};
    for (unsigned n = 288; n <= 314; n += 2)
        expected.push_back({{n, Type::I16}, 60});
    // Every byte from 60 to 281 except 96 to 99, which hold the U32 checked above. Each byte is 0
    // unless kDefaultBytes lists it.
    for (unsigned n = 60; n <= 281; ++n) {
        if (n > 95 && n < 100)
            continue;
        const auto listed = kDefaultBytes.find(n);
        expected.push_back({{n, Type::U8}, listed == kDefaultBytes.end() ? 0.0 : listed->second});
    }
    for (const Expected& e : expected) {
        // A zeroed record with just this field set, so both sides go through the same conversion.
        ConfigRecord want{};
        e.field.Set(want, e.value);
        EXPECT_EQ(e.field.Get(c), e.field.Get(want)) << e.field.Name();
    }

    const Encoded sent = EncodePacket(*packet);
    ASSERT_TRUE(sent.ok);
    EXPECT_EQ(sent.subId, 1u);
    // kDefaultBytes holds nine non-zero bytes between 100 and 281 (103, 106, 107, 163, 166, 194,
    // 207, 211 and 251). Each is sent as three bytes.
    EXPECT_EQ(sent.payload.size(), 119u + 3u * 9u) << "nine cells of the setting table are sent";
    packet->Release();
}

TEST_F(ModuleConfigDefaultsTest, ByteThreeFourFiveFollowsTheBeidouSbasSetting)
{
    for (bool enabled : {false, true}) {
        // The first setting decides byte345.
        CConfigPacket* packet = CModuleConfigDefaults(pool, {enabled, 0}).MakeDefaultConfig();
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet->GetRecord().byte345, enabled ? 1 : 0);
        packet->Release();
    }
}

TEST_F(ModuleConfigDefaultsTest, DefaultConfigurationPassesTheChecksWithOnlyByte336Set)
{
    CConfigPacket* packet = defaults.MakeDefaultConfig();
    ASSERT_NE(packet, nullptr);
    ConfigRecord before;
    std::memcpy(&before, &packet->GetRecord(), sizeof before);
    ValidateConfig(*packet);
    // The only change the checks make to the default is byte336, which becomes 1.
    before.byte336 = 1;
    EXPECT_EQ(std::memcmp(&before, &packet->GetRecord(), sizeof before), 0);
    packet->Release();
}

TEST_F(ModuleConfigDefaultsTest, ObjectsComeFromThePoolWithOneReferenceAndTheirLastContentsCleared)
{
    // A used object goes back to the pool as its last holder left it.
    auto* used = static_cast<CConfigPacket*>(pool.GetFreePacket(19, 2));
    ASSERT_NE(used, nullptr);
    std::memset(&used->GetRecord(), 0xA5, sizeof(ConfigRecord));
    used->Release();

    CConfigPacket* packet = defaults.MakeDefaultConfig();
    // The same object comes back with id 19, subId 1 and a cleared record. This shows that
    // MakeDefaultConfig resets the object rather than relying on its old contents.
    ASSERT_EQ(packet, used) << "the pool hands out its first free object";
    EXPECT_EQ(packet->GetId(), 19u);
    EXPECT_EQ(packet->GetSubId(), 1u);
    EXPECT_EQ(packet->GetRecord().reason, 0u);
    EXPECT_EQ(packet->GetRecord().byte91, 0);
    EXPECT_EQ(packet->GetRecord().Byte<104>(), 0);
    // Held while the caller owns it; free again after one Release.
    EXPECT_FALSE(packet->IsFree());
    packet->Release();
    EXPECT_TRUE(packet->IsFree());

    // The same reuse check for the DGPS configuration (id 22) and the satellite mask (id 26).
    auto* dgps = static_cast<CDGPSConfigPacket*>(pool.GetFreePacket(22, 0));
    std::memset(&dgps->GetRecord(), 0xA5, sizeof(DGPSConfigRecord));
    dgps->Release();
    ASSERT_EQ(defaults.MakeDefaultDGPSConfig(), dgps);
    EXPECT_EQ(dgps->GetRecord().byte50, 0);
    dgps->Release();

    auto* mask = static_cast<CSVMaskPacket*>(pool.GetFreePacket(26, 0));
    std::memset(&mask->GetRecord(), 0xA5, sizeof(SVMaskRecord));
    mask->Release();
    ASSERT_EQ(defaults.MakeDefaultSVMask(4), mask);
    EXPECT_EQ(mask->GetRecord().masks[5], 0) << "behind QZSS's five satellites";
    mask->Release();
}

TEST_F(ModuleConfigDefaultsTest, AnEmptyPoolGivesNoPacket)
{
    LogCapture log;
    std::vector<COLIXPacketBase*> held;
    // Takes every free object until a take fails. That failed take logs once, before
    // MakeDefaultConfig fails and logs again.
    while (COLIXPacketBase* p = pool.GetFreePacket(19, 1))
        held.push_back(p);
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(defaults.MakeDefaultConfig(), nullptr);
    EXPECT_EQ(log.Count("Error retrieving free OLIX packet (ID 19)"), 2u) << "the last take of the loop, then ours";
    for (COLIXPacketBase* p : held)
        p->Release();
}

TEST_F(ModuleConfigDefaultsTest, DGPSConfigurationAndItsDatumByte)
{
    struct Row {
        uint32_t datum;
        uint8_t byte7;
    };
    // Only datum 1 sets byte7; both 0 and 2 leave it 0.
    for (const Row& r : {Row{0, 0}, Row{1, 1}, Row{2, 0}}) {
        CDGPSConfigPacket* packet = CModuleConfigDefaults(pool, {true, r.datum}).MakeDefaultDGPSConfig();
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet->GetId(), 22u);
        EXPECT_EQ(packet->GetSubId(), 0u);
        const DGPSConfigRecord& d = packet->GetRecord();
        EXPECT_EQ(d.stationId, -1);
        EXPECT_EQ(d.source, 0);
        EXPECT_EQ(d.byte7, r.byte7) << "datum " << r.datum;
        EXPECT_EQ(d.field8, 0);
        EXPECT_EQ(d.byte10, 0);
        for (uint8_t satellite : d.sbasSatellites)
            EXPECT_EQ(satellite, 3);
        EXPECT_EQ(d.byte50, 0);
        EXPECT_EQ(d.byte51, 0);
        packet->Release();
    }
}

TEST_F(ModuleConfigDefaultsTest, CheckedDGPSConfigurationIsSentWithEverySbasByte0x83)
{
    CDGPSConfigPacket* packet = defaults.MakeDefaultDGPSConfig();
    ASSERT_NE(packet, nullptr);
    ValidateDGPSConfig(*packet, nullptr);
    const Encoded sent = EncodePacket(*packet);
    ASSERT_TRUE(sent.ok);
    // The head, 39 SBAS bytes of 0x83, two zeros; sized whole, since growing a vector made from a
    // short list draws a false out-of-bounds warning from GCC 12.
    Bytes expected(9 + 39 + 2, 0x83);
    const uint8_t head[] = {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0};
    std::copy(std::begin(head), std::end(head), expected.begin());
    expected[48] = expected[49] = 0;
    EXPECT_EQ(sent.payload, expected);
    packet->Release();
}

TEST_F(ModuleConfigDefaultsTest, SatelliteMaskOfEachSystem)
{
    struct Row {
        uint32_t system;
        unsigned count;
        std::vector<unsigned> enabled; // satellite numbers; empty: all
        unsigned first;
    };
    // enabled lists the only satellites switched on, numbered from first. For example, system 1
    // starts at 120, so slot 5 is satellite 125, which is on.
    const Row rows[] = {
        {0, 32, {}, 1},
        {1, 39, {120, 124, 125, 126, 127, 128, 129, 133, 135, 137, 138, 140, 141}, 120},
        {2, 24, {}, 1},
        {3, 36, {11, 12, 19, 20}, 1},
        {4, 5, {}, 193},
        {5, 30, {}, 1},
    };
    for (const Row& r : rows) {
        CSVMaskPacket* packet = defaults.MakeDefaultSVMask(r.system);
        ASSERT_NE(packet, nullptr) << r.system;
        EXPECT_EQ(packet->GetId(), 26u);
        const SVMaskRecord& m = packet->GetRecord();
        EXPECT_EQ(m.system, r.system);
        EXPECT_EQ(m.count, r.count);
        for (unsigned i = 0; i < SVMaskRecord::kMaxMasks; ++i) {
            const unsigned satellite = r.first + i;
            // With no list, the slots below the system's count are on and the rest are off.
            bool on = i < r.count;
            if (!r.enabled.empty())
                on = std::find(r.enabled.begin(), r.enabled.end(), satellite) != r.enabled.end();
            EXPECT_EQ(m.masks[i], on ? 1 : 0) << "system " << r.system << ", satellite " << satellite;
        }

        SVMaskRecord before;
        std::memcpy(&before, &m, sizeof before);
        // The checks leave every default mask unchanged. The encoding sends the two head bytes
        // plus count enable bytes.
        ValidateSVMask(*packet, r.system);
        EXPECT_EQ(std::memcmp(&before, &m, sizeof before), 0) << "the checks keep the default of system " << r.system;
        const Encoded sent = EncodePacket(*packet);
        ASSERT_TRUE(sent.ok);
        EXPECT_EQ(sent.payload.size(), 2u + r.count);
        packet->Release();
    }
}

TEST_F(ModuleConfigDefaultsTest, SystemsBeyondTheTableHaveNoDefaultMaskAndTakeNoObject)
{
    // Systems 6 and 7 pass the system check but have no default mask.
    for (uint32_t system : {6u, 7u, 255u, 0xFFFFFFFFu})
        EXPECT_EQ(defaults.MakeDefaultSVMask(system), nullptr) << system;
    bool allFree = true;
    // The failed calls took no object from the pool, or returned any they took.
    pool.ForEach([&](COLIXPacketBase& p) { allFree = allFree && p.IsFree(); });
    EXPECT_TRUE(allFree);
}

TEST(ModuleConfigSettings, ReadFromConfigTxtWithTheirDefaultsWhenAbsent)
{
    olixtest::TempDataRoot root;
    // No Config.txt exists in the new root, so the settings come back as their defaults: enabled
    // and datum 0.
    CConfigManager::DeleteInstance();
    ModuleConfigSettings settings = ModuleConfigSettings::FromConfigManager();
    EXPECT_TRUE(settings.beidouSbasEnable);
    EXPECT_EQ(settings.glonassRtcm23Datum, 0u);

    const std::filesystem::path folder = root.Path() / "Windows" / "OLIXData";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Config.txt") << "BEIDOU_SBAS_ENABLE = 0\nGLONASS_RTCM23_DATUM = 1\n";
    // The instance is dropped so the next read loads the file just written.
    CConfigManager::DeleteInstance();
    settings = ModuleConfigSettings::FromConfigManager();
    EXPECT_FALSE(settings.beidouSbasEnable);
    EXPECT_EQ(settings.glonassRtcm23Datum, 1u);
    CConfigManager::DeleteInstance();
}

} // namespace
