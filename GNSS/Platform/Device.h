#pragma once
// Stream devices by their platform names ("IUA2:", "COM3:", "$device\COM10", "VQM1:", "GNS1:", "LED1:",
// "HCD1:", "SPI3:"). The device table of the data root (DeviceTable.h) says what each name is: a host
// serial device, or the virtual device that a registered factory builds (the default for every name).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

class Device {
public:
    virtual ~Device() = default;
    // One device I/O control with the platform's code; `returned` gets the bytes put into `out`.
    [[nodiscard]] virtual bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                                         uint32_t* returned) = 0;
    // Byte stream; the count moved, or -1 on failure.
    virtual int32_t Read(void* buffer, uint32_t size) = 0;
    virtual int32_t Write(const void* data, uint32_t size) = 0;
    // The host descriptor of a device that has one (serial lines), else -1.
    virtual int NativeHandle() const { return -1; }
};

// Builds the virtual device of a canonical name ("COM3:"); null when it cannot.
using DeviceFactory = std::function<std::unique_ptr<Device>(const std::string& name)>;

// Registers the factory for one name ("VQM1:") or for every name of a prefix ("COM"); an exact name
// wins over its prefix. Registering again replaces; a null factory removes.
void RegisterVirtualDevice(std::string_view nameOrPrefix, DeviceFactory factory);

// Builds the device of a table entry "NAME: line PATH": a serial line whose outside end is a
// pseudo-terminal linked at `farEnd`, the entry's path mapped beneath the data root (its folder
// made). The virtual devices register it (Devices/TableSerialLines); a null factory removes it.
using LineFactory = std::function<std::unique_ptr<Device>(const std::string& name, const std::filesystem::path& farEnd)>;
void RegisterLineFactory(LineFactory factory);

// Opens the device `name` as the device table says. On failure null, with the reason in `error`
// (ERROR_FILE_NOT_FOUND: no such device or no factory; ERROR_ACCESS_DENIED, ...).
std::unique_ptr<Device> OpenDevice(std::string_view name, uint32_t* error = nullptr);

// The platform's call shape for a device I/O control.
[[nodiscard]] bool DeviceIoControl(Device* device, uint32_t code, const void* in, uint32_t inSize, void* out,
                                   uint32_t outSize, uint32_t* returned);

} // namespace plat
