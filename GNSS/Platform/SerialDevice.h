#pragma once
// A device of the table that is a host serial line (or any character device): its bytes go straight
// to the host descriptor. Line settings (termios) are applied through NativeHandle by the port layer.
#include "Platform/Device.h"

namespace plat {

class SerialDevice : public Device {
public:
    // Opens `hostPath`; on failure the result is null and `error` says why.
    static std::unique_ptr<SerialDevice> Open(const std::string& hostPath, uint32_t& error);
    ~SerialDevice() override;

    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override;
    int32_t Read(void* buffer, uint32_t size) override;
    int32_t Write(const void* data, uint32_t size) override;
    int NativeHandle() const override { return m_fd; }

private:
    explicit SerialDevice(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace plat
