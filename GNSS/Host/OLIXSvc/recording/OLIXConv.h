#pragma once
// Turns the module's packets, the selected fix and the receiver state into filled ".dat" records.
// Each conversion takes a cleared record from the pool, sets its type, subtype and fields and
// returns it with its reference taken, for the data logger to queue; it returns null when an input
// is missing or the pool has no free record (logged by the pool). Runs in the one thread that
// drives the data loggers.
#include "Host/OLIXSvc/recording/ChangeCounters.h"
#include "Host/OLIXSvc/recording/DatRecord.h"

class CConfigPacket;
class CCorrectionsPacket;
class CMeasurementPacket;
class CIonoPacket;
class CNavPacket;
class CUTCPacket;
class COLIXPacketBase;
class CPlatformPacket;
class CPositionFixPacket;
struct AltimeterStatus;
struct ChannelBlock;
struct SignalRecord;
struct PositionFix;
struct ReceiverVersionBlock;

class COLIXConv {
public:
    // The change counters start seeded from `random` (rand() when null).
    explicit COLIXConv(CDatRecordPool& pool, int (*random)() = nullptr);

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
    // GPS observations of one epoch on one or two frequencies.
    CDatRecord* Convert_17_0(const CMeasurementPacket* measurement);
    // Every tracked satellite's signals of one epoch with the receiver clocks; none before the module
    // has its time, without a current fix, or when no satellite qualifies.
    CDatRecord* Convert_27(const CMeasurementPacket* measurement, const CPositionFixPacket* currentFix);
    // The fix with the epoch's satellites and which of them it used.
    CDatRecord* Convert_29_0(const CPositionFixPacket* fix, const CMeasurementPacket* measurement);
    // A raw corrections block; a block above 512 bytes leaves every field 0.
    CDatRecord* Convert_98_0(const CCorrectionsPacket* corrections);

    // The fix flags of record 11/1.
    static uint8_t FixFlags(const PositionFix& fix);

private:
    CDatRecord* Take(uint8_t type, uint8_t subtype);
    // Updates the change counter of (block, entry index) and returns that slot.
    uint32_t CountChange(uint32_t block, uint32_t index, const ChannelBlock& b, const SignalRecord& entry);
    void FillSatellite27(uint32_t k, const ChannelBlock& b, const SignalRecord& reference, bool raw,
                         DatRecord27::Satellite& s);

    CDatRecordPool& m_pool;
    ChangeCounterTable m_counters;
};
