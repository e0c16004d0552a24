// "ZEMPStreamOpt": one 35-byte record per port in port order, kept through the file writer as one
// binary record in the receiver state folder.
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FileManager.h"

#include <cstring>

namespace {

constexpr const char* kOptionsFile = "ZEMPStreamOpt";
// The largest block the file writer takes as one record, and so the largest file read back.
constexpr uint32_t kFileCapacity = 4096;

} // namespace

uint32_t CZEMPOutputHandler::SaveOptions()
{
    const uint32_t length = PortCount() * ZEMPPortOptions::kRecordSize;
    if (!m_files || length > kFileCapacity)
        return 0;
    uint8_t data[kFileCapacity];
    for (uint32_t port = 0; port < PortCount(); ++port) {
        uint8_t record[ZEMPPortOptions::kRecordSize];
        m_ports[port]->Encode(record);
        std::memcpy(data + port * sizeof record, record, sizeof record);
    }
    const char* folder = CConfigManager::GetInstance()->m_RxStateDir.Value();
    return m_saved.Save(*m_files, folder, kOptionsFile, data, length) ? 1 : 0;
}

void CZEMPOutputHandler::SaveLostOptions()
{
    if (m_files)
        m_saved.SaveLostWrite(*m_files);
}

void CZEMPOutputHandler::RetryLostOptions()
{
    if (m_files)
        (void)m_saved.RetryLostWrite(*m_files);
}

bool CZEMPOutputHandler::LoadOptions()
{
    uint8_t data[kFileCapacity];
    uint32_t length = 0;
    if (CLogFile* file = m_files ? m_files->CreateFile(eFileBinaryRead) : nullptr) {
        if (file->Open(CConfigManager::GetInstance()->m_RxStateDir.Value(), kOptionsFile))
            length = file->ReadBinary(data, sizeof data);
        m_files->ReleaseFile(file);
    }
    if (PortCount() > 0 && length == PortCount() * ZEMPPortOptions::kRecordSize) {
        for (uint32_t port = 0; port < PortCount(); ++port) {
            uint8_t record[ZEMPPortOptions::kRecordSize];
            std::memcpy(record, data + port * sizeof record, sizeof record);
            m_ports[port]->Decode(record);
        }
        return true;
    }
    ResetOptions();
    (void)SaveOptions();
    return false;
}

void CZEMPOutputHandler::ResetOptions()
{
    for (auto& options : m_ports)
        options->Reset();
}
