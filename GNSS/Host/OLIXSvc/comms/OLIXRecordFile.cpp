/*
 * Registers two record-file kinds with the file manager while this file's statics are initialized.
 * The reader kind builds files that parse frames into packets from the manager's module-packet
 * pool and take no records. The writer kind builds files that encode packets into records from the
 * kind's own frame-record pool. Both build a COLIXRecordFile, which hands "OLIX" and ".olx" to
 * CLogFile.
 */
#include "Host/OLIXSvc/comms/OLIXRecordFile.h"

#include "Host/OLIXSvc/comms/OLIXPacketPool.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"

#include <memory>
#include <new>

namespace {

// A reader writes nothing, so its log-file part takes records from a pool that has none.
class CNoRecords final : public CLogRecordPool {
public:
    // A null record means any write attempt by the log file finds no record.
    CLogRecord* TakeRecord() override { return nullptr; }
};
CNoRecords g_noRecords;

class CFrameReaderKind final : public CRecordFileKind {
public:
    CLogFile* MakeFile(CFileManager& manager) override
    {
        COLIXPacketPool* packets = manager.ModulePacketPool();
        // A manager without a module-packet pool makes no reader.
        return packets ? COLIXRecordFile::CreateReader(manager.FileWriter(), *packets) : nullptr;
    }
};

class CFrameWriterKind final : public CRecordFileKind {
public:
    CLogFile* MakeFile(CFileManager& manager) override
    {
        return COLIXRecordFile::CreateWriter(manager.FileWriter(), m_records);
    }

private:
    // Each writer kind owns its record pool, which every file it makes shares.
    COLIXFrameRecordPool m_records{ShortageReport::eEvery, kNoFreeOLIXRecordText};
};

// Every program that holds this file's code makes its file managers build the two kinds.
[[maybe_unused]] const bool g_kindsPlugged = [] {
    CFileManager::RegisterRecordFileKind(eFileModuleFramesRead,
        [] { return std::unique_ptr<CRecordFileKind>(new CFrameReaderKind); });
    CFileManager::RegisterRecordFileKind(eFileModuleFramesWrite,
        [] { return std::unique_ptr<CRecordFileKind>(new CFrameWriterKind); });
    return true;
}();

} // namespace

COLIXRecordFile::COLIXRecordFile(CFileLogger& writer, uint32_t kind, const char* mode, CLogRecordPool& pool,
    COLIXFrameRecordPool* records, COLIXPacketPool* packets)
    : CLogFile(writer, kind, mode, "OLIX", ".olx", pool, 0)
    , m_records(records)
    , m_packets(packets)
{
}

COLIXRecordFile* COLIXRecordFile::CreateReader(CFileLogger& writer, COLIXPacketPool& packets)
{
    return new (std::nothrow) COLIXRecordFile(writer, eFileModuleFramesRead, "rb", g_noRecords, nullptr, &packets);
}

COLIXRecordFile* COLIXRecordFile::CreateWriter(CFileLogger& writer, COLIXFrameRecordPool& records)
{
    return new (std::nothrow) COLIXRecordFile(writer, eFileModuleFramesWrite, "wb", records, &records, nullptr);
}

bool COLIXRecordFile::WriteRecord(const COLIXPacketBase& packet)
{
    // A reader has no record pool, so it writes nothing.
    COLIXFrameRecord* record = m_records ? GetFreeOLIXRecord(*m_records) : nullptr;
    if (!record)
        return false;
    if (!packet.Encode(record->Frame())) {
        // A packet that fails to encode gives its record back before returning false.
        record->Release();
        CheckRotation();
        return false;
    }
    return CLogFile::WriteRecord(record);
}

COLIXPacketBase* COLIXRecordFile::ReadRecord()
{
    if (!m_packets)
        return nullptr;
    // A record is made for each read and freed when the function returns.
    auto record = std::make_unique<COLIXFrameRecord>();
    // A failed read gives null without touching the pool.
    return CLogFile::ReadRecord(*record) ? m_packets->ParsePacket(record->Frame()) : nullptr;
}
