#pragma once
// The device table: "devices.txt" in the data root, one device a line,
//
//   # name   kind     path
//   IUA2:    serial   /dev/ttyS1
//   COM3:    virtual
//   COM6:    line     pc/COM6
//
// A "line" is a serial line inside the process whose outside end is a pseudo-terminal linked at the
// path, relative to the data root and never leaving it (Device.h, RegisterLineFactory), so that a
// terminal program or a PC tool is the far side of the cable. A name the table does not list is
// virtual. Names compare without regard to case, and the long form
// "$device\COM10" is the same device as "COM10:".
#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct DeviceEntry {
    enum Kind { eVirtual, eSerial, eLine } kind = eVirtual;
    std::string hostPath; // serial: the host device; line: the outside end, "/"-separated below the data root
};

// "COM10:" for "com10:", "$device\COM10" or "\$device\com10"; nothing for a name that is not a device.
std::optional<std::string> CanonicalDeviceName(std::string_view name);

// The table's entry for a canonical name (the default entry when the table has none).
DeviceEntry LookupDevice(const std::string& canonicalName);

// The entry of one table line for `canonicalName`; nothing when the line is about another device,
// is blank, a comment, or malformed (a line path that is absolute or has an empty, "." or ".."
// component is malformed).
std::optional<DeviceEntry> ParseDeviceLine(std::string_view line, const std::string& canonicalName);

} // namespace plat
