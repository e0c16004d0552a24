// The receiver-state folder: configuration-type packets saved one frame a file, named by the
// packet's log name ("Cfg", "SVMasksG", "AlmG05", ...), and read back at the next start-up.
//
// A file is replaced whole, never rewritten in place: the start-up rewrites some seventy of them,
// and a kill or a power cut in the middle must leave each one old or new, never cut (a cut "Cfg"
// would put the defaults in place of the client's configuration). A file read back must hold the
// packet its name says, else another system's mask would go to the module under this one's name.
#include "Host/OLIXSvc/receiver/ReceiverState.h"

#include "Host/OLIXSvc/comms/OLIXRecordFile.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"

#include <cstring>

namespace {

constexpr uint32_t kAlmanacId = 5;

using OpenCall = bool (CLogFile::*)(const char* folder, const char* name);

const char* ReceiverStateFolder()
{
    return CConfigManager::GetInstance()->m_RxStateDir.Value();
}

// The file opened in the receiver-state folder, or null (logged with `operation`, the object
// given back).
COLIXRecordFile* OpenStateFile(CFileManager& files, uint32_t kind, OpenCall open, const char* name,
    const char* operation)
{
    auto* file = static_cast<COLIXRecordFile*>(files.CreateFile(kind));
    if (file && (file->*open)(ReceiverStateFolder(), name))
        return file;
    CReporter::LogInfo("%s - failed to create and open file 0x%08x", operation,
        file ? static_cast<unsigned>(file->Slot()) : 0u);
    files.ReleaseFile(file);
    return nullptr;
}

// Whether the packet read from the file `name` is the one saved under that name: its log name is
// made of its id, sub-ID, system and satellite. An almanac's sub-ID (the module's system code) must
// also be that of the system its name gives, since it picks the almanac's slot.
bool IsPacketOfName(const COLIXPacketBase& packet, const char* name)
{
    char held[CLogFile::kNameCapacity] = {};
    packet.GetLogName(held, sizeof held);
    bool same = std::strcmp(held, name) == 0;
    if (same && packet.GetId() == kAlmanacId) {
        const auto* almanac = RecordOf<AlmanacRecord>(packet);
        same = almanac && ModuleSystemOfNamingSystem(almanac->systemIndex) == packet.GetSubId();
    }
    if (!same)
        CReporter::LogError("RetrieveOLIXPacket - file %s holds packet %d/%d %s, refused", name,
            static_cast<int>(packet.GetId()), static_cast<int>(packet.GetSubId()), held);
    return same;
}

} // namespace

int CReceiverState::SaveOLIXPacket(const COLIXPacketBase& packet)
{
    char name[CLogFile::kNameCapacity] = {};
    packet.GetLogName(name, sizeof name);
    COLIXRecordFile* file =
        OpenStateFile(m_files, eFileModuleFramesWrite, &CLogFile::OpenReplacing, name, "SaveOLIXPacket");
    if (!file)
        return 0;
    const bool written = file->WriteRecord(packet);
    m_files.ReleaseFile(file);
    return written ? 1 : 0;
}

COLIXPacketBase* CReceiverState::RetrieveOLIXPacket(const char* name)
{
    COLIXRecordFile* file = OpenStateFile(m_files, eFileModuleFramesRead, &CLogFile::Open, name, "RetrieveOLIXPacket");
    if (!file)
        return nullptr;
    COLIXPacketBase* packet = file->ReadRecord();
    m_files.ReleaseFile(file);
    if (packet && !IsPacketOfName(*packet, name)) {
        packet->Release();
        return nullptr;
    }
    return packet;
}
