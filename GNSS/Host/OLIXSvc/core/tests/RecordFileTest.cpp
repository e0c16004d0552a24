// Binary record files: the codec, files written and read back, checked by an independent reader.
#include "Host/OLIXSvc/core/FileManager.h"

#include "LogCapture.h"
#include "LogTestSupport.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes Serialized(const Bytes& data, uint32_t room = CFileLogger::kBufferSize)
{
    auto record = std::make_unique<CBinaryRecord>();
    EXPECT_TRUE(record->SetData(data.data(), static_cast<uint32_t>(data.size())));
    Bytes out(room);
    uint32_t count = 0;
    if (!record->Serialize(out.data(), room, count))
        return {};
    out.resize(count);
    return out;
}

TEST(BinaryRecord, SerialisedForm)
{
    // The form is id 0x37, a zero byte, the data length as two little-endian bytes, the data, then
    // a 16-bit little-endian sum of the data bytes: 1 + 2 + 3 = 6.
    EXPECT_EQ(Serialized({1, 2, 3}), (Bytes{0x37, 0x00, 0x03, 0x00, 0x01, 0x02, 0x03, 0x06, 0x00}));
    // With no data, the record is only its 4-byte header and a zero sum.
    EXPECT_EQ(Serialized({}), (Bytes{0x37, 0x00, 0x00, 0x00, 0x00, 0x00}));
    Bytes ff = Serialized(Bytes(300, 0xFF));
    ASSERT_EQ(ff.size(), 306u);
    // 300 bytes of 0xFF sum to 76500.
    EXPECT_EQ(ff[304] | ff[305] << 8, 10964); // 76500 modulo 65536
    // The room must be larger than the record.
    EXPECT_TRUE(Serialized({1, 2, 3}, 9).empty());
    EXPECT_EQ(Serialized({1, 2, 3}, 10).size(), 9u);
    auto record = std::make_unique<CBinaryRecord>();
    Bytes big(4097);
    // 4097 bytes of data are refused; 4096 is the largest length, as LargestRecordAccepted shows.
    EXPECT_FALSE(record->SetData(big.data(), 4097));
}

struct ParseCase {
    const char* name;
    Bytes bytes;
    bool accepted;
};

// "flipped_data_byte" keeps the sum 6 over data summing to 7. The last case's length bytes read
// 0x1001, which is 4097, so it fails at the header.
const ParseCase kParseCases[] = {
    {"three_bytes", {0x37, 0, 3, 0, 1, 2, 3, 6, 0}, true},
    {"empty_data", {0x37, 0, 0, 0, 0, 0}, true},
    {"wrong_id", {0x38, 0, 3, 0, 1, 2, 3, 6, 0}, false},
    {"flipped_data_byte", {0x37, 0, 3, 0, 1, 2, 4, 6, 0}, false},
    {"longer_than_a_record", {0x37, 0, 0x01, 0x10}, false}, // 4097
};

class BinaryParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(BinaryParse, HeaderThenBody)
{
    const Bytes& b = GetParam().bytes;
    auto record = std::make_unique<CBinaryRecord>();
    bool ok = record->ParseHeader(b.data(), 4);
    if (ok) {
        // The body is the data plus its two sum bytes; for three data bytes, that is 5.
        uint32_t body = record->GetBodySize();
        // This holds each case to exactly one record, so the body checks cover the whole input.
        ASSERT_EQ(b.size(), 4 + body);
        ok = record->ParseBody(b.data() + 4, body);
        EXPECT_FALSE(record->ParseBody(b.data() + 4, body - 1)); // a body is exactly n + 2 bytes
    }
    EXPECT_EQ(ok, GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(BinaryRecord, BinaryParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BinaryRecord, LargestRecordAccepted)
{
    Bytes data(4096);
    // A varying pattern means a shift or reordering of bytes would show in the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    Bytes wire = Serialized(data);
    auto record = std::make_unique<CBinaryRecord>();
    ASSERT_TRUE(record->ParseHeader(wire.data(), 4));
    ASSERT_TRUE(record->ParseBody(wire.data() + 4, record->GetBodySize()));
    EXPECT_EQ(Bytes(record->Data(), record->Data() + record->Length()), data);
}

std::string Decode(const fs::path& file)
{
    // The path is single-quoted for the shell. The decoder prints one "length hex" line per record
    // and "cut" for a trailing partial record.
    return logtest::Run("/usr/bin/python3 " OLIX_CORE_TEST_SCRIPTS "/decode_binary_records.py '" + file.string() + "'");
}

TEST(BinaryFile, WrittenAndReadBackByteExact)
{
    olixtest::TempDataRoot root;
    auto manager = std::make_unique<CFileManager>();
    CLogFile* out = manager->CreateFile(eFileBinaryWrite);
    ASSERT_TRUE(out->Open("\\Windows\\OLIXData\\RxState", "CommsPortOpt"));
    Bytes first{1, 2, 3};
    Bytes second(300, 0xFF);
    ASSERT_TRUE(out->WriteBinary(first.data(), 3));
    ASSERT_TRUE(out->WriteBinary(second.data(), 300));
    // The file is read only after its writer and the manager are released, so everything must be
    // on disk by then.
    manager->ReleaseFile(out);
    manager.reset();

    // The service path "\Windows\OLIXData\RxState" lands below the temporary data root.
    fs::path path = root.Path() / "Windows" / "OLIXData" / "RxState" / "CommsPortOpt";
    std::string bytes = logtest::ReadFile(path);
    EXPECT_EQ(bytes.substr(0, 9), std::string("\x37\x00\x03\x00\x01\x02\x03\x06\x00", 9));
    // The 300 bytes of 0xFF appear as 600 hex letters "f".
    EXPECT_EQ(Decode(path), "3 010203\n300 " + std::string(600, 'f') + "\n");

    manager = std::make_unique<CFileManager>();
    CLogFile* in = manager->CreateFile(eFileBinaryRead);
    ASSERT_TRUE(in->Open("\\Windows\\OLIXData\\RxState", "CommsPortOpt"));
    uint8_t buffer[512];
    ASSERT_EQ(in->ReadBinary(buffer, sizeof buffer), 3u);
    EXPECT_EQ(Bytes(buffer, buffer + 3), first);
    ASSERT_EQ(in->ReadBinary(buffer, 200), 200u); // cut to the caller's buffer
    EXPECT_EQ(buffer[199], 0xFF);
    // The rest of the cut record is not returned later; the next read finds no record.
    EXPECT_EQ(in->ReadBinary(buffer, sizeof buffer), 0u);
}

// A file that ends inside a record yields the whole records before it and nothing more.
TEST(BinaryFile, ShortReadsYieldNoRecord)
{
    olixtest::TempDataRoot root;
    Bytes whole = Serialized({9, 8, 7});
    Bytes next = Serialized({5, 5, 5, 5});
    // The cuts of "next", a 10-byte record, fall inside the header (2), at its end (4), inside the
    // data (6) and before the last sum byte (9).
    for (size_t cut : {size_t{2}, size_t{4}, size_t{6}, next.size() - 1}) {
        fs::path path = root.Path() / ("cut" + std::to_string(cut));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(whole.data()), whole.size())
            .write(reinterpret_cast<const char*>(next.data()), cut);
        auto manager = std::make_unique<CFileManager>();
        CLogFile* in = manager->CreateFile(eFileBinaryRead);
        // With "\" as the folder, the file sits directly in the data root.
        ASSERT_TRUE(in->Open("\\", path.filename().c_str()));
        uint8_t buffer[16];
        EXPECT_EQ(in->ReadBinary(buffer, sizeof buffer), 3u) << cut;
        EXPECT_EQ(in->ReadBinary(buffer, sizeof buffer), 0u) << cut;
        EXPECT_EQ(Decode(path), "3 090807\ncut\n");
    }
}

TEST(BinaryFile, LongBlocksAndEmptyPoolAreRefused)
{
    olixtest::TempDataRoot root;
    LogCapture capture;
    auto manager = std::make_unique<CFileManager>();
    CLogFile* out = manager->CreateFile(eFileBinaryWrite);
    ASSERT_TRUE(out->Open("\\", "b.bin"));
    Bytes big(4097);
    EXPECT_FALSE(out->WriteBinary(big.data(), 4097));
    auto& pool = manager->GetBinaryPool();
    std::vector<CBinaryRecord*> held;
    // The binary pool is drained. The final failed Take logs the error once, before the two
    // refused writes log it twice more.
    while (CBinaryRecord* r = pool.Take())
        held.push_back(r);
    EXPECT_EQ(held.size(), 15u);
    EXPECT_FALSE(out->WriteBinary(big.data(), 1));
    EXPECT_FALSE(out->WriteBinary(big.data(), 1));
    EXPECT_EQ(capture.Count("Error retrieving binary record packet!"), 3u); // each time, the take above too
    // The drained records are handed back to the pool.
    for (CBinaryRecord* r : held)
        r->Release();
}

} // namespace
