#pragma once
// Option files as the file writer keeps them (one binary record: id 55, u16 length, the data, u16
// byte sum, least significant byte first), read and written byte for byte under the data root.
#include "Platform/PathMapper.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace olixtest {

inline std::vector<uint8_t> BinaryRecordBytes(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> record{55, 0, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8)};
    uint32_t sum = 0;
    for (uint8_t byte : data)
        sum += byte;
    record.insert(record.end(), data.begin(), data.end());
    record.push_back(static_cast<uint8_t>(sum));
    record.push_back(static_cast<uint8_t>(sum >> 8));
    return record;
}

// The file's bytes; empty when it does not exist.
inline std::vector<uint8_t> ReadDataFile(const char* platformPath)
{
    std::ifstream in(*plat::MapPath(platformPath), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteDataFile(const char* platformPath, const std::vector<uint8_t>& bytes)
{
    std::ofstream(*plat::MapPath(platformPath), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace olixtest
