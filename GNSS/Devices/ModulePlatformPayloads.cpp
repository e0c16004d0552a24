/*
 * Writes the platform and debug-text payloads, and builds the platform record that the virtual
 * module announces.
 */
#include "Devices/ModulePlatformPayloads.h"

namespace devices {

void PlatformPayload::Write(PayloadWriter& out) const
{
    out.Put(platform).Put(engineVersion).Put(firmwareVersion).Put(buildYear).Put(buildMonth).Put(buildDay);
    out.Put(buildSeconds).Put(further).Put(capabilities).PutEach(at23).Put(at27);
}

PlatformPayload VirtualModulePlatform()
{
    PlatformPayload p;
    p.platform = 7;
    p.engineVersion = 312;
    p.firmwareVersion = (4u << 24) | (2u << 16) | 10u;
    p.buildYear = 2026, p.buildMonth = 11, p.buildDay = 3, p.buildSeconds = 3725;
    p.capabilities = 0x1 | 0x2 | 0x20 | 0x100 | 0x400 | 0x1000000 | 0x10000000;
    return p;
}

void DebugStringPayload::Write(PayloadWriter& out) const
{
    // The text's length goes out as a 16-bit count ahead of its characters, since the text on the
    // wire has no terminator.
    out.Put(at0).Put(task).Put(static_cast<uint16_t>(text.size())).PutText(text);
}

} // namespace devices
