/*
 * Wraps a CCommPort as an endpoint and forwards each call to it; Make is the manager's endpoint
 * factory.
 */
#include "Host/OLIXSvc/comms/CommPortEndpoint.h"

CCommPortEndpoint::CCommPortEndpoint() : CCommPortEndpoint(std::make_unique<CInterfaceManager>()) {}

CCommPortEndpoint::CCommPortEndpoint(std::unique_ptr<CInterfaceManager> reader)
    : m_reader(reader.get()), m_port(std::move(reader))
{
}

std::unique_ptr<CCommEndpoint> CCommPortEndpoint::Make()
{
    return std::make_unique<CCommPortEndpoint>();
}
