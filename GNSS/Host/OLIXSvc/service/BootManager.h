#pragma once
// The module boot manager as the service makes it: through a factory, so that tests can give the
// service one they script.
#include "Host/OLIXSvc/boot/BootManager.h"

#include <functional>
#include <memory>

class COLIXService;

using BootManagerFactory =
    std::function<std::unique_ptr<CBootManager>(CCommManager* ports, CMonitorSession* session, COLIXService* owner)>;
