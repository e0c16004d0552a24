#pragma once
// Follows the firmware-installation notice of the data root and draws its progress as a one-line
// bar: redrawn in place on a terminal, one line per change otherwise (a log, a pipe).
#include "Host/OLIXSvc/boot/FirmwareNotice.h"

#include <cstdint>
#include <cstdio>
#include <string>

class CNoticeWatch {
public:
    CNoticeWatch(std::FILE* out, bool terminal);

    // Looks at the notice once and draws what changed; true once the installation finished (a
    // notice was shown and is gone).
    bool Poll();
    bool Seen() const { return m_seen; }
    // Ends a bar drawn in place, so that what is printed next starts on a line of its own.
    void EndLine();

private:
    void Draw(uint32_t percent);

    std::FILE* m_out;
    bool m_terminal;
    bool m_seen = false;
    std::string m_title;
    std::string m_line; // the bar last drawn; empty before the first
};
