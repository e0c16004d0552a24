#pragma once
// Questions the packet path's tests ask of the captured log.
#include "Host/OLIXSvc/core/tests/LogCapture.h"

#include <string>

namespace olixtest {

// A line whose message is exactly `message`.
inline bool Logged(const LogCapture& log, const std::string& message) { return log.Count(message) > 0; }

// A line whose message contains `part`.
inline bool LoggedPart(const LogCapture& log, const std::string& part)
{
    for (const std::string& message : log.Messages())
        if (message.find(part) != std::string::npos)
            return true;
    return false;
}

// Every message, one a line, for a failure message.
inline std::string LogText(const LogCapture& log)
{
    std::string text;
    for (const std::string& message : log.Messages())
        text += message + "\n";
    return text;
}

} // namespace olixtest
