#include "Devices/ModulePlatformPayloads.h"

namespace devices {

void PlatformPayload::Write(PayloadWriter& out) const
{
    out.Put(platform).Put(engineVersion).Put(firmwareVersion).Put(buildYear).Put(buildMonth).Put(buildDay);
    out.Put(buildSeconds).Put(further).Put(capabilities).PutEach(at23).Put(at27);
}

void DebugStringPayload::Write(PayloadWriter& out) const
{
    out.Put(at0).Put(task).Put(static_cast<uint16_t>(text.size())).PutText(text);
}

} // namespace devices
