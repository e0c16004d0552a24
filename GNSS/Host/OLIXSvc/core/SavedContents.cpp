#include "Host/OLIXSvc/core/SavedContents.h"

#include <algorithm>

bool CSavedContents::Differs(const uint8_t* data, uint32_t length) const
{
    return !m_contents || !std::equal(m_contents->begin(), m_contents->end(), data, data + length);
}

void CSavedContents::Keep(const uint8_t* data, uint32_t length)
{
    m_contents.emplace(data, data + length);
}
