#include "Host/OLIXSvc/core/SavedContents.h"

#include "Host/OLIXSvc/core/BinaryRecord.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Platform/Clock.h"
#include "Platform/Handle.h"
#include "Platform/Intervals.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Whether the file is, byte for byte, the one binary record of `data` that a write would make.
bool FileHolds(const char* folder, const char* name, const uint8_t* data, uint32_t length)
{
    auto record = std::make_unique<CBinaryRecord>();
    std::vector<uint8_t> image(CBinaryRecord::kMaxData + CBinaryRecord::kHeaderSize + 3);
    uint32_t size = 0;
    if (!record->SetData(data, length) || !record->Serialize(image.data(), static_cast<uint32_t>(image.size()), size))
        return false;
    std::string held;
    bool whole = false;
    return ReadFileStart(std::string(folder) + "\\" + name, size, held, whole,
                         CFileManager::WriterFlags(eFileBinaryWrite)) &&
           whole && held.size() == size && std::memcmp(held.data(), image.data(), size) == 0;
}

constexpr uint32_t kMaxRetryDoublings = 5;

uint64_t RetryWaitNs(uint32_t doublings)
{
    return uint64_t{plat::IntervalMs("SaveRetry", 2000)} * 1'000'000 << doublings;
}

uint32_t ToMs(uint64_t ns)
{
    return static_cast<uint32_t>(std::min<uint64_t>((ns + 999'999) / 1'000'000, plat::INFINITE - 1));
}

} // namespace

bool CSavedContents::Save(CFileManager& files, const char* folder, const char* name, const uint8_t* data,
                          uint32_t length)
{
    // A write under way lands after every earlier one, so until it is done the file on disk tells
    // nothing about what it is going to hold.
    if (m_outcome && m_outcome->load(std::memory_order_acquire) == FileOutcome::eUnderWay) {
        if (std::equal(m_queued.begin(), m_queued.end(), data, data + length))
            return true;
    } else if (FileHolds(folder, name, data, length)) {
        m_outcome.reset(); // a lost write before is not to be written again over these
        return true;
    }
    if (!Queue(files, folder, name, data, length))
        return false;
    m_retryAtNs = 0;
    m_retriesLost = 0;
    return true;
}

void CSavedContents::SaveLostWrite(CFileManager& files)
{
    if (!m_outcome)
        return;
    (void)files.FileWriter().WaitForOutcome(m_outcome);
    if (m_outcome->load(std::memory_order_acquire) != FileOutcome::eWritten)
        (void)QueueAgain(files);
}

uint32_t CSavedContents::RetryLostWrite(CFileManager& files)
{
    if (!m_outcome)
        return plat::INFINITE;
    switch (m_outcome->load(std::memory_order_acquire)) {
    case FileOutcome::eWritten:
        m_outcome.reset();
        return plat::INFINITE;
    case FileOutcome::eUnderWay:
        return ToMs(RetryWaitNs(0)); // looked at again once the writer is likely done
    case FileOutcome::eLost:
        break;
    }
    const uint64_t now = plat::SteadyNanoseconds();
    if (m_retryAtNs == 0)
        m_retryAtNs = now + RetryWaitNs(m_retriesLost);
    if (now < m_retryAtNs)
        return ToMs(m_retryAtNs - now);
    m_retryAtNs = 0;
    if (!QueueAgain(files)) {
        m_outcome.reset();
        return plat::INFINITE;
    }
    // Counted also when it could not be queued: the lost outcome stays, and the next wait doubles.
    m_retriesLost = std::min(m_retriesLost + 1, kMaxRetryDoublings);
    return ToMs(RetryWaitNs(0));
}

bool CSavedContents::QueueAgain(CFileManager& files)
{
    // Copied: a queued write replaces them.
    const std::vector<uint8_t> contents = m_queued;
    const std::string folder = m_folder;
    const std::string name = m_name;
    const auto length = static_cast<uint32_t>(contents.size());
    if (FileHolds(folder.c_str(), name.c_str(), contents.data(), length))
        return false;
    (void)Queue(files, folder.c_str(), name.c_str(), contents.data(), length);
    return true;
}

bool CSavedContents::Queue(CFileManager& files, const char* folder, const char* name, const uint8_t* data,
                           uint32_t length)
{
    CLogFile* file = files.CreateFile(eFileBinaryWrite);
    if (!file)
        return false;
    auto outcome = std::make_shared<std::atomic<FileOutcome>>(FileOutcome::eUnderWay);
    file->SetOutcomeFlag(outcome);
    const bool queued = file->OpenReplacing(folder, name) && file->WriteBinary(data, length);
    files.ReleaseFile(file);
    if (queued) {
        m_folder = folder;
        m_name = name;
        m_queued.assign(data, data + length);
        m_outcome = std::move(outcome);
    }
    return queued;
}
