/*
 * Overrides the boot manager base's hooks for the handheld and adds the progress sink the service
 * uses. Validate caches the sensor board's tables: QueryTable asks the monitor session for a table
 * and strips a three-byte header from the reply, and ValidateSensorCalTables compares the board
 * table with the stored copy to decide which cached tables are cleared and which are fetched
 * again. ShowProgress and HideProgress switch the owning service to the upgrading activity and
 * show or hide the firmware notice, and GetFirmwarePath reads the firmware location from the
 * registry.
 */
#include "Host/OLIXSvc/service/PlatformBootManager.h"

#include "Host/OLIXSvc/boot/FirmwareNotice.h"
#include "Host/OLIXSvc/boot/MonitorFrameParser.h"
#include "Host/OLIXSvc/boot/MonitorSession.h"
#include "Host/OLIXSvc/core/HostManager.h"
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"
#include "Host/OLIXSvc/service/OLIXService.h"
#include "Platform/Registry.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kStatusUpgrading = 3;
constexpr uint32_t kStoredBoardBytes = 350;

// Deletes all four cached values, including "AggSns", which this file never writes.
void DeleteCachedTables()
{
    for (const char* name : {"Brd", "Sns", "Cam", "AggSns"})
        (void)CalRegDeleteValue(name);
}

// An empty table is never written and counts as a failure, which stops the write chain in
// ValidateSensorCalTables.
bool WriteTable(const char* name, const std::vector<uint8_t>& table)
{
    return !table.empty() && CalRegWriteValue(name, table.data(), static_cast<uint32_t>(table.size())) != 0;
}

} // namespace

CPlatformBootManager::CPlatformBootManager(CCommManager* ports, CMonitorSession* session, COLIXService* owner)
    : CBootManager(ports, session), m_pOwner(owner)
{
}

std::unique_ptr<CBootManager> CPlatformBootManager::Make(CCommManager* ports, CMonitorSession* session,
                                                         COLIXService* owner)
{
    return std::make_unique<CPlatformBootManager>(ports, session, owner);
}

void CPlatformBootManager::UpdateProgress(uint32_t stage, uint32_t percent, const BootLogSink& log)
{
    CFirmwareNotice::Update(stage, percent, log);
}

// A nonzero query result or a payload of three bytes or fewer gives an empty table. For example, a
// payload of 10 bytes with a reported length of 20 gives min(20, 7) = 7 bytes, those at offsets 3
// to 9.
std::vector<uint8_t> CPlatformBootManager::QueryTable(uint8_t table)
{
    MonitorFrame reply;
    uint32_t length = 0;
    if (m_session->QueryBoardTable(table, &reply, &length) != 0 || reply.payload.size() <= 3)
        return {};
    // The answer's own length never reaches past the bytes that came.
    const size_t count = std::min<size_t>(length, reply.payload.size() - 3);
    return {reply.payload.begin() + 3, reply.payload.begin() + 3 + static_cast<std::ptrdiff_t>(count)};
}

// Table 1 identifies the board; no answer to it deletes the whole cache. A stored "Brd" of another
// length or content clears the cache too. Then "Brd" is rewritten, "Sns" is queried only when it
// is absent, and "Cam" only when it is absent and the writes before it succeeded. For the same
// board with "Sns" and "Cam" stored, only "Brd" is written and tables 2 and 3 are never queried.
bool CPlatformBootManager::ValidateSensorCalTables()
{
    const std::vector<uint8_t> board = QueryTable(1);
    if (board.empty()) {
        DeleteCachedTables();
    } else {
        if (CalRegValueExists("Brd")) {
            uint8_t stored[kStoredBoardBytes] = {};
            uint16_t count = 0;
            (void)CalRegReadValue("Brd", stored, sizeof stored, &count);
            if (count != board.size() || std::memcmp(stored, board.data(), board.size()) != 0) {
                Log("PBM:Different sensor board detected, clearing cached tables.");
                DeleteCachedTables();
            }
        }
        // The same board keeps its tables; only its identification is written again.
        if (WriteTable("Brd", board) && (CalRegValueExists("Sns") || WriteTable("Sns", QueryTable(2))) &&
            !CalRegValueExists("Cam"))
            (void)WriteTable("Cam", QueryTable(3));
    }
    // Checked afresh, so tables that were already stored count even when this call's writes
    // failed.
    return CalRegValueExists("Brd") && CalRegValueExists("Sns") && CalRegValueExists("Cam");
}

void CPlatformBootManager::Validate()
{
    Log("PBM:Validate:Get Sensor Cal Tables...");
    if (!ValidateSensorCalTables())
        LogError("PBM:Validate:Unconfigured Sensor Cal Tables...");
}

void CPlatformBootManager::ShowProgress(bool isApplication)
{
    // The upgrading activity makes StatusCodeOf publish 7 in the low byte of the state word.
    if (m_pOwner)
        m_pOwner->SetActivityMode(eActivityUpgrading);
    if (m_settings.host)
        m_settings.host->SetStatus(kStatusUpgrading, 0, 0, 0);
    CFirmwareNotice::State().identifier = 0;
    if (isApplication)
        CFirmwareNotice::Show();
}

void CPlatformBootManager::HideProgress(bool isApplication)
{
    if (isApplication)
        CFirmwareNotice::Hide();
}

// A key that cannot be opened, a failed read or an empty string all mean no firmware path; at most
// kPathChars characters are read.
bool CPlatformBootManager::GetFirmwarePath(std::string& path)
{
    plat::RegKey key;
    if (key.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER") != 0)
        return false;
    return key.GetString("FW", path, kPathChars) == 0 && !path.empty();
}
