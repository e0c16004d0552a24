#pragma once
// The sensor side as the service builds, starts, stops and destroys it: the sensor manager (which
// binds the sensor event library) and the two host threads, the sensor board's and the rangefinder's.
#include "Host/OLIXSvc/sensors/LaserHost.h"
#include "Host/OLIXSvc/sensors/SensorHost.h"
#include "Host/OLIXSvc/sensors/SensorManager.h"
