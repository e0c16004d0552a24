#pragma once
// Everything record files need: the file writer with its thread, up to 32 log-file objects, and
// the fixed record pools they take from. Kinds 1 to 3 (module-frame and ".dat" files) belong to
// other subsystems and plug in through RegisterRecordFileKind; kinds 4 to 8 are built here.
//
// Kinds: 1 module frames, reading   2 module frames, writing   3 ".dat"
//        4 text, reading            5 text, writing            6 binary, reading
//        7 binary, writing          8 text, writing, from the reserved pool (the error log)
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
    static constexpr uint32_t kFirstPluggedKind = 1;
    static constexpr uint32_t kLastPluggedKind = 3;

    using TextPool = CRecordPool<CTextRecord, 128>;
    using ReservedTextPool = CRecordPool<CTextRecord, 4>;
    using BinaryPool = CRecordPool<CBinaryRecord, 15>;

    // Process-wide: every file manager built afterwards makes kind `kind` (1..3) through it.
    static void RegisterRecordFileKind(uint32_t kind, RecordFileKindFactory factory);

    // Starts the file writer's thread. Large: build it on the heap.
    CFileManager();
    virtual ~CFileManager();
    CFileManager(const CFileManager&) = delete;
    CFileManager& operator=(const CFileManager&) = delete;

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

    CFileLogger m_fileWriter;
    std::mutex m_filesLock; // slots are claimed and freed by more than one owner thread
    CLogFile* m_files[kMaxFiles] = {};
    COLIXPacketPool* m_modulePacketPool = nullptr;
    TextPool m_textPool{ShortageReport::eOnce, "Error retrieving log record!"};
    ReservedTextPool m_reservedTextPool{ShortageReport::eSilent, ""};
    std::unique_ptr<CRecordFileKind> m_pluggedKinds[kLastPluggedKind + 1];
    BinaryPool m_binaryPool{ShortageReport::eEvery, "Error retrieving binary record packet!"};
};
