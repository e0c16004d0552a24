#pragma once
// One record file as its producers see it: folder, name, open mode and record pool. Opening
// registers the file with the file writer (the disk file is opened by the writer at the first
// write); the write operations fill a pooled record and queue it. The text kind carries the log's
// lines, the binary kind small option files; module-frame and ".dat" files build on this class.
#include "Host/OLIXSvc/core/FileLogger.h"
#include "Host/OLIXSvc/core/RecordPool.h"

#include <atomic>
#include <cstdint>

class CBinaryRecord;

class CLogFile {
public:
    static constexpr uint32_t kNoRotation = 0xFFFFFFFF;
    static constexpr size_t kNameCapacity = 256;
    static constexpr size_t kFolderCapacity = 260;
    static constexpr size_t kModeCapacity = 10;
    static constexpr size_t kPrefixCapacity = 15;
    static constexpr size_t kExtensionCapacity = 5;

    CLogFile(CFileLogger& writer, uint32_t kind, const char* mode, const char* prefix, const char* extension,
             CLogRecordPool& pool, uint32_t writerFlags);
    virtual ~CLogFile() = default;
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Registers folder\name with the file writer (a null name makes one from the GPS time). True
    // when registered, also when it already was (then nothing changes).
    bool Open(const char* folder, const char* name);
    // As Open, with the last 'w' of the mode replaced by 'a' for this one open.
    bool OpenAppend(const char* folder, const char* name);
    // As Open, with the file written whole under a temporary name and put in place at the close, for
    // this one open: a kill or a power cut leaves the old file or the whole new one.
    bool OpenReplacing(const char* folder, const char* name);
    // Queues the close of the file; the object can be opened again afterwards.
    void Close();
    // "%s_%d_%d%s": prefix, GPS week (low 16 bits), whole seconds of the last reported time of week,
    // extension.
    virtual void MakeFileName(const char* prefix, const char* extension);

    // One line as a text record (at most 255 characters) from the object's pool: the manager's
    // text pool, or the error log's own four records.
    bool WriteText(const char* text);
    // One block of at most 4096 bytes as a binary record; a longer block is refused.
    bool WriteBinary(const void* bytes, uint32_t count);
    // The data of the file's next binary record, at most `size` bytes of it; 0 when there is none.
    uint32_t ReadBinary(void* buffer, uint32_t size);
    // Reads the file's next record into `record`; false when the file is not open or holds no
    // further whole record of that kind.
    bool ReadRecord(CLogRecord& record);
    // Queues a record that the caller took from this object's pool and filled.
    bool WriteRecord(CLogRecord* record);
    // Every kind is built without rotation; with an interval, a write more than that many
    // seconds after the open closes the file and opens a freshly named one.
    void CheckRotation();
    void SetRotationInterval(uint32_t seconds) { m_rotationInterval = seconds; }
    // For the next open: the file writer rolls the file once it holds `bytes` (0: no limit;
    // CFileLogger::RegisterFile).
    void SetSizeLimit(uint32_t bytes) { m_sizeLimit = bytes; }
    // For the next open: set to what became of the file once the file writer has closed it
    // (CFileLogger::RegisterFile).
    void SetOutcomeFlag(FileOutcomeFlag outcome) { m_outcome = std::move(outcome); }

    uint32_t Kind() const { return m_kind; }
    const char* FileName() const { return m_fileName; }
    const char* Folder() const { return m_folder; }
    const char* Mode() const { return m_mode; }
    int32_t Slot() const { return m_slot.load(); }
    bool IsOpen() const { return m_open.load(); }
    CLogRecordPool& Pool() { return m_pool; }

protected:
    bool m_headerWritten = false;

private:
    bool Register(const char* folder, const char* name, const char* mode, uint32_t writerFlags);
    bool Queue(CLogRecord* record);

    CFileLogger& m_writer;
    uint32_t m_kind;
    char m_fileName[kNameCapacity] = {};
    char m_folder[kFolderCapacity] = {};
    char m_mode[kModeCapacity] = {};
    char m_prefix[kPrefixCapacity] = {};
    char m_extension[kExtensionCapacity] = {};
    uint32_t m_rotationInterval = kNoRotation;
    uint32_t m_openingTime = 0;
    uint32_t m_sizeLimit = 0;
    FileOutcomeFlag m_outcome;
    uint32_t m_writerFlags;
    std::atomic<bool> m_open{false};
    // The file writer's slot, -1 while not registered; read by every producer thread. The slot stays
    // this object's until it closes it, so its records never reach another file.
    std::atomic<int32_t> m_slot{-1};
    CLogRecordPool& m_pool;
};
