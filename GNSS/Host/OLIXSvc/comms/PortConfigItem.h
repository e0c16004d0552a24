#pragma once
// One port of "PortConfig.txt": its value is ten blank-separated tokens,
//   prefix number type input output baud data-bits parity stop-bits flow
// such as "COM 4 GPSer2 RTCM NMEA e9600 8 N 1 NoFlowCtrl". Unknown tokens take the tables' fall-back
// values; a missing or non-numeric number keeps the field's default. The port index and the flags
// are fixed by the default table and never read.
#include "Host/OLIXSvc/comms/PortEntry.h"
#include "Host/OLIXSvc/core/ConfigItem.h"

#include <string_view>

class CPortConfigItem : public CConfigItem {
public:
    CPortConfigItem(const char* key, const PortEntry& defaults) : CConfigItem(key, ""), m_entry(defaults) {}

    void Write(std::string& out) const override;
    bool Read(CConfigText& text) override;
    // Reads the ten tokens of one value (a line without its key and "=").
    void ReadValue(std::string_view value);

    const PortEntry& Entry() const { return m_entry; }

private:
    PortEntry m_entry;
};
