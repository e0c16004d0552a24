/*
 * Holds a packet's header values and formats its log description. The kind indexes a ten-entry
 * name table, and Describe writes that name and the id, adding the sub-id unless it is
 * kNoPacketId.
 */
#include "Host/OLIXSvc/wire/Packet.h"

#include "Host/OLIXSvc/wire/TextFormat.h"

namespace {
// Names by kind; the table has ten entries and only the first four carry a name.
constexpr const char* kProtocolNames[10] = {"Unknown", "OLIX", "ZEMP", "CORR", "", "", "", "", "", ""};
} // namespace

CPacket::CPacket(uint32_t id, uint32_t subId, uint32_t category, PacketKind kind, uint32_t payloadLength)
    : m_id(id)
    , m_subId(subId)
    , m_category(category)
    , m_kind(kind)
    , m_payloadLength(payloadLength)
{
}

int CPacket::GetProtocolName(char* buffer, size_t capacity) const
{
    // Kinds of 10 or more get an empty name instead of reading past the table.
    const char* name = m_kind < 10 ? kProtocolNames[m_kind] : "";
    return FormatText(buffer, capacity, "%s", name);
}

int CPacket::Describe(char* buffer, size_t capacity) const
{
    // 16 bytes hold the longest name, "Unknown", and its terminator; the result is not checked.
    char protocol[16];
    GetProtocolName(protocol, sizeof protocol);
    if (m_subId == kNoPacketId)
        return FormatText(buffer, capacity, "%s Packet 0x%02x: ", protocol, m_id);
    return FormatText(buffer, capacity, "%s Packet 0x%02x (0x%02x): ", protocol, m_id, m_subId);
}
