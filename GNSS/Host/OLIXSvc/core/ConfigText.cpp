/*
 * Scans a configuration file's text with one position that every successful read moves forward. A
 * failed number read or a refused line leaves the position where it was, so the caller can stop
 * without having consumed anything.
 */
#include "Host/OLIXSvc/core/ConfigText.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void CConfigText::SkipBlanks()
{
    while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
        ++m_pos;
}

bool CConfigText::NextToken(std::string& token)
{
    token.clear();
    SkipBlanks();
    if (m_pos >= m_text.size())
        return false;
    // An "=" is a token of its own, so "KEY=1" reads as KEY, "=", 1.
    if (m_text[m_pos] == '=') {
        token = '=';
        ++m_pos;
        return true;
    }
    size_t start = m_pos;
    while (m_pos < m_text.size() && !IsBlank(m_text[m_pos]) && m_text[m_pos] != '=')
        ++m_pos;
    token.assign(m_text.substr(start, m_pos - start));
    return true;
}

void CConfigText::SkipLine()
{
    size_t end = m_text.find('\n', m_pos);
    m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
}

bool CConfigText::ReadRestOfLine(std::string& line, size_t maxLength)
{
    size_t end = m_text.find('\n', m_pos);
    size_t next = end == std::string_view::npos ? m_text.size() : end + 1;
    if (end == std::string_view::npos)
        end = m_text.size();
    // A CRLF line loses its CR before the length check, so Windows line ends never count against
    // maxLength.
    if (end > m_pos && m_text[end - 1] == '\r')
        --end;
    if (end - m_pos > maxLength)
        return false;
    line.assign(m_text.substr(m_pos, end - m_pos));
    m_pos = next;
    return true;
}

bool CConfigText::ReadNumber(bool allowMinus, int64_t min, int64_t max, int64_t& value)
{
    SkipBlanks();
    size_t pos = m_pos;
    bool negative = false;
    if (pos < m_text.size() && (m_text[pos] == '+' || m_text[pos] == '-')) {
        negative = m_text[pos] == '-';
        if (negative && !allowMinus)
            return false;
        ++pos;
    }
    if (pos >= m_text.size() || !IsDigit(m_text[pos]))
        return false;
    int64_t magnitude = 0;
    for (; pos < m_text.size() && IsDigit(m_text[pos]); ++pos) {
        magnitude = magnitude * 10 + (m_text[pos] - '0');
        // Stops once the digits pass the largest value by more than one, so a long run of digits
        // can't overflow. The max + 1 lets INT32_MIN through: "-2147483648" reaches 2147483648 and
        // then negates to a value in range.
        if (magnitude > max + 1)
            return false;
    }
    int64_t result = negative ? -magnitude : magnitude;
    // Checked after the sign is applied: "2147483648" passed to ReadSigned gets through the loop
    // but fails here.
    if (result < min || result > max)
        return false;
    value = result;
    m_pos = pos;
    return true;
}

bool CConfigText::ReadSigned(int32_t& value)
{
    int64_t v = 0;
    if (!ReadNumber(true, INT32_MIN, INT32_MAX, v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool CConfigText::ReadUnsigned(uint32_t& value)
{
    int64_t v = 0;
    if (!ReadNumber(false, 0, UINT32_MAX, v))
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}
