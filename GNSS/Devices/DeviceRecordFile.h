#pragma once
// Where a virtual device keeps what it was asked to do: "devices/<file>" under the data root, so
// that a test or a person reads it while the service runs.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace devices {

// The host path of the record file `fileName`; empty without a data root.
std::filesystem::path RecordFilePath(std::string_view fileName);
// Appends `size` bytes to the record file; false when it cannot be written.
bool AppendRecord(std::string_view fileName, const void* data, size_t size);
// The record file `fileName` opened for appending when a watcher asked for it by creating it;
// nothing otherwise. Kept open, a record costs one write, not an open and a close.
std::shared_ptr<FILE> OpenRequestedRecord(std::string_view fileName);

} // namespace devices
