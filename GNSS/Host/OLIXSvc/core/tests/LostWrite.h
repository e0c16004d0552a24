#pragma once
// The ways a queued write of an options file ends without the file holding what was queued: the disk
// is full when the writer gets to it (for real: a file-size limit), or the file is deleted or damaged
// after it was written. A test then asks for the same contents again and expects them on disk.
#include "Host/OLIXSvc/core/FileManager.h"
#include "HeldFile.h"
#include "LogCapture.h"
#include "WriterCaughtUp.h"
#include "support/FileSizeLimit.h"
#include "support/OptionFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

enum class LostWrite { eDiskFull, eDeleted, eByteChanged, eByteAdded };

inline std::string NameOf(const testing::TestParamInfo<LostWrite>& info)
{
    const char* names[] = {"DiskFull", "Deleted", "ByteChanged", "ByteAdded"};
    return names[static_cast<int>(info.param)];
}

constexpr LostWrite kAllLostWrites[] = {LostWrite::eDiskFull, LostWrite::eDeleted, LostWrite::eByteChanged,
                                        LostWrite::eByteAdded};

// Calls `save`, which must queue a write of the file at `platformPath` through `files`, and has that
// write lost in the given way; returns once the writer is done with it.
inline void LoseWrite(LostWrite way, CFileManager& files, const char* platformPath, const std::function<void()>& save)
{
    if (way == LostWrite::eDiskFull) {
        LogCapture capture;
        olixtest::FileSizeLimit full(16); // less than any options file
        ASSERT_TRUE(full.IsSet());
        save();
        ASSERT_TRUE(olixtest::WaitFor([&] { return capture.Count(std::string("Error writing record to disk! ") + platformPath) > 0; }));
    } else {
        save();
    }
    ASSERT_TRUE(WriterCaughtUp(files));
    std::vector<uint8_t> bytes = olixtest::ReadDataFile(platformPath);
    switch (way) {
    case LostWrite::eDiskFull:
        break;
    case LostWrite::eDeleted:
        ASSERT_TRUE(std::filesystem::remove(*plat::MapPath(platformPath)));
        break;
    case LostWrite::eByteChanged:
        ASSERT_GT(bytes.size(), 6u);
        bytes[4] ^= 0x01; // the first data byte; the record's sum no longer matches
        olixtest::WriteDataFile(platformPath, bytes);
        break;
    case LostWrite::eByteAdded:
        bytes.push_back(0);
        olixtest::WriteDataFile(platformPath, bytes);
        break;
    }
}

// The ways a write of an options file fails with no later save of the same contents to write it
// again: its close fails (the new file is a FIFO, which cannot be synced; the writer sleeps opening
// it meanwhile) while the client asks for the same contents again, answered with the save skipped,
// or the client never asks again; or the disk is full. The contents must reach the file by the
// owner's running thread, and by its stop.
enum class FailedWrite { eCloseFailsAskedAgain, eCloseFails, eDiskFull };

inline std::string FailedName(const testing::TestParamInfo<FailedWrite>& info)
{
    const char* names[] = {"CloseFailsAskedAgain", "CloseFails", "DiskFull"};
    return names[static_cast<int>(info.param)];
}

constexpr FailedWrite kFailedWrites[] = {FailedWrite::eCloseFailsAskedAgain, FailedWrite::eCloseFails,
                                         FailedWrite::eDiskFull};

// Calls `save`, which must queue a write of the file at `platformPath` (whose folder exists) through
// `files`, and has that write fail as given; returns once the writer is done with it.
inline void FailWrite(FailedWrite way, CFileManager& files, const char* platformPath, const std::function<void()>& save)
{
    if (way == FailedWrite::eDiskFull) {
        LoseWrite(LostWrite::eDiskFull, files, platformPath, save);
        return;
    }
    LogCapture capture;
    const std::string fifo = plat::MapPath(platformPath)->string() + ".tmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    save();
    ASSERT_TRUE(olixtest::WaitFor(logtest::AThreadWaitsInOpen));
    if (way == FailedWrite::eCloseFailsAskedAgain)
        save();
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[512];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    });
    const std::string error = std::string("Error writing record to disk! ") + platformPath;
    const bool failed = olixtest::WaitFor([&] { return capture.Count(error) > 0; });
    reader.join();
    ASSERT_TRUE(failed);
    ASSERT_TRUE(WriterCaughtUp(files));
}

// Whether the bytes are one whole binary record and nothing more, as a save leaves a file.
inline bool IsOneRecord(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 6 && bytes.size() == 6u + (bytes[2] | bytes[3] << 8);
}

inline bool HoldsOneRecord(const char* platformPath)
{
    return IsOneRecord(olixtest::ReadDataFile(platformPath));
}

// The data of the file's one binary record; empty when the file is not one whole record.
inline std::vector<uint8_t> RecordData(const char* platformPath)
{
    const std::vector<uint8_t> bytes = olixtest::ReadDataFile(platformPath);
    if (!IsOneRecord(bytes))
        return {};
    return std::vector<uint8_t>(bytes.begin() + 4, bytes.end() - 2);
}
