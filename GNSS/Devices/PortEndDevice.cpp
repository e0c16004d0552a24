/*
 * Forwards reads, writes and I/O controls to the port end opened on its own serial line, and gives
 * a derived class the line's far end.
 */
#include "Devices/PortEndDevice.h"

#include "Devices/VirtualSerialLine.h"

namespace devices {

// m_line is declared before m_port, so the line exists when its port end is opened.
PortEndDevice::PortEndDevice() : m_line(VirtualSerialLine::Create()), m_port(m_line->OpenPortEnd()) {}

PortEndDevice::~PortEndDevice() = default;

bool PortEndDevice::IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                              uint32_t* returned)
{
    return m_port->IoControl(code, in, inSize, out, outSize, returned);
}

int32_t PortEndDevice::Read(void* buffer, uint32_t size)
{
    return m_port->Read(buffer, size);
}

int32_t PortEndDevice::Write(const void* data, uint32_t size)
{
    return m_port->Write(data, size);
}

plat::Device& PortEndDevice::FarEnd()
{
    return m_line->FarEnd();
}

} // namespace devices
