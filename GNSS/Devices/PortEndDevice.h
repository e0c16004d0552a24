#pragma once
// A device that an opening of its name reaches as the port end of a serial line of its own; a derived
// class serves the line's far end (a virtual device behind the line). Reads, writes and I/O controls
// go to the port end.
#include "Platform/Device.h"

#include <memory>

namespace devices {

class VirtualSerialLine;

class PortEndDevice : public plat::Device {
public:
    ~PortEndDevice() override;

    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override;
    int32_t Read(void* buffer, uint32_t size) override;
    int32_t Write(const void* data, uint32_t size) override;

protected:
    PortEndDevice();
    // The line's far end, for the device behind it; the line outlives a derived class's members.
    plat::Device& FarEnd();

private:
    std::shared_ptr<VirtualSerialLine> m_line;
    std::unique_ptr<plat::Device> m_port;
};

} // namespace devices
