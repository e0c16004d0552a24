#pragma once
// Records a running receiver into a ".dat" file: the receiver control hands it every packet; it picks
// the records each packet yields, lets its converter fill them from the packet and the receiver state,
// and queues them to the file writer, which writes them and gives them back to the pool. It has no
// thread and never touches the file. Every file begins, as soon as the stored packets allow, with
// the start-of-file records: versions, settings, the stored ephemerides and the UTC parameters.
#include "Host/OLIXSvc/core/LogFile.h"
#include "Host/OLIXSvc/recording/OLIXConv.h"

class CCorrectionsPacket;
class COLIXPacketBase;
class CPacket;
class CReceiverState;

// Made by CFileManager::CreateFile(eFileDat): prefix "Dat", extension ".dat", no rotation.
class CDatLogger : public CLogFile {
public:
    // `random` seeds the change counters (rand() when null).
    CDatLogger(CFileLogger& writer, CDatRecordPool& pool, int (*random)() = nullptr);

    // Opens a new file in `folder`, which must lie in the recording folder, under `name` (a bare file
    // name, ".dat" added when missing) or, when null, one made from the GPS time with a number added
    // while that name is taken. An existing file is never replaced. True when open (also when it
    // already was); a refusal is logged.
    bool OpenRecording(const char* folder, const char* name);

    // Does nothing while the file is not open; the first call after an open writes the start-of-file
    // records; module (1), corrections (3) and fix (5) packets become records; others are ignored.
    // 1 when every record tried was queued. Caller's thread.
    uint32_t HandlePacket(CPacket* packet, CReceiverState* state);

private:
    uint32_t WriteFileHeader(CReceiverState& state);
    uint32_t HandleOLIXPacket(COLIXPacketBase& packet, CReceiverState& state);
    uint32_t WriteMeasurementRecords(COLIXPacketBase& packet, CReceiverState& state);
    uint32_t WriteUtcIonoRecord(CReceiverState& state);
    uint32_t WriteConfigRecord(COLIXPacketBase& packet);
    uint32_t WriteFixRecords(CPacket& packet, CReceiverState& state);
    uint32_t WriteCorrectionsRecord(CCorrectionsPacket& packet);
    uint32_t WriteAltimeterRecord(COLIXPacketBase& packet, CReceiverState& state);
    // Queues a converted record: 0 when the queue refused it, 1 otherwise (also for none).
    uint32_t Queue(CDatRecord* record);

    COLIXConv m_conv;
    CDatRecordPool& m_pool;
};
