// The receiver-state folder: configuration-type packets saved one frame a file, named by the
// packet's log name ("Cfg", "SVMasksG", "AlmG05", ...), and read back at the next start-up.
#include "Host/OLIXSvc/receiver/ReceiverState.h"

#include "Host/OLIXSvc/comms/OLIXRecordFile.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/Reporter.h"

namespace {

const char* ReceiverStateFolder()
{
    return CConfigManager::GetInstance()->m_RxStateDir.Value();
}

// The file opened in the receiver-state folder, or null (logged with `operation`, the object
// given back).
COLIXRecordFile* OpenStateFile(CFileManager& files, uint32_t kind, const char* name, const char* operation)
{
    auto* file = static_cast<COLIXRecordFile*>(files.CreateFile(kind));
    if (file && file->Open(ReceiverStateFolder(), name))
        return file;
    CReporter::LogInfo("%s - failed to create and open file 0x%08x", operation,
        file ? static_cast<unsigned>(file->Slot()) : 0u);
    files.ReleaseFile(file);
    return nullptr;
}

} // namespace

int CReceiverState::SaveOLIXPacket(const COLIXPacketBase& packet)
{
    char name[CLogFile::kNameCapacity] = {};
    packet.GetLogName(name, sizeof name);
    COLIXRecordFile* file = OpenStateFile(m_files, eFileModuleFramesWrite, name, "SaveOLIXPacket");
    if (!file)
        return 0;
    const bool written = file->WriteRecord(packet);
    m_files.ReleaseFile(file);
    return written ? 1 : 0;
}

COLIXPacketBase* CReceiverState::RetrieveOLIXPacket(const char* name)
{
    COLIXRecordFile* file = OpenStateFile(m_files, eFileModuleFramesRead, name, "RetrieveOLIXPacket");
    if (!file)
        return nullptr;
    COLIXPacketBase* packet = file->ReadRecord();
    m_files.ReleaseFile(file);
    return packet;
}
