#pragma once
// The NMEA output handler's view of the current epoch, rebuilt for every selected fix and read by
// the sentence makers.
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"

#include <cstdint>

class CPositionFixPacket;

// A GPS time as milliseconds of week and week.
struct NMEATimeRecord {
    uint32_t m_MsOfWeek = 0;
    uint16_t m_Week = 0;
    uint8_t m_Status = 3;
};

struct NMEAEpochContext {
    double m_UTCSeconds = 0.0; // UTC seconds of week of the fix; 0 without a valid fix
    const CPositionFixPacket* m_Fix = nullptr;
    SVSelectionRecord m_SVSelection{}; // the stored satellite selection, count held to its lists
    NMEATimeRecord m_WeekTime;
    NMEATimeRecord m_UTCWeekTime;
    int16_t m_UTCOffset = 0;   // leap seconds once the module's UTC parameters arrived
    uint8_t m_FixValid = 0;
    uint8_t m_WholeSecond = 0; // the latest full measurement fell on a whole second
    uint32_t m_LastGSVTime = 0;
};
