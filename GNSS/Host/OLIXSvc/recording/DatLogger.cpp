#include "Host/OLIXSvc/recording/DatLogger.h"

#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"

#include <memory>
#include <new>

namespace {

// The interim logger queues no records, so its file takes them from a pool that has none.
class CNoDatRecords final : public CLogRecordPool {
public:
    CLogRecord* TakeRecord() override { return nullptr; }
};
CNoDatRecords g_noDatRecords;

class CDatKind final : public CRecordFileKind {
public:
    CLogFile* MakeFile(CFileManager& manager) override { return new (std::nothrow) CDatLogger(manager.FileWriter()); }
};

// Every program that holds this file's code makes its file managers build ".dat" loggers.
[[maybe_unused]] const bool g_datKindPlugged = [] {
    CFileManager::RegisterRecordFileKind(eFileDat, [] { return std::unique_ptr<CRecordFileKind>(new CDatKind); });
    return true;
}();

} // namespace

CDatLogger::CDatLogger(CFileLogger& writer)
    : CLogFile(writer, eFileDat, "wb", "Dat", ".dat", g_noDatRecords, kFileFlagPlainFileSystem)
{
}

uint32_t CDatLogger::HandlePacket(CPacket*, CReceiverState*)
{
    return 0;
}
