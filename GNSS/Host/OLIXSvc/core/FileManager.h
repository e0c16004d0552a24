#pragma once
// Everything record files need: the file writer with its thread, up to 32 log-file objects, and
// the fixed record pools they take from. The module-frame and ".dat" kinds belong to other
// subsystems and plug in through RegisterRecordFileKind; the text and binary kinds are built here.
#include "Host/OLIXSvc/core/BinaryRecord.h"
#include "Host/OLIXSvc/core/FileLogger.h"
#include "Host/OLIXSvc/core/LogFile.h"
#include "Host/OLIXSvc/core/RecordPool.h"
#include "Host/OLIXSvc/core/TextRecord.h"

#include <cstdint>
#include <memory>
#include <mutex>

class CFileManager;
class COLIXPacketPool;

// What a file holds and which way it goes; the number is the kind a log-file object reports.
enum LogFileKind : uint32_t {
    eFileModuleFramesRead = 1,
    eFileModuleFramesWrite = 2,
    eFileDat = 3,
    eFileTextRead = 4,
    eFileTextWrite = 5,
    eFileBinaryRead = 6,
    eFileBinaryWrite = 7,
    eFileErrorText = 8, // text, writing, with the manager's reserved pool: the error log
};

// The part of a file kind that another subsystem supplies: its own record pool (one per file
// manager) and the making of its log-file objects.
class CRecordFileKind {
public:
    virtual ~CRecordFileKind() = default;
    // A new object of the kind, or null (kind 1 makes none while the manager has no module-packet pool).
    virtual CLogFile* MakeFile(CFileManager& manager) = 0;
};
using RecordFileKindFactory = std::unique_ptr<CRecordFileKind> (*)();

class CFileManager {
public:
    static constexpr int32_t kMaxFiles = 32;
    static constexpr uint32_t kFirstPluggedKind = eFileModuleFramesRead;
    static constexpr uint32_t kLastPluggedKind = eFileDat;

    using TextPool = CRecordPool<CTextRecord, 128>;
    using ReservedTextPool = CRecordPool<CTextRecord, 4>;
    using BinaryPool = CRecordPool<CBinaryRecord, 15>;

    // Process-wide: every file manager built afterwards makes kind `kind` (a plugged kind) through it.
    static void RegisterRecordFileKind(uint32_t kind, RecordFileKindFactory factory);

    // Starts the file writer's thread. Large: build it on the heap.
    CFileManager();
    virtual ~CFileManager();
    CFileManager(const CFileManager&) = delete;
    CFileManager& operator=(const CFileManager&) = delete;

    // The file writer flags (FilePaths.h) of the files of a kind built here; 0 for the plugged kinds.
    static uint32_t WriterFlags(uint32_t kind);

    // A new log-file object of the kind in the first free slot, or null.
    virtual CLogFile* CreateFile(uint32_t kind);
    // Queues the close of the object's file and deletes the object; null is accepted. Returns 1.
    virtual int32_t ReleaseFile(CLogFile* file);
    // Lets the writer finish what is queued, stops its thread, then deletes every object. Returns 0.
    virtual int32_t CloseAll();

    CFileLogger& FileWriter() { return m_fileWriter; }
    COLIXPacketPool* ModulePacketPool() const { return m_modulePacketPool; }
    void SetModulePacketPool(COLIXPacketPool* pool) { m_modulePacketPool = pool; }
    TextPool& GetTextPool() { return m_textPool; }
    ReservedTextPool& GetReservedTextPool() { return m_reservedTextPool; }
    BinaryPool& GetBinaryPool() { return m_binaryPool; }

private:
    CLogFile* MakeFile(uint32_t kind);

    // The pools come before the file writer, so they outlive it: records still queued when its
    // thread ends go back to pools that exist.
    TextPool m_textPool{ShortageReport::eBurst, "Error retrieving log record!"};
    ReservedTextPool m_reservedTextPool{ShortageReport::eSilent, ""};
    std::unique_ptr<CRecordFileKind> m_pluggedKinds[kLastPluggedKind + 1];
    BinaryPool m_binaryPool{ShortageReport::eEvery, "Error retrieving binary record packet!"};
    CFileLogger m_fileWriter;
    std::mutex m_filesLock; // slots are claimed and freed by more than one owner thread
    CLogFile* m_files[kMaxFiles] = {};
    COLIXPacketPool* m_modulePacketPool = nullptr;
};
