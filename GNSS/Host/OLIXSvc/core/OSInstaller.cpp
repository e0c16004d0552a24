#include "Host/OLIXSvc/core/OSInstaller.h"

#include "Platform/LastError.h"

bool InstallOSUpdate(const char*)
{
    plat::SetLastError(plat::ERROR_NOT_SUPPORTED);
    return false;
}
