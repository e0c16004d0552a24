#pragma once
// The break-mode line that opens monitor mode: the "Config.txt" setting BREAK_MONITOR_LINE, by
// default "HOP IN KEEPER". It grants maintenance access, so it is read apart from the configuration
// dump and never reaches the log.
#include <string>

std::string ReadBreakMonitorLine();
