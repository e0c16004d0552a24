#include "Host/OLIXSvc/core/TextRecord.h"

#include <cstring>

void CTextRecord::SetText(const char* text)
{
    size_t length = strnlen(text, kCapacity - 1);
    std::memcpy(m_text, text, length);
    m_text[length] = '\0';
}

bool CTextRecord::Serialize(uint8_t* buffer, uint32_t room, uint32_t& count)
{
    // Text files are UTF-8 like the text inside the service: no conversion.
    size_t length = strnlen(m_text, kCapacity - 1);
    if (room == 0)
        return false;
    if (length > room - 1)
        length = room - 1;
    std::memcpy(buffer, m_text, length);
    buffer[length] = 0;
    count = static_cast<uint32_t>(length);
    return true;
}
