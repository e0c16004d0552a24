/*
 * Exercises RegKey against a fresh data root per test, so every test starts from an empty hive.
 * The tests cover names and paths matched without regard to case, the error code for each misuse,
 * sizes counted in 16-bit units, enumeration, deleting whole trees, exact limits on names and
 * data, and reading a hive file that was rewritten by hand. HiveText reads the stored file
 * directly when a test has to check how a value was written to disk rather than only what RegKey
 * returns.
 */
#include "Platform/Registry.h"

#include "Platform/HiveStore.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using namespace plat;

// Reads the whole hive file as one string. Tests call it to check the spelling and format a value
// was written with, which RegKey's readers don't show.
std::string HiveText()
{
    std::ifstream in(HiveStore::HivePath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Registry, TypedValuesRoundTripWithoutRegardToCase)
{
    olixtest::TempDataRoot root;
    RegKey key;
    bool created = false;
    // `created` is set only when the key did not exist before, so a fresh root must report true
    // here.
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER", &created), ERROR_SUCCESS);
    EXPECT_TRUE(created);
    ASSERT_EQ(key.SetDword("ColdBoot", 1), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("Svc", "/opt/lib/libOLIXSvc.so"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetMultiString("List", {"a", "bc"}), ERROR_SUCCESS);
    float offset = 18.0f;
    // A float is stored as its raw four bytes. It is compared with memcmp below, not as a number.
    ASSERT_EQ(key.SetBinary("Last Known UTCGPS Offset", &offset, sizeof offset), ERROR_SUCCESS);

    // A second handle opened with different casing must see every value the first handle wrote.
    RegKey other;
    ASSERT_EQ(other.Open(HKEY_LOCAL_MACHINE, "system\\receiver"), ERROR_SUCCESS);
    uint32_t dword = 0;
    std::string text;
    std::vector<std::string> items;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(other.GetDword("COLDBOOT", dword), ERROR_SUCCESS);
    EXPECT_EQ(dword, 1u);
    EXPECT_EQ(other.GetString("svc", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "/opt/lib/libOLIXSvc.so");
    EXPECT_EQ(other.GetMultiString("list", items), ERROR_SUCCESS);
    EXPECT_EQ(items, (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(other.GetBinary("last known utcgps offset", bytes), ERROR_SUCCESS);
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), &offset, 4));

    // A value set again keeps the spelling it was first written with.
    ASSERT_EQ(other.SetDword("COLDBOOT", 0), ERROR_SUCCESS);
    // The second HiveText call only prints the file when the check fails. The line shows that the
    // stored name keeps its first spelling "ColdBoot" and that a dword is written as eight hex
    // digits.
    EXPECT_NE(HiveText().find("\"ColdBoot\"=dword:00000000"), std::string::npos) << HiveText();
}

// Walks one handle through every outcome in order: unopened, opened, the wrong type, deleted
// twice, invalid names, and finally its key removed from under it.
TEST(Registry, ReportsMissingKeysValuesAndWrongTypes)
{
    olixtest::TempDataRoot root;
    RegKey key;
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, "SERVICES\\OLIX"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());
    uint32_t dword = 0;
    // A handle that failed to open answers reads with ERROR_INVALID_HANDLE, not
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(key.GetDword("IsEnabled", dword), ERROR_INVALID_HANDLE);
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "SERVICES\\OLIX"), ERROR_SUCCESS);
    EXPECT_EQ(key.GetDword("IsEnabled", dword), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(key.SetString("IsEnabled", "1"), ERROR_SUCCESS);
    // A value that exists but holds a string is not read as a DWORD.
    EXPECT_EQ(key.GetDword("IsEnabled", dword), ERROR_INVALID_DATATYPE);
    EXPECT_EQ(key.DeleteValue("isenabled"), ERROR_SUCCESS);
    // The first delete matches "IsEnabled" without regard to case, so the second finds nothing.
    EXPECT_EQ(key.DeleteValue("isenabled"), ERROR_FILE_NOT_FOUND);
    // An explicit length of 8 keeps the embedded NUL in the name, and such a name is refused.
    EXPECT_EQ(key.SetDword(std::string_view("Bad\0Name", 8), 1), ERROR_INVALID_PARAMETER);
    // A list with an empty element in its middle is refused as a whole.
    EXPECT_EQ(key.SetMultiString("Holes", {"a", "", "b"}), ERROR_INVALID_PARAMETER);
    // A control character in any path component makes the whole path invalid.
    EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, "A\\B\x01"), ERROR_INVALID_PARAMETER);

    // Another handle deletes the key: the first one sees it gone.
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "services"), ERROR_SUCCESS);
    // Deleting "services" takes SERVICES\OLIX with it. The still-open handle then gets
    // ERROR_KEY_DELETED, not a silent re-creation.
    EXPECT_EQ(key.SetDword("IsEnabled", 0), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "services"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_INVALID_PARAMETER);
}

// Text sizes are reported in bytes of UTF-16 including the terminator. For example, "L1/L2" is 5
// units plus 1, giving 12 bytes.
TEST(Registry, QueryValueCountsTextInSixteenBitUnits)
{
    olixtest::TempDataRoot root;
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("GPS", "L1/L2"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("Wide", "\xc3\xa9t\xc3\xa9"), ERROR_SUCCESS); // 3 characters, 6 UTF-8 bytes

    uint32_t type = 0, size = 0;
    // A null data pointer asks only for the type and the needed size.
    ASSERT_EQ(key.QueryValue("GPS", &type, nullptr, &size), ERROR_SUCCESS); // size only
    EXPECT_EQ(type, uint32_t(REG_SZ));
    EXPECT_EQ(size, 12u);
    char16_t small[3];
    size = sizeof small;
    // Six bytes cannot hold 12, so the call reports ERROR_MORE_DATA and still writes the needed
    // size.
    EXPECT_EQ(key.QueryValue("GPS", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);
    char16_t full[6];
    size = sizeof full;
    ASSERT_EQ(key.QueryValue("GPS", &type, full, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(full), u"L1/L2");

    std::string text;
    // The limit is in bytes of UTF-16. "été" is 3 units plus a terminator, which is 8 bytes, so 6
    // is too small and 8 fits.
    EXPECT_EQ(key.GetString("Wide", text, 6), ERROR_MORE_DATA);
    EXPECT_EQ(key.GetString("Wide", text, 8), ERROR_SUCCESS);
    EXPECT_EQ(text, "\xc3\xa9t\xc3\xa9");

    // Raw text may come without its terminator; it is stored with one.
    ASSERT_EQ(key.SetValue("CalStorePath", REG_SZ, u"\\x", 4), ERROR_SUCCESS);
    // u"\\x" given as 4 bytes is two units with no terminator. It is stored with one added, so 3
    // units make 6 bytes.
    ASSERT_EQ(key.QueryValue("CalStorePath", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    // Three bytes are refused as REG_DWORD data.
    EXPECT_EQ(key.SetValue("Odd", REG_DWORD, "abc", 3), ERROR_INVALID_PARAMETER);
    std::vector<uint8_t> big(kMaxRegDataBytes + 1);
    // One byte past kMaxRegDataBytes is refused.
    EXPECT_EQ(key.SetBinary("Big", big.data(), uint32_t(big.size())), ERROR_INVALID_PARAMETER);
}

// Sets up two subkeys and two values under SYSTEM\RECEIVER through differently cased paths, then
// checks enumeration and removal of the whole tree.
TEST(Registry, EnumeratesAndDeletesWholeTrees)
{
    olixtest::TempDataRoot root;
    RegKey cal, top;
    ASSERT_EQ(cal.Create(HKEY_LOCAL_MACHINE, "System\\Receiver\\Cal"), ERROR_SUCCESS);
    ASSERT_EQ(cal.SetDword("AutoCal", 1), ERROR_SUCCESS);
    ASSERT_EQ(top.Create(HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER\\FWUpgStr"), ERROR_SUCCESS);
    // Reopening `top` moves the handle from FWUpgStr up to the parent key.
    ASSERT_EQ(top.Open(HKEY_LOCAL_MACHINE, "system\\receiver"), ERROR_SUCCESS);
    ASSERT_EQ(top.SetDword("ID", 161), ERROR_SUCCESS);
    ASSERT_EQ(top.SetString("SN", "0123456789"), ERROR_SUCCESS);

    std::vector<std::string> keys, values;
    std::string name;
    // Enumeration runs by index until the first non-success. Index 2 is past the end and gives
    // ERROR_NO_MORE_ITEMS.
    for (uint32_t i = 0; top.EnumKey(i, name) == ERROR_SUCCESS; ++i)
        keys.push_back(name);
    uint32_t type = 0;
    for (uint32_t i = 0; top.EnumValue(i, name, &type) == ERROR_SUCCESS; ++i)
        values.push_back(name + ":" + std::to_string(type));
    // The values are listed as name and numeric type: 4 is REG_DWORD and 1 is REG_SZ.
    EXPECT_EQ(keys, (std::vector<std::string>{"Cal", "FWUpgStr"}));
    EXPECT_EQ(values, (std::vector<std::string>{"ID:4", "SN:1"}));
    EXPECT_EQ(top.EnumKey(2, name), ERROR_NO_MORE_ITEMS);

    RegKey sub;
    // Opens relative to an open key. Path reports the spelling the key was created with ("Cal"),
    // not the "CAL" asked for.
    ASSERT_EQ(sub.Open(top, "CAL"), ERROR_SUCCESS);
    EXPECT_EQ(sub.Path(), "HKEY_LOCAL_MACHINE\\System\\Receiver\\Cal");
    // Deleting Receiver removes Cal beneath it while System, its parent, remains.
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SYSTEM\\Receiver"), ERROR_SUCCESS);
    EXPECT_EQ(sub.Open(HKEY_LOCAL_MACHINE, "System\\Receiver\\Cal"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sub.Open(HKEY_LOCAL_MACHINE, "System"), ERROR_SUCCESS);
}

// A delete that matched paths by string prefix would also remove A\BC. This test requires only A\B
// and its own subtree to go.
TEST(Registry, DeletingAKeyLeavesASiblingThatSharesItsNamePrefix)
{
    olixtest::TempDataRoot root;
    RegKey key;
    for (const char* path : {"A\\B", "A\\B\\C", "A\\BC", "A\\BC\\D"})
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, path), ERROR_SUCCESS) << path;
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "a\\b"), ERROR_SUCCESS);
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, "A\\B\\C"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, "A\\BC"), ERROR_SUCCESS);
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, "A\\BC\\D"), ERROR_SUCCESS);
}

// Names may hold at most 255 UTF-16 units, counted in units rather than bytes or characters. Each
// 4-byte UTF-8 character in `pair` takes two units.
TEST(Registry, NamesAndDataAreBoundedExactlyAtTheirLimits)
{
    olixtest::TempDataRoot root;
    const std::string pair = "\xf0\x9f\x9b\xb0"; // two 16-bit units
    auto repeat = [](const std::string& unit, size_t count) {
        std::string out;
        while (count--)
            out += unit;
        return out;
    };
    // For example, 127 pairs plus 'k' is 254 + 1 = 255 units, which is accepted. 128 pairs is 256
    // units, which is refused.
    struct Name {
        std::string text;
        bool ok;
    } names[] = {
        {std::string(255, 'k'), true},
        {std::string(256, 'k'), false},
        {repeat(pair, 127) + "k", true}, // 255 units in 509 bytes
        {repeat(pair, 128), false},      // 256 units in 128 characters
    };
    RegKey parent, key;
    ASSERT_EQ(parent.Create(HKEY_LOCAL_MACHINE, "Limits"), ERROR_SUCCESS);
    // Each name is tried both as a subkey name and as a value name, and both must give the same
    // result.
    for (const Name& n : names) {
        const uint32_t expected = n.ok ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
        EXPECT_EQ(key.Create(parent, n.text), expected) << n.text.size();
        EXPECT_EQ(parent.SetDword(n.text, 1), expected) << n.text.size();
    }

    // REG_SZ data is raw UTF-16, so the next size past the limit is two bytes over. REG_BINARY is
    // refused at one byte over.
    struct Data {
        uint32_t type;
        size_t bytes; // the data as given; text counts its terminator
        bool ok;
    } data[] = {
        {REG_BINARY, kMaxRegDataBytes, true},
        {REG_BINARY, kMaxRegDataBytes + 1, false},
        {REG_SZ, kMaxRegDataBytes, true},
        {REG_SZ, kMaxRegDataBytes + 2, false},
    };
    for (const Data& d : data) {
        std::vector<uint8_t> bytes(d.bytes, 'x');
        // Zeroing the last two bytes gives the text a 16-bit terminator. The 'x' bytes before it
        // pair into non-zero units.
        if (d.type == REG_SZ)
            bytes[d.bytes - 1] = bytes[d.bytes - 2] = 0;
        EXPECT_EQ(parent.SetValue("Data", d.type, bytes.data(), uint32_t(bytes.size())),
                  d.ok ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER) << d.type << " " << d.bytes;
    }
    uint32_t size = 0;
    // The refused over-limit write left the earlier REG_SZ of kMaxRegDataBytes in place. Its full
    // size comes back, terminator included.
    ASSERT_EQ(parent.QueryValue("Data", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, kMaxRegDataBytes); // the largest text stored and read back whole
}

// The file is rewritten behind the open key. The next read must return the file's 2, not the 0
// this process wrote.
TEST(Registry, ReadsAHiveEditedByHand)
{
    olixtest::TempDataRoot root;
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDword("ColdBoot", 0), ERROR_SUCCESS);
    {
        std::ofstream out(HiveStore::HivePath(), std::ios::trunc);
        // The short hex form "dword:2" and an extra value are both accepted by the reader.
        out << "[HKEY_LOCAL_MACHINE\\SYSTEM\\RECEIVER]\n\"ColdBoot\"=dword:2\n\"Extra\"=\"yes\"\n";
    }
    uint32_t dword = 0;
    EXPECT_EQ(key.GetDword("ColdBoot", dword), ERROR_SUCCESS);
    EXPECT_EQ(dword, 2u);
}

} // namespace
