#pragma once
// The sensor benchmark's name for the shared test byte port.
#include "Host/OLIXSvc/comms/tests/BytePort.h"
