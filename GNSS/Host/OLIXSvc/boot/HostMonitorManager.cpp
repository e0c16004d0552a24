/*
 * Serves the host monitor on the client ports. HandleMonitorPacket routes file-transfer packets to
 * the port's transfer slot and command packets to HandleMonitorCommand. A transfer runs header,
 * data, footer on one slot: the header checks the name and opens the file, data is written under
 * the folder byte cap and summed, and the footer compares the sum with the checksum. Each slot is
 * then emptied; on the paths that fail after opening, the header and data steps empty it too.
 * Except for an unknown command and a failed acknowledgement, every handled packet is answered
 * through Answer, which builds the acknowledgement from the manager's pool.
 */
#include "Host/OLIXSvc/boot/HostMonitorManager.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/HostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TransferNames.h"
#include "Host/OLIXSvc/module-protocol/MonitorPackets.h"
#include "Platform/ConfinedPaths.h"
#include "Platform/TextFold.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

// ID and sub-ID of the acknowledgement packet itself, not of the packet it answers.
constexpr uint8_t kAckId = 17;
constexpr uint8_t kAckSubId = 0;

enum Command : uint32_t {
    eInstallOS = 0,
    eVersionRequest = 2,
    eConfigurationRequest = 3,
    eCleanFolder = 4,
    eCleanFolderToo = 5,
    eLeaveMonitorMode = 6,
};

// The transfer folder itself, with or without its last "\".
bool IsTransferFolder(std::string_view path)
{
    const std::string_view folder = kTransferFolder;
    // Also matches with the trailing separator removed, so the folder named either way counts as
    // the folder.
    return plat::EqualsNoCase(path, folder) || plat::EqualsNoCase(path, folder.substr(0, folder.size() - 1));
}

} // namespace

CHostMonitorManager::CHostMonitorManager(CCommInterface& comm, CHostManager& host)
    : m_comm(comm), m_host(host), m_slots(comm.GetPortCount()),
      m_maxFolderBytes(CConfigManager::GetInstance()->m_TransferMaxBytes.Value())
{
    // A failure is only logged; later opens in the folder then fail one by one.
    if (!CreateFolder(kTransferFolder, kFileFlagPlainFileSystem))
        CReporter::LogError("CHostMonitorManager - cannot create %s", kTransferFolder);
}

CHostMonitorManager::~CHostMonitorManager() = default;

void CHostMonitorManager::HandleMonitorPacket(CPacket& packet)
{
    // Exactly one cast can succeed; any other packet kind is dropped without an answer.
    auto* transfer = dynamic_cast<CFileTransferPacket*>(&packet);
    auto* command = dynamic_cast<CMonitorCommandPacket*>(&packet);
    if (!transfer && !command)
        return;
    const uint32_t port = packet.GetSourcePort();
    if (port >= m_slots.size()) {
        CReporter::LogError("CHostMonitorManager - packet from port %u beyond the %zu ports ignored", port, m_slots.size());
        return;
    }
    if (transfer) {
        CReporter::LogInfo("Monitor File Transfer Packet");
        HandleFileTransfer(*transfer, m_slots[port]);
    } else {
        CReporter::LogInfo("Monitor Command Packet");
        HandleMonitorCommand(*command);
    }
}

void CHostMonitorManager::HandleFileTransfer(CFileTransferPacket& packet, TransferSlot& slot)
{
    const uint32_t port = packet.GetSourcePort();
    const uint32_t subId = packet.GetSubId();
    const FileTransferRecord& record = packet.GetRecord();
    switch (subId) {
    case FileTransferRecord::kSubIdHeader:
        CReporter::LogInfo("FILE TRANSFER HEADER");
        // A new header drops, and so closes, any transfer still open on this port, even one that
        // never reached its footer.
        slot = TransferSlot{};
        // A file that cannot be opened (a link leading out, say) is refused at once, not at the footer.
        Answer(port, kFileTransferId, subId, BeginTransfer(record.header.fileName, slot));
        return;
    case FileTransferRecord::kSubIdData:
        CReporter::LogInfo("FILE TRANSFER DATA");
        // Data with no open file is logged but still answered, so the PC is not left waiting.
        if (!slot.file)
            CReporter::LogError("CHostMonitorManager - File Transfer data received without valid header!");
        else
            WriteData(record.data.bytes, record.data.byteCount, slot);
        Answer(port, kFileTransferId, subId, false);
        return;
    case FileTransferRecord::kSubIdFooter: {
        CReporter::LogInfo("FILE TRANSFER FOOTER");
        if (!slot.file) {
            CReporter::LogError("CHostMonitorManager - File Transfer footer received without valid header!");
            Answer(port, kFileTransferId, subId, false);
            return;
        }
        const bool matched = slot.sum == record.footer.checksum;
        if (!matched)
            CReporter::LogError("FILE_TRANSFER_FOOTER: Checksum does not match (%d != %d)", static_cast<int>(slot.sum),
                static_cast<int>(record.footer.checksum));
        // The slot is emptied before answering, so the file is closed whether the checksum matched
        // or not, and a mismatched file stays in the folder.
        slot = TransferSlot{};
        Answer(port, kFileTransferId, subId, matched);
        return;
    }
    default:
        CReporter::LogError("CHostMonitorManager - Invalid file transfer packet received!");
        Answer(port, kFileTransferId, subId, false);
        return;
    }
}

bool CHostMonitorManager::BeginTransfer(const char* fileName, TransferSlot& slot)
{
    const auto relative = NameInTransferFolder(fileName);
    if (!relative) {
        CReporter::LogError("CHostMonitorManager - File name for %s refused, %s: \"%s\"", kTransferFolder,
            TransferNameRefusal(fileName), fileName);
        return false;
    }
    // This port's slot was just emptied by the header, so it never matches itself.
    if (IsBeingTransferred(*relative)) {
        CReporter::LogError("CHostMonitorManager - File name refused, another port is transferring it: \"%s\"", fileName);
        return false;
    }
    slot.file.reset(plat::OpenStreamIn(kTransferFolder, *relative, "wb"));
    // The file ID is taken once the file is open, so a name reaching another file through a link
    // still compares by file.
    const auto id = slot.file ? plat::FileIdIn(kTransferFolder, *relative) : std::nullopt;
    if (!id) {
        // Emptying the slot also closes a file that opened but gave no ID.
        slot = TransferSlot{};
        CReporter::LogError("CHostMonitorManager - cannot open \"%s\"", fileName);
        return false;
    }
    slot.name = *relative;
    slot.id = *id;
    // Measured once the file is opened and emptied, so that what it held before no longer counts.
    const auto bytes = plat::BytesBelow(kTransferFolder);
    if (!bytes) {
        CReporter::LogError("CHostMonitorManager - cannot measure %s", kTransferFolder);
        slot = TransferSlot{};
        return false;
    }
    // The total is measured anew at each header and counted up from there by WriteData.
    m_folderBytes = *bytes;
    return true;
}

void CHostMonitorManager::WriteData(const uint8_t* bytes, uint16_t count, TransferSlot& slot)
{
    // With 990 bytes counted, a cap of 1000 and 20 bytes arriving, 1010 exceeds the cap, so the
    // transfer ends and the file is removed.
    if (m_folderBytes + count > m_maxFolderBytes) {
        CReporter::LogError("CHostMonitorManager - File Transfer ended, %s would hold more than %llu bytes: \"%s\"",
            kTransferFolder, static_cast<unsigned long long>(m_maxFolderBytes), slot.name.c_str());
        // The name is moved out before the slot is reset, because the reset would otherwise clear
        // it.
        const std::string name = std::move(slot.name);
        slot = TransferSlot{};
        // The part written is of no use and would keep its room taken.
        (void)plat::RemoveFileIn(kTransferFolder, name);
        // The total is measured again after the removal; if that fails, the old count is kept.
        m_folderBytes = plat::BytesBelow(kTransferFolder).value_or(m_folderBytes);
        return;
    }
    // A failed write may still have put some of the bytes on disk: they are counted all the same.
    m_folderBytes += count;
    // Flushed after each packet, so the bytes are on disk before the next packet's quota check and
    // at the footer.
    const bool written = std::fwrite(bytes, 1, count, slot.file.get()) == count && std::fflush(slot.file.get()) == 0;
    // Bytes are summed only when the whole write and flush succeeded, so a failed write makes the
    // footer checksum differ. The sum wraps at 32 bits.
    for (uint16_t i = 0; written && i < count; ++i)
        slot.sum += bytes[i];
}

bool CHostMonitorManager::IsBeingTransferred(std::string_view name) const
{
    // Files, not names: a link in the folder gives one file a second name.
    const auto file = plat::FileIdIn(kTransferFolder, name);
    // Only open slots count; an emptied slot's stale ID is ignored.
    return file && std::any_of(m_slots.begin(), m_slots.end(),
        [&file](const TransferSlot& other) { return other.file && other.id == *file; });
}

void CHostMonitorManager::HandleMonitorCommand(CMonitorCommandPacket& packet)
{
    const uint32_t port = packet.GetSourcePort();
    const uint32_t command = packet.GetSubId();
    // Only the clean command acts on the text; the install command only logs it.
    const char* text = packet.GetRecord().argument;
    switch (command) {
    case eInstallOS:
        CReporter::LogInfo("HOST_MONITOR: OS upgrade (%s)", text);
        // Always the transfer folder, whatever the text names.
        Answer(port, kCommandId, command, m_host.UpgradeOS(kTransferFolder));
        return;
    case eVersionRequest:
    case eConfigurationRequest:
        // Neither text exists on this system, so no report follows.
        Answer(port, kCommandId, command, false);
        return;
    case eCleanFolder:
    case eCleanFolderToo:
        // Closes every open transfer on all ports before files are deleted beneath them.
        CloseAllSlots();
        CReporter::LogInfo("HOST_MONITOR: Clean directory (%s)", text);
        Answer(port, kCommandId, command, CleanFolder(text));
        return;
    case eLeaveMonitorMode:
        LeaveMonitorMode(port);
        return;
    default:
        // No answer goes out, unlike the other commands.
        return; // an unknown command is not answered
    }
}

bool CHostMonitorManager::CleanFolder(const char* path)
{
    std::string_view name = path;
    // A trailing separator is dropped so that the name checks as a folder inside the transfer
    // folder; the transfer folder itself keeps its spelling.
    if (!IsTransferFolder(name) && (name.ends_with('\\') || name.ends_with('/')))
        name.remove_suffix(1);
    // An empty relative name stands for the whole transfer folder.
    const auto relative = IsTransferFolder(name) ? std::optional<std::string>("") : NameInTransferFolder(name);
    if (!relative) {
        CReporter::LogError("CHostMonitorManager - Clean of a folder in %s refused, %s: \"%s\"", kTransferFolder,
            TransferNameRefusal(name), path);
        return false;
    }
    const bool cleaned = relative->empty()
        ? DeleteFolder(kTransferFolder, kFileFlagPlainFileSystem) && CreateFolder(kTransferFolder, kFileFlagPlainFileSystem)
        : plat::EmptyFolderIn(kTransferFolder, *relative);
    if (!cleaned)
        CReporter::LogError("CHostMonitorManager - cannot clean \"%s\"", path);
    return cleaned;
}

void CHostMonitorManager::LeaveMonitorMode(uint32_t port)
{
    const bool remembered = m_comm.HasTemporarySettings(port);
    // The answer goes out before the settings are restored, so it still leaves with the port's
    // monitor settings.
    Answer(port, kCommandId, eLeaveMonitorMode, remembered);
    // Without remembered settings the answer carries failure and the port is left as it is.
    if (!remembered)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(kLeavePauseMs));
    (void)m_comm.RestoreTemporarySettings(port);
}

void CHostMonitorManager::CloseAllSlots()
{
    for (TransferSlot& slot : m_slots)
        slot = TransferSlot{};
}

OLIXPacketOut* CHostMonitorManager::BuildMonitorAck(uint32_t id, uint32_t subId, bool success, uint32_t detail)
{
    // Taken from this manager's own pool; when the pool is exhausted, the answer is dropped.
    OLIXPacketOut* ack = m_pool.GetFreePacket();
    if (!ack) {
        CReporter::LogError("Error retrieving free MONITOR OLIXPacketOut!");
        return nullptr;
    }
    ack->SetKind(eKindMonitor);
    CByteWriter& writer = ack->Writer();
    writer.BeginOLIXPacket(kAckId, kAckSubId);
    // ID and sub-ID are cut to one byte; 250 and 251 fit.
    writer.PutU8(static_cast<uint8_t>(id));
    writer.PutU8(static_cast<uint8_t>(subId));
    writer.PutU8(success ? 1 : 0);
    writer.PutU32(detail);
    if (!writer.EndOLIXPacket()) {
        // Gives the packet back to the pool when the packet cannot be closed.
        ack->References().Release();
        return nullptr;
    }
    return ack;
}

void CHostMonitorManager::Answer(uint32_t port, uint32_t id, uint32_t subId, bool success)
{
    // When no acknowledgement can be built, nothing is sent and nothing else reports it here.
    if (OLIXPacketOut* ack = BuildMonitorAck(id, subId, success, 0))
        m_comm.SendPacket(ack, port);
}
