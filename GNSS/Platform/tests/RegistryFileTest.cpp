/*
 * Tests the text form of the registry hive. ParseRegistryText turns lines under a header into a
 * RegHive of keys and typed values and counts the lines it skips. FormatRegistryText writes a hive
 * back out, and the Decode, Encode and Normalize helpers convert value data to and from bytes.
 * Keys and value names are found regardless of case, as the lookups in other spellings show.
 */
#include "Platform/RegistryFile.h"

#include <gtest/gtest.h>

namespace {

using namespace plat;

TEST(RegistryFile, ReadsEveryTypeAndWritesItBack)
{
    const char* text = "OLIX REGISTRY 1\n"
                       "; a comment\n"
                       "\n"
                       "[HKEY_LOCAL_MACHINE\\SYSTEM\\RECEIVER]\r\n"
                       "\"Svc\"=\"/opt/olix/lib/libOLIXSvc.so\"\n"
                       "\"IsEnabled\"=dword:00000001\n"
                       "\"LKP\"=hex:1a,07,00,ff\n"
                       "\"Names\"=multi_sz:\"first\",\"a \\\"quoted\\\" \\\\ one\"\n"
                       "@=\"default\"\n"
                       "\"Empty\"=hex:\n"
                       "\"Tab\\tName\"=\"line\\nbreak \\x01 \xc3\xa9\"\n";
    // Starts at a nonzero value so that a parse setting it to 0 is visible.
    size_t bad = 99;
    RegHive hive = ParseRegistryText(text, &bad);
    EXPECT_EQ(bad, 0u);
    const RegKeyEntry* key = hive.FindKey("hkey_local_machine\\system\\receiver");
    ASSERT_TRUE(key);
    // The seven values are Svc, IsEnabled, LKP, Names, the "@" default, Empty and the tab-named
    // one.
    ASSERT_EQ(key->values.size(), 7u);
    EXPECT_EQ(DecodeRegString(RegHive::FindValue(*key, "svc")->data), "/opt/olix/lib/libOLIXSvc.so");
    // A dword is stored as 4 little-endian bytes.
    EXPECT_EQ(RegHive::FindValue(*key, "IsEnabled")->data, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(RegHive::FindValue(*key, "LKP")->data, (std::vector<uint8_t>{0x1a, 0x07, 0x00, 0xff}));
    EXPECT_EQ(DecodeRegMultiString(RegHive::FindValue(*key, "Names")->data),
              (std::vector<std::string>{"first", "a \"quoted\" \\ one"}));
    // "@" holds the value whose name is empty.
    EXPECT_EQ(DecodeRegString(RegHive::FindValue(*key, "")->data), "default");
    EXPECT_EQ(DecodeRegString(RegHive::FindValue(*key, "Tab\tName")->data), "line\nbreak \x01 \xc3\xa9");
    EXPECT_NE(hive.FindKey("HKEY_LOCAL_MACHINE\\SYSTEM"), nullptr); // parents exist

    // Writing the hive out and parsing it again must give an equal hive.
    RegHive again = ParseRegistryText(FormatRegistryText(hive), &bad);
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(again, hive);
}

TEST(RegistryFile, SkipsOnlyTheLinesThatDoNotParse)
{
    const char* text = "\"Orphan\"=dword:1\n"      // before any key
                       "[HKEY_LOCAL_MACHINE\\A]\n"
                       "\"Good\"=dword:2a\n"
                       "\"TooLong\"=dword:123456789\n"
                       "\"BadHex\"=hex:1,2\n"
                       "\"Open\"=\"no end\n"
                       "\"Empty\"=multi_sz:\"\"\n"
                       "[HKEY_LOCAL_MACHINE\\\\B]\n"
                       "[HKEY_LOCAL_MACHINE\\a]\n"  // the same key in another case
                       "\"Second\"=\"s\"\n";
    size_t bad = 0;
    RegHive hive = ParseRegistryText(text, &bad);
    // The six skipped lines are Orphan, TooLong (9 hex digits), BadHex (single digits), Open (no
    // closing quote), Empty (an empty multi_sz item) and the key with a doubled separator.
    EXPECT_EQ(bad, 6u);
    const RegKeyEntry* key = hive.FindKey("HKEY_LOCAL_MACHINE\\A");
    ASSERT_TRUE(key);
    // "[...\\a]" reopens key A, so Second joins Good there.
    ASSERT_EQ(key->values.size(), 2u);
    // "2a" is read as hexadecimal and stored little-endian.
    EXPECT_EQ(key->values[0].data, (std::vector<uint8_t>{0x2a, 0, 0, 0}));
    EXPECT_EQ(key->values[1].name, "Second");
}

// Text ends at its first zero unit, so an escaped zero could never be written back as read: a line
// that holds one is refused, in a name as in text.
TEST(RegistryFile, RefusesAnEscapedZeroAndDataOverTheLimit)
{
    // Builds "hex:" followed by count items of "ab", separated by commas.
    auto hexBytes = [](size_t count) {
        std::string out = "hex:";
        for (size_t i = 0; i < count; ++i)
            out += i ? ",ab" : "ab";
        return out;
    };
    struct Case {
        std::string line;
        bool ok;
    } cases[] = {
        {"\"Text\"=\"a\\x01b\"", true},
        {"\"Text\"=\"a\\x00b\"", false},
        {"\"Na\\x00me\"=dword:1", false},
        {"\"List\"=multi_sz:\"a\\x00\",\"b\"", false},
        {"\"Big\"=" + hexBytes(kMaxRegDataBytes), true},
        {"\"Big\"=" + hexBytes(kMaxRegDataBytes + 1), false},
    };
    for (const Case& c : cases) {
        size_t bad = 0;
        RegHive hive = ParseRegistryText("[HKEY_LOCAL_MACHINE\\K]\n" + c.line + "\n", &bad);
        EXPECT_EQ(bad, c.ok ? 0u : 1u) << c.line.substr(0, 40);
        ASSERT_TRUE(hive.FindKey("HKEY_LOCAL_MACHINE\\K"));
        // A refused line drops only its value; the key itself still exists.
        EXPECT_EQ(hive.FindKey("HKEY_LOCAL_MACHINE\\K")->values.size(), c.ok ? 1u : 0u) << c.line.substr(0, 40);
    }
}

TEST(RegistryFile, TextDataKeepsThePlatformSizes)
{
    struct Case {
        uint32_t type;
        std::vector<uint8_t> in;
        bool ok;
        std::vector<uint8_t> out;
    } cases[] = {
        {REG_SZ, {'G', 0, 'P', 0, 'S', 0}, true, {'G', 0, 'P', 0, 'S', 0, 0, 0}},      // terminator added
        {REG_SZ, {'A', 0, 0, 0, 'B', 0, 0, 0}, true, {'A', 0, 0, 0}},                  // stops at the first
        {REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0}, true, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {REG_MULTI_SZ, {}, true, {0, 0}},
        {REG_DWORD, {1, 2, 3}, false, {}},
        {REG_NONE, {1}, false, {}},
        {REG_BINARY, {}, true, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(NormalizeRegData(c.type, c.in.data(), c.in.size(), out), c.ok) << c.type;
        // The output is compared only for accepted data.
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.type;
        }
    }
    EXPECT_EQ(EncodeRegString("\xf0\x9f\x9b\xb0").size(), 6u); // one surrogate pair and the terminator
}

} // namespace
