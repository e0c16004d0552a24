#pragma once
// A module-frame record file (".olx"): module packets saved as their wire frames and replayed
// through the module-packet pool. The file manager makes readers (kind 1, given its module-packet
// pool) and writers (kind 2, taking records from its pool of 35); neither is ever rotated.
// Opened with a name, the file is that name in the folder; without one it is named
// "OLIX_<week>_<seconds>.olx".
#include "Host/OLIXSvc/core/LogFile.h"
#include "Host/OLIXSvc/module-protocol/OLIXFrameRecord.h"

class CFileLogger;
class COLIXPacketBase;
class COLIXPacketPool;

class COLIXRecordFile : public CLogFile {
public:
    // New objects (null when memory runs out), owned by the caller.
    static COLIXRecordFile* CreateReader(CFileLogger& writer, COLIXPacketPool& packets);
    static COLIXRecordFile* CreateWriter(CFileLogger& writer, COLIXFrameRecordPool& records);

    // Queues the packet's frame for writing; false when no record is free, the packet does not
    // encode, the file is not open or the writer's queue is full (the record goes back).
    bool WriteRecord(const COLIXPacketBase& packet);
    // The file's next frame as a pooled packet with its reference taken (the caller gives it
    // back); null at the end of the file, on a damaged frame or when the pool has no packet for it.
    COLIXPacketBase* ReadRecord();

private:
    COLIXRecordFile(CFileLogger& writer, uint32_t kind, const char* mode, CLogRecordPool& pool,
        COLIXFrameRecordPool* records, COLIXPacketPool* packets);

    COLIXFrameRecordPool* m_records;
    COLIXPacketPool* m_packets;
};
