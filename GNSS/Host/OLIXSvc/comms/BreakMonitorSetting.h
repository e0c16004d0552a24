#pragma once
// The break-mode line that opens monitor mode: the "Config.txt" setting BREAK_MONITOR_LINE, by
// default "HOP IN KEEPER". It grants maintenance access, so it is read apart from the configuration
// dump and never reaches the log.
#include <string>
#include <string_view>

std::string ReadBreakMonitorLine();

// Whether a received line begins with the monitor line (in any letter case, past leading blanks
// and carriage returns), whatever follows it: such a line, accepted or a near miss, is never
// logged.
bool StartsWithMonitorLine(std::string_view line, std::string_view monitorLine);
