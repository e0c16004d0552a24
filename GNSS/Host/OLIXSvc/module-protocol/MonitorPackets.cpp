#include "Host/OLIXSvc/module-protocol/MonitorPackets.h"

int CFileTransferPacket::Describe(char* buffer, size_t capacity) const
{
    // Header, data and footer lines quote the record's text, which comes with the codec.
    if (m_subId <= 2)
        return CPacket::Describe(buffer, capacity);
    return FormatText(buffer, capacity, "%s", "File Transfer UNKNOWN!");
}

int CMonitorCommandPacket::Describe(char* buffer, size_t capacity) const
{
    const char* text;
    switch (m_subId) {
    case 0: text = "Monitor Command Upgrade OS"; break;
    case 2: text = "Monitor Version Request"; break;
    case 3: text = "Monitor Cfg Information Request"; break;
    case 4: text = "Monitor Command Upgrade Preparation"; break;
    case 5: text = "Monitor Command Upgrade Cancel"; break;
    case 6: text = "Monitor Exit Command"; break;
    default: text = "Monitor Command UNKNOWN"; break;
    }
    return FormatText(buffer, capacity, "%s", text);
}

int CMonitorReportPacket::Describe(char* buffer, size_t capacity) const
{
    const char* text = m_subId == 0 ? "Monitor Version Report"
                     : m_subId == 1 ? "Monitor Cfg Information"
                                    : "Monitor Report UNKNOWN";
    return FormatText(buffer, capacity, "%s", text);
}
