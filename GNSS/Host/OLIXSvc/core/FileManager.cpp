/*
 * Builds the log-file objects of one manager and keeps them in a fixed table under a lock. Plugged
 * kinds come from factories that are registered process-wide and copied in at construction. The
 * other kinds come from a table indexed from eFileTextRead and take records from the manager's own
 * pools.
 */
#include "Host/OLIXSvc/core/FileManager.h"

#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/Reporter.h"

#include <new>

namespace {

std::mutex g_kindsLock;
// Indexed by the kind itself, so entries below kFirstPluggedKind stay empty.
RecordFileKindFactory g_kindFactories[CFileManager::kLastPluggedKind + 1] = {};

// The kinds built here, from eFileTextRead on.
struct Plain {
    const char* mode;
    const char* prefix;
    const char* extension;
    uint32_t flags;
};
constexpr Plain kPlainKinds[] = {
    {"rt", "Log", ".txt", 0},                        // eFileTextRead
    {"wb", "Log", ".txt", kFileFlagPlainFileSystem}, // eFileTextWrite
    {"rb", "Bin", "bin", 0},                         // eFileBinaryRead
    {"wb", "Bin", ".bin", 0},                        // eFileBinaryWrite
    {"wb", "Log", ".txt", kFileFlagPlainFileSystem}, // eFileErrorText
};

} // namespace

void CFileManager::RegisterRecordFileKind(uint32_t kind, RecordFileKindFactory factory)
{
    if (kind < kFirstPluggedKind || kind > kLastPluggedKind)
        return;
    std::lock_guard<std::mutex> guard(g_kindsLock);
    g_kindFactories[kind] = factory;
}

CFileManager::CFileManager()
{
    std::lock_guard<std::mutex> guard(g_kindsLock);
    // A manager copies only the factories registered before it is built; a later registration does
    // not reach it.
    for (uint32_t kind = kFirstPluggedKind; kind <= kLastPluggedKind; ++kind) {
        if (g_kindFactories[kind])
            m_pluggedKinds[kind] = g_kindFactories[kind]();
    }
}

CFileManager::~CFileManager()
{
    CloseAll();
}

uint32_t CFileManager::WriterFlags(uint32_t kind)
{
    // Kind 5, for example, maps to row 1 of the table and gives kFileFlagPlainFileSystem; kinds 1
    // to 3 and out-of-range values give 0.
    return kind < eFileTextRead || kind > eFileErrorText ? 0 : kPlainKinds[kind - eFileTextRead].flags;
}

CLogFile* CFileManager::MakeFile(uint32_t kind)
{
    if (kind >= kFirstPluggedKind && kind <= kLastPluggedKind)
        return m_pluggedKinds[kind] ? m_pluggedKinds[kind]->MakeFile(*this) : nullptr;
    if (kind < eFileTextRead || kind > eFileErrorText)
        return nullptr;
    const Plain& k = kPlainKinds[kind - eFileTextRead];
    // Binary kinds take the binary pool, the error log the four-record reserved pool, and the
    // other text kinds the shared text pool.
    CLogRecordPool* pool = &m_textPool;
    if (kind == eFileBinaryRead || kind == eFileBinaryWrite)
        pool = &m_binaryPool;
    else if (kind == eFileErrorText)
        pool = &m_reservedTextPool;
    return new (std::nothrow) CLogFile(m_fileWriter, kind, k.mode, k.prefix, k.extension, *pool, k.flags);
}

CLogFile* CFileManager::CreateFile(uint32_t kind)
{
    std::lock_guard<std::mutex> guard(m_filesLock);
    for (CLogFile*& slot : m_files) {
        if (!slot)
            return slot = MakeFile(kind);
    }
    CReporter::LogError("CFileManager::CreateFile() -> Exceeded MAX FILES!");
    return nullptr;
}

int32_t CFileManager::ReleaseFile(CLogFile* file)
{
    if (!file)
        return 1;
    if (file->IsOpen())
        file->Close();
    std::lock_guard<std::mutex> guard(m_filesLock);
    // An object not found in the table is closed but not deleted.
    for (CLogFile*& slot : m_files) {
        if (slot == file) {
            delete slot;
            slot = nullptr;
        }
    }
    return 1;
}

int32_t CFileManager::CloseAll()
{
    // The writer is quit before anything is deleted, so its thread can carry out queued commands
    // while every object still exists.
    m_fileWriter.Quit();
    std::lock_guard<std::mutex> guard(m_filesLock);
    for (CLogFile*& slot : m_files) {
        if (slot) {
            slot->Close();
            delete slot;
            slot = nullptr;
        }
    }
    return 0;
}
