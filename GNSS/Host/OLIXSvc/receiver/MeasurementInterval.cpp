/*
 * Maps the configured rate in hertz to the millisecond interval: 5 gives 200, any unlisted rate
 * 1000.
 */
#include "Host/OLIXSvc/receiver/MeasurementInterval.h"

#include "Host/OLIXSvc/core/ConfigManager.h"

uint16_t ConfiguredMeasurementIntervalMs()
{
    switch (CConfigManager::GetInstance()->m_OLIXMeasRate.Value()) {
    case 2:
        return 500;
    case 5:
        return 200;
    case 10:
        return 100;
    default:
        return 1000;
    }
}
