#pragma once
// Option files as the file writer keeps them (one binary record: id 55, u16 length, the data, u16
// byte sum, least significant byte first), read and written byte for byte under the data root.
#include "Platform/PathMapper.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace olixtest {

inline std::vector<uint8_t> BinaryRecordBytes(const std::vector<uint8_t>& data)
{
    // Sized whole and filled in place: growing a vector made from a short list draws a false
    // out-of-bounds warning from GCC 12.
    std::vector<uint8_t> record(4 + data.size() + 2);
    record[0] = 55;
    record[2] = static_cast<uint8_t>(data.size());
    record[3] = static_cast<uint8_t>(data.size() >> 8);
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        record[4 + i] = data[i];
        sum += data[i];
    }
    record[4 + data.size()] = static_cast<uint8_t>(sum);
    record[5 + data.size()] = static_cast<uint8_t>(sum >> 8);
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

// A second name (a hard link) for the file as it is now, and the bytes under it. A save that writes
// a whole new file and renames it over the old one leaves them alone; a save in place changes them.
inline std::filesystem::path SecondName(const char* platformPath)
{
    return plat::MapPath(platformPath)->string() + ".second-name";
}

inline void LinkSecondName(const char* platformPath)
{
    std::filesystem::create_hard_link(*plat::MapPath(platformPath), SecondName(platformPath));
}

inline std::vector<uint8_t> SecondNameBytes(const char* platformPath)
{
    std::ifstream in(SecondName(platformPath), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace olixtest
