#pragma once
// The host monitor: a PC on a client port in monitor mode transfers files into the transfer folder
// and sends maintenance commands (install the operating-system file set it transferred, clean the
// transfer folder, leave monitor mode). Every packet handled is answered on its port with an
// acknowledgement, module packet 17/0 {id, sub-ID, success, detail 0}, from the monitor's own pool of
// 32 out-packets. Runs in the receiver control's thread only, and takes no lock.
//
// File names and folders a PC gives stay inside the transfer folder: an absolute name elsewhere, "..",
// a drive or device, a link that leads out, a link as the name's last part (it would write another
// file of the folder), or a file with a second hard link is refused with a log line and answered with
// failure. A header naming the file that another port is transferring (the files compared, whatever
// spelling or link in the folder reaches them) is refused, so that two ports never write one file. The
// folder holds at most TRANSFER_MAX_BYTES of Config.txt: a data packet that would take it past that
// ends its transfer and removes the file.
#include "Host/OLIXSvc/receiver/OLIXPacketOutPool.h"
#include "Platform/ConfinedPaths.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCommInterface;
class CFileTransferPacket;
class CHostManager;
class CMonitorCommandPacket;
class CPacket;

class CHostMonitorManager {
public:
    static constexpr uint32_t kFileTransferId = 250;
    static constexpr uint32_t kCommandId = 251;
    static constexpr uint32_t kLeavePauseMs = 250; // lets the answer leave before the port changes back

    // One transfer slot per port of `comm`; creates the transfer folder. `host` installs the file set.
    CHostMonitorManager(CCommInterface& comm, CHostManager& host);
    ~CHostMonitorManager();
    CHostMonitorManager(const CHostMonitorManager&) = delete;
    CHostMonitorManager& operator=(const CHostMonitorManager&) = delete;

    // Every packet of kind monitor; packets other than file transfer (250) and commands (251) are ignored.
    void HandleMonitorPacket(CPacket& packet);

private:
    struct TransferSlot {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, std::fclose};
        std::string name; // inside the transfer folder, "/"-separated
        plat::FileId id{}; // of the open file
        uint32_t sum = 0; // of the data bytes written
    };

    void HandleFileTransfer(CFileTransferPacket& packet, TransferSlot& slot);
    // Opens the slot's file for a header; false (with its log line) when the header is refused.
    bool BeginTransfer(const char* fileName, TransferSlot& slot);
    void WriteData(const uint8_t* bytes, uint16_t count, TransferSlot& slot);
    bool IsBeingTransferred(std::string_view name) const;
    void HandleMonitorCommand(CMonitorCommandPacket& packet);
    bool CleanFolder(const char* path);
    void LeaveMonitorMode(uint32_t port);
    void CloseAllSlots();
    OLIXPacketOut* BuildMonitorAck(uint32_t id, uint32_t subId, bool success, uint32_t detail);
    void Answer(uint32_t port, uint32_t id, uint32_t subId, bool success);

    CCommInterface& m_comm;
    CHostManager& m_host;
    OLIXPacketOutPool m_pool;
    std::vector<TransferSlot> m_slots;
    const uint64_t m_maxFolderBytes;
    uint64_t m_folderBytes = 0; // measured at each header, then counted up as data is written
};
