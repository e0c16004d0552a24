// The platform manager: product identity, factory data, LED patterns, reset requests, the registry
// values it keeps, time zone and battery, the receiver information and the status plug-in.
#include "SpineFixture.h"

#include "Host/OLIXSvc/core/MessageFormat.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/ReceiverInfo.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"
#include "Platform/MessageQueue.h"
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fstream>
#include <limits>

namespace {

// Each test gets its own SpineEnvironment; the helpers change platform.txt or the factory registry
// values and then delete the manager singleton, so that the instance returned by the next
// Manager() call is a new one that sees the changed data.
class PlatformManager : public testing::Test {
protected:
    void SetPlatform(const std::string& lines)
    {
        // The temporary stream truncates any earlier platform text and is closed at the end of the
        // statement, so the file is complete before the singleton is dropped.
        std::ofstream(m_environment.Root() / "platform.txt") << lines;
        CPellowHostManager::DeleteInstance();
    }
    // Each UTF-16 unit is stored low byte first, so u"A1" becomes {0x41,0,0x31,0} plus {0,0} when
    // terminated; leaving out the terminator lets a test hand the reader a value with no end
    // marker.
    void SetFactoryText(uint32_t item, const std::u16string& text, bool terminated = true)
    {
        std::vector<uint8_t> bytes;
        for (char16_t unit : text)
            bytes.insert(bytes.end(), {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)});
        if (terminated)
            bytes.insert(bytes.end(), {0, 0});
        SetFactoryBytes(item, bytes);
    }
    // The value is named after the item in decimal (item 45 is stored as "45") under
    // Platform\FactoryData; if an ASSERT fails, the helper returns before DeleteInstance.
    void SetFactoryBytes(uint32_t item, const std::vector<uint8_t>& bytes)
    {
        plat::RegKey key;
        ASSERT_EQ(key.Create(plat::HKEY_LOCAL_MACHINE, "Platform\\FactoryData"), plat::ERROR_SUCCESS);
        ASSERT_EQ(key.SetBinary(std::to_string(item), bytes.data(), static_cast<uint32_t>(bytes.size())),
                  plat::ERROR_SUCCESS);
        CPellowHostManager::DeleteInstance();
    }
    CPellowHostManager& Manager() { return *CPellowHostManager::GetInstance(); }
    // "<missing>" stays when SYSTEM\RECEIVER cannot be opened; GetString's result is discarded, so
    // the caller sees whatever it left in value.
    std::string ReceiverString(const char* name)
    {
        plat::RegKey key;
        std::string value = "<missing>";
        if (key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER") == plat::ERROR_SUCCESS)
            (void)key.GetString(name, value);
        return value;
    }
    // Reads a string from the named page key under TalvikHome, using the same "<missing>"
    // convention as ReceiverString.
    std::string PluginString(const char* page, const char* name)
    {
        plat::RegKey key;
        std::string value = "<missing>";
        if (key.Open(plat::HKEY_LOCAL_MACHINE, std::string("Software\\Microsoft\\CHome\\TalvikHome\\") + page) ==
            plat::ERROR_SUCCESS)
            (void)key.GetString(name, value);
        return value;
    }
    // 0xDEAD marks an unreadable Updated value, so a real 0 or 1 can be told apart from it.
    uint32_t Updated()
    {
        plat::RegKey key;
        uint32_t value = 0xDEAD;
        if (key.Open(plat::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\CHome\\TalvikHome") == plat::ERROR_SUCCESS)
            (void)key.GetDword("Updated", value);
        return value;
    }
    // Uses Open rather than Create, so the CondensedPage key must already exist, as
    // InstallStatusPlugin leaves it.
    void SetTemplate(const char* text)
    {
        plat::RegKey key;
        ASSERT_EQ(key.Open(plat::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\CHome\\TalvikHome\\CondensedPage"),
                  plat::ERROR_SUCCESS);
        ASSERT_EQ(key.SetString("StatusTracking", text), plat::ERROR_SUCCESS);
    }

    spinetest::SpineEnvironment m_environment;
};

// One table row: DetectProduct's two inputs, then the expected product code, model family, model
// name and hardware code.
struct Detection {
    uint32_t number;
    uint32_t revision;
    uint32_t product;
    uint32_t family;
    const char* name;
    int32_t hardware;
};

class ProductDetection : public testing::TestWithParam<Detection> {};

// The name and hardware code come from the product code alone; only the family is checked on the
// identity itself.
TEST_P(ProductDetection, GivesProductFamilyNameAndHardware)
{
    const Detection& d = GetParam();
    const ProductIdentity identity = DetectProduct(d.number, d.revision);
    EXPECT_EQ(identity.productCode, d.product);
    EXPECT_EQ(identity.modelFamily, d.family);
    EXPECT_STREQ(ModelNameOf(identity.productCode), d.name);
    EXPECT_EQ(HardwareCodeOf(identity.productCode), d.hardware);
}

// In these rows the revision changes only the family (157 with revision 7 gives family 6, with
// revision 6 family 2); numbers 1, 2, 5, 6 and 7 map to other product codes; 165, 4 and 99 give
// product 0, "UNKNOWN" and -1; 158 has no name but still has hardware code 372.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ProductDetection,
    testing::Values(Detection{150, 0, 150, 1, "Talvik-A1", 318}, Detection{157, 7, 157, 6, "Brevant-A", 396},
                    Detection{157, 6, 157, 2, "Brevant-A", 396}, Detection{158, 0, 158, 3, "UNKNOWN", 372},
                    Detection{163, 0, 163, 4, "Talvik-C1", 408}, Detection{165, 0, 0, 0, "UNKNOWN", -1},
                    Detection{1, 0, 161, 1, "Talvik-B1x", 319}, Detection{2, 0, 159, 2, "Brevant-B", 395},
                    Detection{4, 0, 0, 0, "UNKNOWN", -1}, Detection{5, 0, 167, 5, "Talvik-E1x", 319},
                    Detection{6, 0, 159, 6, "Brevant-B", 395}, Detection{7, 0, 158, 7, "UNKNOWN", 372},
                    Detection{99, 0, 0, 0, "UNKNOWN", -1}));

// Without platform.txt the data root describes product 161, which is a host-mode model; 157 with
// revision 7 is also one, and 163 is not.
TEST_F(PlatformManager, TheDataRootsHandheldDecidesTheRunMode)
{
    EXPECT_TRUE(Manager().IsHostModeModel()) << "the default handheld is a host-mode model";
    EXPECT_EQ(Manager().GetProductCode(), 161u);
    SetPlatform("product 157\nboard-revision 7\n");
    EXPECT_EQ(Manager().GetModelFamily(), 6u);
    EXPECT_TRUE(Manager().IsHostModeModel());
    SetPlatform("product 163\n");
    EXPECT_FALSE(Manager().IsHostModeModel());
}

// The words are little-endian, so {7,0,0,0} reads as 7; the pairs show FactoryValue(1) reads item
// 45 and FactoryValue(20) reads item 101, while absent items fall back to their defaults,
// 0xFFFFFFFF for index 2 and 0 for indexes 8 and 0.
TEST_F(PlatformManager, FactoryItemsFillTheirWordsAndMissingOnesKeepTheDefault)
{
    SetFactoryBytes(45, {7, 0, 0, 0});
    SetFactoryBytes(101, {0x65, 0, 0, 0});
    EXPECT_EQ(Manager().FactoryValue(1), 7u);
    EXPECT_EQ(Manager().FactoryValue(20), 0x65u);
    EXPECT_EQ(Manager().FactoryValue(2), 0xFFFFFFFFu);
    EXPECT_EQ(Manager().FactoryValue(8), 0u) << "item 55 defaults to 0";
    EXPECT_EQ(Manager().FactoryValue(0), 0u);
}

TEST_F(PlatformManager, LedPatternsAreSentOnceUntilReset)
{
    plat::MsgQueueOptions options;
    options.maxMessageSize = kLedRecordSize;
    options.readAccess = true;
    // The reader queue must exist before the manager writes, with records of exactly
    // kLedRecordSize bytes.
    plat::Handle reader = plat::CreateMsgQueue("LedNotifications", options);
    // Drains the queue without waiting (timeout 0), checks that each record is the one
    // MakeLedRecord builds from its byte 8, and collects those codes in order.
    auto sent = [&] {
        std::vector<uint8_t> codes;
        LedRecord record{};
        uint32_t size = 0;
        while (plat::ReadMsgQueue(reader, record.data(), kLedRecordSize, &size, 0, nullptr)) {
            EXPECT_EQ(record, MakeLedRecord(record[8]));
            codes.push_back(record[8]);
        }
        return codes;
    };
    Manager().SetLedPattern(3);
    // A repeat of the current pattern sends nothing, so two calls give a single record with code
    // 2.
    Manager().SetLedPattern(3);
    EXPECT_EQ(sent(), (std::vector<uint8_t>{2}));
    Manager().ResetLedPattern();
    Manager().SetLedPattern(3);
    Manager().ResetLedPattern();
    Manager().SetLedPattern(0);
    // Of these four calls, which include two resets, only one record, code 2, comes out.
    EXPECT_EQ(sent(), (std::vector<uint8_t>{2}));
    Manager().SetLedPattern(5);
    Manager().SetLedPattern(3);
    Manager().SetLedPattern(1);
    Manager().SetLedPattern(2);
    // Four calls with different patterns give three records, codes 2, 1 and 1.
    EXPECT_EQ(sent(), (std::vector<uint8_t>{2, 1, 1}));
}

TEST_F(PlatformManager, AResetRequestIsPostedToTheServiceQueueAndDroppedWhenItIsFull)
{
    plat::MsgQueueOptions options;
    options.maxMessages = kServiceQueueDepth;
    options.maxMessageSize = 2;
    options.readAccess = true;
    // Depth and a 2-byte message size match the service queue, so the manager's writes can be
    // filled up to capacity.
    plat::Handle reader = plat::CreateMsgQueue(kServiceQueueName, options);
    EXPECT_TRUE(Manager().RequestReceiverReset(true));
    ServiceEventMessage message{};
    uint32_t size = 0;
    ASSERT_TRUE(plat::ReadMsgQueue(reader, &message, 2, &size, 0, nullptr));
    // A reset request with true arrives as event 6 with parameter 0.
    EXPECT_EQ(message.event, 6);
    EXPECT_EQ(message.parameter, 0);
    // After the read the queue is empty, so kServiceQueueDepth posts fill it; the next post
    // returns false instead of blocking.
    for (uint32_t i = 0; i < kServiceQueueDepth; ++i)
        EXPECT_TRUE(Manager().RequestReceiverReset(false));
    EXPECT_FALSE(Manager().RequestReceiverReset(false));
}

TEST_F(PlatformManager, TheLastKnownPositionIsNineLittleEndianWords)
{
    ASSERT_EQ(Manager().SaveLastKnownPosition(1, 2, 3, 4, 5, 6, 7, 8, 0x01020304), plat::ERROR_SUCCESS);
    plat::RegKey key;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
    ASSERT_EQ(key.GetBinary("LKP", bytes), plat::ERROR_SUCCESS);
    // Nine 32-bit words take 36 bytes; the last word, 0x01020304, is stored as 04 03 02 01, so
    // byte 32 is 4 and byte 35 is 1.
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[32], 4);
    EXPECT_EQ(bytes[35], 1);
}

TEST_F(PlatformManager, TheUtcOffsetIsAFloatAndOnlyAPlausibleOneIsRead)
{
    ASSERT_EQ(Manager().SetLastUTCGPSOffset(18), plat::ERROR_SUCCESS);
    plat::RegKey key;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
    ASSERT_EQ(key.GetBinary("Last Known UTCGPS Offset", bytes), plat::ERROR_SUCCESS);
    // These are the little-endian IEEE bytes of 18.0f, so the offset is stored as a float, not an
    // integer.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x00, 0x90, 0x41}));
    EXPECT_EQ(Manager().GetLastUTCGPSOffset(), 18u);
    // A negative value, a huge value and NaN written straight into the registry all read back as
    // 0, as does a deleted value.
    for (float hostile : {-5.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        ASSERT_EQ(key.SetBinary("Last Known UTCGPS Offset", &hostile, 4), plat::ERROR_SUCCESS);
        EXPECT_EQ(Manager().GetLastUTCGPSOffset(), 0u) << hostile;
    }
    ASSERT_EQ(key.DeleteValue("Last Known UTCGPS Offset"), plat::ERROR_SUCCESS);
    EXPECT_EQ(Manager().GetLastUTCGPSOffset(), 0u);
}

TEST_F(PlatformManager, TheDeviceSerialHasTenCharactersOrNone)
{
    // Ten characters plus the terminator.
    char serial[11];
    Manager().GetDeviceSerial(serial);
    // With no factory item 0, the serial is ten question marks.
    EXPECT_STREQ(serial, "??????????") << "an unreadable serial number";
    SetFactoryText(0, u"A123456789");
    Manager().GetDeviceSerial(serial);
    EXPECT_STREQ(serial, "A123456789");
    SetFactoryText(0, u"A12345678");
    Manager().GetDeviceSerial(serial);
    // A nine-character serial gives an empty string rather than a short one.
    EXPECT_STREQ(serial, "");
    SetFactoryText(0, u"ABCDEFGHIJKLMNOPQRSTU", false); // fills the buffer without a terminator
    // Twenty-one units with no terminator read as the first twenty, so ReadSerialNumber stops at
    // twenty characters.
    EXPECT_EQ(ReadSerialNumber(), "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(PlatformManager, VersionBuildDateAndTimeZone)
{
    uint32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(Manager().GetServiceVersion(&a, &b, &c), 4u);
    // Packing the parts as a*10000+b*100+c gives 40202 for version 4.2.2, and the call returns the
    // major part 4.
    EXPECT_EQ(a * 10000 + b * 100 + c, 40202u);
    EXPECT_EQ(Manager().GetBuildDate(&a, &b, &c), 0u);
    // Day, month and year pack as 12*1000000 + 11*10000 + 2014 = 12112014.
    EXPECT_EQ(a * 1000000 + b * 10000 + c, 12112014u);
    ::setenv("TZ", "XXX-1:30", 1); // ninety minutes east of Greenwich
    ::tzset();
    // In a POSIX TZ string a negative offset means east of Greenwich, and both parts come back
    // with the same sign: -1 hour and -30 minutes.
    int32_t hours = 0, minutes = 0;
    Manager().GetTimeZoneOffset(&hours, &minutes);
    EXPECT_EQ(hours, -1);
    EXPECT_EQ(minutes, -30);
}

// Platform text, then the expected voltage, AC value, battery life, charge state and presence.
struct Battery {
    const char* platform;
    float voltage;
    float ac;
    float life;
    uint32_t chargeState;
    uint32_t present;
};

class PowerStatus : public PlatformManager, public testing::WithParamInterface<Battery> {};

TEST_P(PowerStatus, ReadsTheBattery)
{
    SetPlatform(GetParam().platform);
    float out[6];
    uint32_t chargeState = 0, present = 0;
    // Of the six float outputs, only indexes 0, 1 and 3 are checked; the call returns 1 in every
    // row.
    EXPECT_EQ(Manager().GetPowerStatus(&out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &chargeState, &present), 1u);
    EXPECT_NEAR(out[0], GetParam().voltage, 1e-6);
    EXPECT_FLOAT_EQ(out[1], GetParam().ac);
    EXPECT_FLOAT_EQ(out[3], GetParam().life);
    EXPECT_EQ(chargeState, GetParam().chargeState);
    EXPECT_EQ(present, GetParam().present);
}

INSTANTIATE_TEST_SUITE_P(
    Batteries, PowerStatus,
    testing::Values(
        Battery{"ac-line 1\nbattery-flag 8\nbattery-voltage 4100\nbattery-percent 80\n", 0.41f, 1.5f, 80.0f, 1, 1},
        Battery{"ac-line 0\nbattery-flag 1\nbattery-voltage 3700\n", 0.37f, 0.0f, 50.0f, 0, 1},
        Battery{"ac-line 1\nbattery-flag 1\n", 0.0f, 1.5f, 50.0f, 2, 1},
        Battery{"battery-flag 0x80\n", 0.0f, 1.5f, 50.0f, 3, 0}, Battery{"battery-flag 255\n", 0.0f, 1.5f, 50.0f, 3, 0}));

TEST_F(PlatformManager, ReceiverInformationOfAProduct)
{
    SetPlatform("product 151\n");
    Manager().PublishReceiverInfo();
    // The Firmware string joins FirmwareVersion and FirmwareDate with ", ".
    EXPECT_EQ(ReceiverString("Name"), "H");
    EXPECT_EQ(ReceiverString("FirmwareVersion"), "v4.02.2");
    EXPECT_EQ(ReceiverString("FirmwareDate"), "Wednesday, November 12, 2014");
    EXPECT_EQ(ReceiverString("Firmware"), "v4.02.2, Wednesday, November 12, 2014");
    EXPECT_EQ(ReceiverString("NumChannels"), "142");
    EXPECT_EQ(ReceiverString("BDS"), "B1/SBAS");
    EXPECT_EQ(ReceiverString("QZSS"), "L1/L1-SAIF/L2");
    plat::RegKey key;
    // sdcm starts at 9, so reading 0 proves the value was written.
    uint32_t id = 0, sdcm = 9;
    ASSERT_EQ(key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
    ASSERT_EQ(key.GetDword("ID", id), plat::ERROR_SUCCESS);
    ASSERT_EQ(key.GetDword("SDCM", sdcm), plat::ERROR_SUCCESS);
    EXPECT_EQ(id, 151u);
    EXPECT_EQ(sdcm, 0u);
    SetPlatform("product 150\n");
    // With SBAS disabled in the config, product 150 publishes BDS "B1" instead of "B1/SBAS".
    m_environment.SetConfig("BEIDOU_SBAS_ENABLE = 0\n");
    Manager().PublishReceiverInfo();
    EXPECT_EQ(ReceiverString("Name"), "T");
    EXPECT_EQ(ReceiverString("BDS"), "B1");
}

TEST_F(PlatformManager, NothingIsPublishedForProduct158)
{
    SetPlatform("product 158\n");
    Manager().PublishReceiverInfo();
    plat::RegKey key;
    // For product 158 not even the SYSTEM\RECEIVER key is created.
    EXPECT_NE(key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
}

TEST_F(PlatformManager, ARepeatedStatusTogglesUpdatedOnce)
{
    m_environment.InstallStatusPlugin(7);
    // The same text goes to both CondensedPage Status and GNSS_Status BottomText.
    Manager().SetStatus(2, 7, 5, 1);
    EXPECT_EQ(PluginString("CondensedPage", "Status"), "Tracking: GPS 7, GLN 5, SBAS 1");
    EXPECT_EQ(PluginString("GNSS_Status", "BottomText"), "Tracking: GPS 7, GLN 5, SBAS 1");
    EXPECT_EQ(Updated(), 1u) << "7 is written as 1";
    // The same counts give the same text, so Updated does not flip; a changed GPS count flips it
    // to 0.
    Manager().SetStatus(2, 7, 5, 1);
    EXPECT_EQ(Updated(), 1u);
    Manager().SetStatus(2, 8, 5, 1);
    EXPECT_EQ(Updated(), 0u);
    // State 9 writes "Disconnected" and ignores the counts.
    Manager().SetStatus(9, 0, 0, 0);
    EXPECT_EQ(PluginString("CondensedPage", "Status"), "Disconnected");
}

// Status and BottomText are preset to "Error"; on product 151 the label keeps its "?" and Updated
// stays 1, while on 161 the label becomes "Talvik-B".
TEST_F(PlatformManager, TheLabelIsCompletedOnProduct161Only)
{
    m_environment.InstallStatusPlugin(1);
    plat::RegKey page;
    ASSERT_EQ(page.Open(plat::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\CHome\\TalvikHome\\CondensedPage"),
              plat::ERROR_SUCCESS);
    ASSERT_EQ(page.SetString("PluginLabel", "Talvik-?"), plat::ERROR_SUCCESS);
    ASSERT_EQ(page.SetString("Status", "Error"), plat::ERROR_SUCCESS);
    plat::RegKey gnss;
    ASSERT_EQ(gnss.Open(plat::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\CHome\\TalvikHome\\GNSS_Status"),
              plat::ERROR_SUCCESS);
    ASSERT_EQ(gnss.SetString("BottomText", "Error"), plat::ERROR_SUCCESS);
    SetPlatform("product 151\n");
    Manager().SetStatus(4, 0, 0, 0);
    EXPECT_EQ(PluginString("CondensedPage", "PluginLabel"), "Talvik-?");
    EXPECT_EQ(Updated(), 1u);
    SetPlatform("product 161\n");
    Manager().SetStatus(4, 0, 0, 0);
    EXPECT_EQ(PluginString("CondensedPage", "PluginLabel"), "Talvik-B");
    EXPECT_EQ(Updated(), 0u) << "toggled although the status text did not change";
}

TEST_F(PlatformManager, AMissingPluginKeyIsNeverCreated)
{
    // With no plugin installed, SetStatus must not create the TalvikHome key.
    Manager().SetStatus(2, 1, 2, 3);
    plat::RegKey key;
    EXPECT_NE(key.Open(plat::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\CHome\\TalvikHome"), plat::ERROR_SUCCESS);
}

TEST_F(PlatformManager, HostileTemplatesGiveBoundedTextThatCanBeReadBack)
{
    m_environment.InstallStatusPlugin(0);
    const std::string longTemplate(300, 'x');
    // Templates with out-of-range inserts, oversized widths, a string spec, a 300-character text
    // and literal percent pairs must each give at most 63 characters that can be read back.
    for (const char* hostile : {"%1!s! %4 %3!n! %2!999999d!", longTemplate.c_str(), "%%s%%n %1!u!"}) {
        SetTemplate(hostile);
        Manager().SetStatus(2, 1, 2, 3);
        const std::string text = PluginString("CondensedPage", "Status");
        EXPECT_LE(text.size(), 63u) << hostile;
        EXPECT_NE(text, "<missing>");
    }
    // The last template leaves "%%" as "%" and formats insert 1 as "1".
    EXPECT_EQ(PluginString("CondensedPage", "Status"), "%s%n 1");
    // "%0" ends the text at once, so the result is empty and the earlier status is kept.
    SetTemplate("%0");
    Manager().SetStatus(2, 1, 2, 3);
    EXPECT_EQ(PluginString("CondensedPage", "Status"), "%s%n 1") << "an empty text leaves the status";
}

struct FormatCase {
    const char* text;
    const char* formatted;
};

class MessageText : public testing::TestWithParam<FormatCase> {};

TEST_P(MessageText, FormatsOnlyNumberInserts)
{
    // The third insert is 0xFFFFFFFF, which shows how signed and unsigned specs differ.
    const uint32_t inserts[3] = {4, 2, 0xFFFFFFFF};
    EXPECT_EQ(FormatMessageText(GetParam().text, inserts, 3), GetParam().formatted);
}

// A bare %n prints decimal; %d reads 0xFFFFFFFF as -1; !s! and inserts past the count print
// nothing; %% gives % and an unknown %z stays as it is; %0 stops output; widths and zero padding
// apply; width 99 makes the whole result empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, MessageText,
    testing::Values(FormatCase{"v%1!d!.%2!02d!.%3!u!", "v4.02.4294967295"}, FormatCase{"%3!d! %3!x! %3!X!", "-1 ffffffff FFFFFFFF"},
                    FormatCase{"%1 and %2", "4 and 2"}, FormatCase{"%1!s!|%4|%9!u!", "||"},
                    FormatCase{"100%% %z%", "100% %z%"}, FormatCase{"before%0after", "before"},
                    FormatCase{"%1!5u!|%1!05d!", "    4|00004"}, FormatCase{"%1!99d!", ""}));

TEST(MessageTextBound, NeverCutsACharacter)
{
    const uint32_t none[1] = {0};
    // With a bound of 2, "é" takes more than one byte and would not fit after "a", so it is
    // dropped whole rather than split.
    EXPECT_EQ(FormatMessageText("aé", none, 0, 2), "a");
    EXPECT_EQ(FormatMessageText("abc", none, 0, 2), "ab");
}

struct DateCase {
    uint32_t year, month, day;
    const char* text;
};

class LongDate : public testing::TestWithParam<DateCase> {};

TEST_P(LongDate, IsWrittenOrUnknown)
{
    EXPECT_EQ(FormatDate(GetParam().year, GetParam().month, GetParam().day), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Dates, LongDate,
                         testing::Values(DateCase{2014, 11, 12, "Wednesday, November 12, 2014"},
                                         DateCase{2000, 2, 29, "Tuesday, February 29, 2000"},
                                         DateCase{2014, 2, 31, "?? ??? ????"}, DateCase{2014, 13, 1, "?? ??? ????"},
                                         DateCase{2014, 1, 0, "?? ??? ????"}, DateCase{2101, 1, 1, "?? ??? ????"}));

} // namespace
