// The communication manager as the service builds it: the port configuration's eight entries and the
// platform's endpoints.
#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/comms/CommPort.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"

#include <array>

namespace {

std::array<PortEntry, kPortCount> ConfiguredEntries()
{
    std::array<PortEntry, kPortCount> entries{};
    PortConfiguration* configuration = PortConfiguration::GetInstance();
    for (uint32_t index = 0; index < kPortCount; ++index)
        entries[index] = *configuration->Entry(index);
    return entries;
}

} // namespace

CCommManager::CCommManager(CFileManager* fileManager)
    : CCommManager(fileManager, ConfiguredEntries(), &CCommPort::Make)
{
}
