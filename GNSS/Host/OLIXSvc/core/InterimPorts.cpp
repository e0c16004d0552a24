/*
 * Each operation returns 0 and changes nothing while its failure knob is set, and otherwise 1;
 * only the module-port operations record the port state.
 */
#include "Host/OLIXSvc/core/InterimPorts.h"

uint32_t CInterimPorts::CloseClientPorts()
{
    return m_FailCloseClientPorts ? 0 : 1;
}

uint32_t CInterimPorts::OpenOLIXPort()
{
    if (m_FailOpenOLIXPort)
        return 0;
    m_ModulePortOpen = true;
    return 1;
}

uint32_t CInterimPorts::CloseOLIXPort()
{
    if (m_FailCloseOLIXPort)
        return 0;
    m_ModulePortOpen = false;
    return 1;
}
