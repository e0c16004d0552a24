#include "Platform/SerialDevice.h"

#include "Platform/ErrorCodes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& hostPath, uint32_t& error)
{
    int fd = ::open(hostPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_GEN_FAILURE;
        return nullptr;
    }
    error = ERROR_SUCCESS;
    return std::unique_ptr<SerialDevice>(new SerialDevice(fd));
}

SerialDevice::~SerialDevice() { ::close(m_fd); }

// A plain serial line knows no device I/O controls of its own.
bool SerialDevice::IoControl(uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t* returned)
{
    if (returned)
        *returned = 0;
    return false;
}

int32_t SerialDevice::Read(void* buffer, uint32_t size)
{
    ssize_t n;
    do {
        n = ::read(m_fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<int32_t>(n);
}

int32_t SerialDevice::Write(const void* data, uint32_t size)
{
    ssize_t n;
    do {
        n = ::write(m_fd, data, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<int32_t>(n);
}

} // namespace plat
