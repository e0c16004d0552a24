// "CommsPortOpt" records: their exact bytes, and the refusal of damaged files.
#include "Host/OLIXSvc/comms/PortOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Port 4 at baud index 9 and data bits 3, with input and output protocol 2; kPort4Bytes encodes it
// as port and baud in 4-byte little-endian words, then data bits, parity, stop bits and flow
// control as one byte each, then the two protocols as 4-byte words, 20 bytes in all.
const PortOptionRecord kPort4{4, 9, 3, 0, 0, 0, 2, 2};
const Bytes kPort4Bytes = {0x04, 0, 0, 0, 0x09, 0, 0, 0, 0x03, 0x00, 0x00, 0x00, 0x02, 0, 0, 0, 0x02, 0, 0, 0};

TEST(PortOptions, RecordsAreWrittenAndReadBackByteExact)
{
    const PortOptionRecord records[] = {kPort4, {5, 13, 2, 5, 1, 8, 16384, 8192}, {6, 0, 0, 1, 0, 1, 64, 0}};
    uint8_t out[kMaxPortOptionRecords * kPortOptionRecordSize];
    const uint32_t length = EncodePortOptions(records, 3, out);
    // Three records of 20 bytes each encode to 60 bytes.
    ASSERT_EQ(length, 60u);
    EXPECT_EQ(Bytes(out, out + 20), kPort4Bytes);
    PortOptionRecord back[kMaxPortOptionRecords];
    uint32_t count = 0;
    ASSERT_TRUE(DecodePortOptions(out, length, back, count));
    ASSERT_EQ(count, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(back[i], records[i]) << i;
}

TEST(PortOptions, DamagedDataIsRefused)
{
    struct Damage {
        const char* name;
        size_t offset; // byte of the port-4 record to change
        uint8_t value;
    };
    // Each entry changes one byte of the otherwise accepted port-4 record, so each refusal comes
    // from that byte alone.
    const Damage damages[] = {{"baud index 14", 4, 14}, {"data bits 4", 8, 4}, {"parity 6", 9, 6},
        {"stop bits 2", 10, 2}, {"flow control 3", 11, 3}, {"input protocol 3", 12, 3},
        {"output monitor (only set at run time)", 16, 128}, {"input raw", 13, 0x10}, {"output break", 17, 1}};
    for (const Damage& damage : damages) {
        Bytes data = kPort4Bytes;
        data[damage.offset] = damage.value;
        PortOptionRecord records[kMaxPortOptionRecords];
        uint32_t count = 0;
        EXPECT_FALSE(DecodePortOptions(data.data(), static_cast<uint32_t>(data.size()), records, count))
            << damage.name;
    }
    PortOptionRecord records[kMaxPortOptionRecords];
    uint32_t count = 0;
    Bytes odd(45, 0);
    // 45 bytes is not a whole number of 20-byte records.
    EXPECT_FALSE(DecodePortOptions(odd.data(), 45, records, count)) << "45 bytes";
    Bytes nine(9 * kPortOptionRecordSize, 0);
    EXPECT_FALSE(DecodePortOptions(nine.data(), static_cast<uint32_t>(nine.size()), records, count)) << "9 records";
    // No data at all is an accepted, empty file.
    EXPECT_TRUE(DecodePortOptions(nullptr, 0, records, count));
    EXPECT_EQ(count, 0u);
}

} // namespace
