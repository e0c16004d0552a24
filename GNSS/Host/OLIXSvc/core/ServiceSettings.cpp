// Interim: the configuration manager is not on this branch yet; until it is, these are its defaults.
#include "Host/OLIXSvc/core/ServiceSettings.h"

std::string RxStateDir()
{
    return "\\Windows\\OLIXData\\RxState";
}

bool BeidouSbasEnabled()
{
    return true;
}
