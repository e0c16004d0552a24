#pragma once
// One record of every type and subtype of the ".dat" table, each with the bytes it must encode to,
// built from the body tables: a zero body of the stated size with the filled fields laid in at
// their stated offsets. Shared by the golden-bytes tests and the file that the independent reader
// checks.
#include "Host/OLIXSvc/recording/DatRecord.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dattest {

// Bytes placed at a body offset.
struct Patch {
    uint32_t offset;
    std::vector<uint8_t> bytes;
};
Patch U8(uint32_t offset, uint8_t value);
Patch U16(uint32_t offset, uint16_t value);
Patch U32(uint32_t offset, uint32_t value);
Patch F32(uint32_t offset, float value);
Patch F64(uint32_t offset, double value);
Patch Text(uint32_t offset, const std::string& text);

struct GoldenRecord {
    std::string name;
    uint8_t type;
    uint8_t subtype;
    uint32_t bodySize;
    std::function<void(DatFieldUnion&)> fill;
    std::vector<Patch> body;

    // The record as its tables give it: header and patched zero body.
    std::vector<uint8_t> Expected() const;
    // The record filled through the field structures.
    void Fill(CDatRecord& record) const;
};

const std::vector<GoldenRecord>& GoldenRecords();

// The golden records as the service encodes them, back to back, with each one's start offset.
std::vector<uint8_t> EncodeGoldenFile(std::vector<size_t>& starts);
std::filesystem::path SaveFile(const std::filesystem::path& folder, const std::vector<uint8_t>& bytes);

// A command's standard output, line by line, and its exit status.
struct CommandRun {
    std::vector<std::string> lines;
    int status;
};
CommandRun RunCommand(const std::string& command);

} // namespace dattest
