/*
 * Decodes, encodes and names the boot-monitor packets. Each packet class hands one walk template
 * to both DecodeWith and EncodeWith, so reading and writing follow one field order, and the walk
 * picks its fields from the packet's sub-ID. Describe builds a fixed title for each sub-ID. The
 * file-transfer titles append the stage's leading bytes, read as 8-bit text.
 */
#include "Host/OLIXSvc/module-protocol/MonitorPackets.h"

#include "Host/OLIXSvc/module-protocol/PayloadForms.h"
#include "Platform/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace {

// A command's text travels as L (below 128) and L bytes, sent with its terminating zero.
constexpr size_t kShortTextLimit = 128;

template <class Io, class R>
void WalkFileTransfer(Io& io, R& r, uint32_t subId)
{
    switch (subId) {
    case FileTransferRecord::kSubIdHeader:
        WalkText<uint8_t>(io, r.header.fileName, kShortTextLimit, true);
        io(r.header.headerWord);
        break;
    case FileTransferRecord::kSubIdData:
        // The count goes first, walked against kMaxData, and the byte loop then runs that many
        // times.
        WalkCount(io, r.data.byteCount, FileTransferRecord::kMaxData);
        io.Each(r.data.byteCount, [&](size_t i) { io(r.data.bytes[i]); });
        break;
    case FileTransferRecord::kSubIdFooter:
        io(r.footer.checksum);
        break;
    default:
        io.Fail();
    }
}

bool HasArgument(uint32_t command)
{
    // Command sub-IDs 0, 4 and 5 are the upgrade, upgrade-preparation and upgrade-cancel commands
    // titled in Describe.
    return command == 0 || command == 4 || command == 5;
}

template <class Io, class R>
void WalkMonitorCommand(Io& io, R& r, uint32_t subId)
{
    io(r.command);
    // Whether the argument follows is decided by the sub-ID, not by the command byte walked just
    // before it.
    if (HasArgument(subId))
        WalkText<uint8_t>(io, r.argument, kShortTextLimit, true);
}

template <class Io, class R>
void WalkMonitorReport(Io& io, R& r, uint32_t subId)
{
    // The version text takes a one-byte length with room for 128 bytes, and the information text a
    // two-byte length with room for 4096; other sub-IDs walk nothing.
    if (subId == 0)
        WalkText<uint8_t>(io, r.text, MonitorReportRecord::kMaxVersionText + 1, true);
    else if (subId == 1)
        WalkText<uint16_t>(io, r.text, MonitorReportRecord::kMaxInformationText + 1, true);
}

// The stage's leading bytes as 8-bit text: at most 128 characters, ending at the first zero.
int DescribeStage(char* buffer, size_t capacity, const char* format, const uint8_t* bytes, size_t count)
{
    // One byte beyond the 128-byte cap stays zero, so the text is terminated even when no zero
    // occurs among the copied bytes.
    char text[kShortTextLimit + 1] = {};
    count = std::min(count, kShortTextLimit);
    // For the 4-byte footer with no zero among its bytes, all 4 are copied.
    std::memcpy(text, bytes, strnlen(reinterpret_cast<const char*>(bytes), count));
    return FormatText(buffer, capacity, format, text);
}

} // namespace

int CFileTransferPacket::Describe(char* buffer, size_t capacity) const
{
    const FileTransferRecord& r = m_record;
    switch (m_subId) {
    case FileTransferRecord::kSubIdHeader:
        return DescribeStage(buffer, capacity, "File Transfer Header: %s",
            reinterpret_cast<const uint8_t*>(r.header.fileName), sizeof r.header.fileName);
    case FileTransferRecord::kSubIdData: {
        // The stage as it begins: the byte count, least significant byte first, then the data.
        uint8_t leading[kShortTextLimit] = {};
        // With a count of 512 the low count byte is zero, so the data stage describes as an empty
        // text.
        plat::StoreLe<uint16_t>(leading, r.data.byteCount);
        // The first 126 data bytes fill the rest, whatever the count.
        std::memcpy(leading + 2, r.data.bytes, sizeof leading - 2);
        return DescribeStage(buffer, capacity, "File Transfer Data: %s", leading, sizeof leading);
    }
    case FileTransferRecord::kSubIdFooter: {
        uint8_t leading[4];
        // The text ends at the checksum's first zero byte, so a checksum of 0 describes as empty.
        plat::StoreLe<uint32_t>(leading, r.footer.checksum);
        return DescribeStage(buffer, capacity, "File Transfer Footer: %s", leading, sizeof leading);
    }
    default:
        return FormatText(buffer, capacity, "%s", "File Transfer UNKNOWN!");
    }
}

bool CFileTransferPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkFileTransfer(io, m_record, m_subId); });
}

bool CFileTransferPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkFileTransfer(io, m_record, m_subId); });
}

int CMonitorCommandPacket::Describe(char* buffer, size_t capacity) const
{
    const char* text;
    switch (m_subId) {
    case 0: text = "Monitor Command Upgrade OS"; break;
    case 2: text = "Monitor Version Request"; break;
    case 3: text = "Monitor Cfg Information Request"; break;
    case 4: text = "Monitor Command Upgrade Preparation"; break;
    case 5: text = "Monitor Command Upgrade Cancel"; break;
    case 6: text = "Monitor Exit Command"; break;
    // Sub-ID 1 has no title and falls to the unknown text.
    default: text = "Monitor Command UNKNOWN"; break;
    }
    return FormatText(buffer, capacity, "%s", text);
}

bool CMonitorCommandPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkMonitorCommand(io, m_record, m_subId); });
}

bool CMonitorCommandPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkMonitorCommand(io, m_record, m_subId); });
}

int CMonitorReportPacket::Describe(char* buffer, size_t capacity) const
{
    // The titles cover the same two sub-IDs that the report walk knows.
    const char* text = m_subId == 0 ? "Monitor Version Report"
                     : m_subId == 1 ? "Monitor Cfg Information"
                                    : "Monitor Report UNKNOWN";
    return FormatText(buffer, capacity, "%s", text);
}

bool CMonitorReportPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkMonitorReport(io, m_record, m_subId); });
}

bool CMonitorReportPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkMonitorReport(io, m_record, m_subId); });
}
