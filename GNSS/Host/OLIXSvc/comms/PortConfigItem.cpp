/*
 * Reads and writes the value of one port line. Read takes the rest of the line and ReadValue
 * splits it into blank-separated tokens, mapping names to numbers through the lookup tables into
 * the PortEntry. Tokens the line lacks leave fields at their defaults, and unknown names take each
 * table's fall-back. Write formats the entry back in fixed-width columns with the same tables, so
 * a fall-back value is written as its fall-back name.
 */
#include "Host/OLIXSvc/comms/PortConfigItem.h"

#include "Host/OLIXSvc/wire/PacketKind.h"
#include "Host/OLIXSvc/core/ConfigText.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// One name and number pair; lookups scan the tables linearly and the first match wins in either
// direction.
struct Name {
    const char* token;
    uint32_t value;
};

constexpr Name kPortTypes[] = {{"Serial", ePortTypeSerial}, {"RTDX", ePortTypeRTDX}, {"GPSer2", ePortTypeGPSer2}, {"File", ePortTypeFile}};
constexpr Name kProtocols[] = {
    {"OLIX", eProtocolOLIX}, {"ZEMP", eProtocolZEMP}, {"NMEA", eProtocolNMEA}, {"RTCM", eProtocolRTCM},
    {"ZARK", eProtocolZARK}, {"DCOL", eProtocolDCOL}, {"CMR", eProtocolCMR},   {"ASCII", eProtocolAscii},
    {"Detect", eProtocolDetect},
};
// Each value is the token's position in kBaudRates, so "e9600" gives 7, which opens at 9600.
constexpr Name kBauds[] = {
    {"NoBaud", 0}, {"e110", 1},   {"e300", 2},    {"e600", 3},    {"e1200", 4},  {"e2400", 5},  {"e4800", 6},
    {"e9600", 7},  {"e19200", 8}, {"e38400", 9},  {"e57600", 10}, {"e115K", 11}, {"e230K", 12}, {"e460K", 13},
};
// The order follows the parity index of PortEntry: none, odd, even, mark, space.
constexpr Name kParities[] = {{"N", 0}, {"O", 1}, {"E", 2}, {"M", 3}, {"S", 4}};
constexpr Name kFlows[] = {{"RTSCTS", eFlowRtsCts}, {"TxXONOFF", eFlowTxXonXoff}, {"TxXANY", eFlowTxXany}, {"RxXONOFF", eFlowRxXonXoff}};
// Stored for an unrecognised parity name; PortEntry notes it opens as none.
constexpr uint32_t kUnknownParity = 5;
constexpr size_t kMaxValueLength = 512;

template <size_t N>
uint32_t ValueOf(const Name (&names)[N], std::string_view token, uint32_t fallBack)
{
    for (const Name& name : names) {
        if (token == name.token)
            return name.value;
    }
    return fallBack;
}

template <size_t N>
const char* NameOf(const Name (&names)[N], uint32_t value, const char* fallBack)
{
    for (const Name& name : names) {
        if (name.value == value)
            return name.token;
    }
    return fallBack;
}

bool ParseNumber(std::string_view token, uint32_t& value)
{
    uint32_t parsed = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), parsed);
    // The whole token must be digits: "8x", an empty token, a sign or a value above the uint32_t
    // range all fail, and `value` is left unchanged.
    if (error != std::errc() || end != token.data() + token.size())
        return false;
    value = parsed;
    return true;
}

std::string_view NextToken(std::string_view& rest)
{
    // Blanks are space, tab and carriage return; all-blank input empties `rest` and gives an empty
    // token.
    size_t start = rest.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    // The min turns "no separator found" into the end of the text.
    size_t end = std::min(rest.find_first_of(" \t\r", start), rest.size());
    std::string_view token = rest.substr(start, end - start);
    // `rest` resumes at the separator after the token.
    rest.remove_prefix(end);
    return token;
}

// Appends `text` right-aligned in `width` columns.
void Column(std::string& out, const char* text, size_t width)
{
    // Text wider than `width` is appended whole, not cut.
    size_t length = std::strlen(text);
    if (length < width)
        out.append(width - length, ' ');
    out += text;
}

// Appends one named piece of a value: a space and the name, filled with spaces to `textWidth`, then
// right-aligned in `fieldWidth` columns.
void Piece(std::string& out, const char* name, size_t textWidth, size_t fieldWidth)
{
    // For example, "OLIX" with widths 9 and 10 becomes " OLIX" padded to nine characters, then
    // gets one leading space to fill ten.
    std::string text = std::string(" ") + name;
    if (text.size() < textWidth)
        text.append(textWidth - text.size(), ' ');
    Column(out, text.c_str(), fieldWidth);
}

} // namespace

void CPortConfigItem::ReadValue(std::string_view value)
{
    // Everything from '#' on is a comment.
    value = value.substr(0, value.find('#'));
    std::string_view token = NextToken(value);
    token = token.substr(0, token.find('\0')); // the prefix is text: it ends at a zero byte
    if (!token.empty()) {
        // At most seven characters are kept, leaving room for the zero: "ABCDEFGHI" is stored as
        // "ABCDEFG".
        size_t length = std::min(token.size(), size_t(kDevicePrefixSize - 1)); // longer prefixes are cut
        // Clearing first means a shorter prefix leaves no tail of the previous one.
        std::memset(m_entry.devicePrefix, 0, kDevicePrefixSize);
        std::memcpy(m_entry.devicePrefix, token.data(), length);
    }
    (void)ParseNumber(NextToken(value), m_entry.portNumber);
    // Every further token is optional: what the line does not give keeps its default.
    if (!(token = NextToken(value)).empty())
        m_entry.portType = ValueOf(kPortTypes, token, ePortTypeNone);
    if (!(token = NextToken(value)).empty())
        m_entry.inputProtocol = ValueOf(kProtocols, token, eProtocolNone);
    if (!(token = NextToken(value)).empty())
        m_entry.outputProtocol = ValueOf(kProtocols, token, eProtocolNone);
    // An unknown baud name stores 0, which has no rate.
    if (!(token = NextToken(value)).empty())
        m_entry.baudIndex = ValueOf(kBauds, token, 0);
    uint32_t number = 0;
    // 5, 6 and 7 map to indices 0..2; any other number, including 8 and 9, maps to 3, which opens
    // as 8 data bits.
    if (ParseNumber(NextToken(value), number))
        m_entry.dataBitsIndex = number >= 5 && number <= 7 ? number - 5 : 3;
    if (!(token = NextToken(value)).empty())
        m_entry.parityIndex = ValueOf(kParities, token, kUnknownParity);
    // Only "1" gives one stop bit (0); any other number, even 0, gives two (1).
    if (ParseNumber(NextToken(value), number))
        m_entry.stopBitsIndex = number == 1 ? 0 : 1;
    // Because "NoFlowCtrl" has no table entry, it reads back as eFlowNone.
    if (!(token = NextToken(value)).empty())
        m_entry.flowControl = ValueOf(kFlows, token, eFlowNone);
}

bool CPortConfigItem::Read(CConfigText& text)
{
    std::string line;
    // On a failed read the entry is left as it was.
    if (!text.ReadRestOfLine(line, kMaxValueLength))
        return false;
    ReadValue(line);
    return true;
}

void CPortConfigItem::Write(std::string& out) const
{
    // The extra byte keeps the copy terminated even when all eight prefix bytes are set.
    char prefix[kDevicePrefixSize + 1] = {};
    std::memcpy(prefix, m_entry.devicePrefix, kDevicePrefixSize);
    char number[16];
    std::snprintf(number, sizeof number, "%u", m_entry.portNumber);
    static const char* const kDataBits[] = {"5", "6", "7"};

    Column(out, prefix, 4);
    out += ' ';
    Column(out, number, 3);
    out += ' ';
    Piece(out, NameOf(kPortTypes, m_entry.portType, "Unknown"), 10, 10);
    Piece(out, NameOf(kProtocols, m_entry.inputProtocol, "UNKNOWN"), 9, 10);
    Piece(out, NameOf(kProtocols, m_entry.outputProtocol, "UNKNOWN"), 9, 10);
    Piece(out, NameOf(kBauds, m_entry.baudIndex, "NoBaud"), 8, 9);
    // Index 3 and any larger index are written as "8".
    Piece(out, m_entry.dataBitsIndex <= 2 ? kDataBits[m_entry.dataBitsIndex] : "8", 3, 3);
    Piece(out, NameOf(kParities, m_entry.parityIndex, "N"), 3, 3);
    Piece(out, m_entry.stopBitsIndex == 0 ? "1" : "2", 3, 3);
    // eFlowNone, and any value that is not a single known flag, is written as "NoFlowCtrl".
    Piece(out, NameOf(kFlows, m_entry.flowControl, "NoFlowCtrl"), 11, 12);
}
