#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"

int CMeasurementPacket::GetLogName(char* buffer, size_t capacity) const
{
    static constexpr const char* kNames[] = {"FullMeas", "MiniMeas", "FullMeasHdr", "FullMeasBlk", "FullMeasFtr"};
    const char* name = m_subId >= 1 && m_subId <= 5 ? kNames[m_subId - 1] : "Unknown";
    return FormatText(buffer, capacity, "%s", name);
}
