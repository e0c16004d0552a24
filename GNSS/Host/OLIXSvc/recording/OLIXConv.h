#pragma once
// Turns the module's packets, the selected fix and the receiver state into filled ".dat" records.
// Each conversion takes a cleared record from the pool, sets its type, subtype and fields and
// returns it with its reference taken, for the data logger to queue; it returns null when an input
// is missing or the pool has no free record (logged by the pool). Runs in the one thread that
// drives the data loggers.
#include "Host/OLIXSvc/recording/DatRecord.h"

class CConfigPacket;
class CIonoPacket;
class CNavPacket;
class CUTCPacket;
class COLIXPacketBase;
class CPlatformPacket;
class CPositionFixPacket;
struct AltimeterStatus;
struct PositionFix;
struct ReceiverVersionBlock;

class COLIXConv {
public:
    explicit COLIXConv(CDatRecordPool& pool) : m_pool(pool) {}

    // Receiver settings, with the GPS week of the time base.
    CDatRecord* Convert_5_1(const CConfigPacket* config);
    // Versions.
    CDatRecord* Convert_5_2(const CPlatformPacket* platform, const ReceiverVersionBlock& version);
    // UTC and ionosphere parameters, with the GPS seconds at the ionosphere packet's receive time.
    CDatRecord* Convert_15_0(const CIonoPacket* iono, const CUTCPacket* utc);
    // GPS ephemeris.
    CDatRecord* Convert_21_0(const CNavPacket* nav);
    // GLONASS ephemeris; a navigation packet of any other system makes none.
    CDatRecord* Convert_28_0(const CNavPacket* nav);
    // Position, made only while a full measurement packet is present too.
    CDatRecord* Convert_11_1(const CPositionFixPacket* fix, const COLIXPacketBase* measurement);
    // Receiver settings in three groups.
    CDatRecord* Convert_30_3(const CConfigPacket* config);
    // Barometric altitude at the given week and whole seconds of week.
    CDatRecord* Convert_34_0(const AltimeterStatus& altimeter, uint16_t gpsWeek, uint32_t secondsOfWeek);

    // The fix flags of record 11/1.
    static uint8_t FixFlags(const PositionFix& fix);

private:
    CDatRecord* Take(uint8_t type, uint8_t subtype);

    CDatRecordPool& m_pool;
};
