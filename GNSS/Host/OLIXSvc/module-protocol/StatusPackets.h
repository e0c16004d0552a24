#pragma once
// Reports of the module's state: satellite selection, health, tracking, acknowledgements,
// corrections, barometer and altitude, errors, RF power and performance.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

class CSVSelectionPacket final : public COLIXPacket<SVSelectionRecord> {
public:
    CSVSelectionPacket() : COLIXPacket(14, 0, 108, "SVSel", nullptr) {}
};

class CHealthPacket final : public COLIXPacket<HealthRecord> {
public:
    CHealthPacket() : COLIXPacket(15, 0, 20, "Health", "Health Packet") {}
};

class CTrackStatusPacket final : public COLIXPacket<TrackStatusRecord> {
public:
    CTrackStatusPacket() : COLIXPacket(16, 0, 4228, "TrackStat", "Track Status") {}
};

// The module's answer to a command: which command, and whether and why it was refused.
class CAckPacket final : public COLIXPacket<AckRecord> {
public:
    CAckPacket() : COLIXPacket(17, 0, 8, "Ack", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CLastCorrectionPacket final : public COLIXPacket<LastCorrectionRecord> {
public:
    CLastCorrectionPacket() : COLIXPacket(20, 0, 24, "LastCorr", nullptr) {}
};

class CExtCorrectionPacket final : public COLIXPacket<ExtCorrectionRecord> {
public:
    CExtCorrectionPacket() : COLIXPacket(21, 0, 28, "ExtCorr", nullptr) {}
};

// Sub-ID 0 pressure only, 1 with time and temperature.
class CBarometerPacket final : public COLIXPacket<BarometerRecord> {
public:
    CBarometerPacket() : COLIXPacket(24, 0, 12, "Barometer", nullptr) {}
};

class C2DAltitudePacket final : public COLIXPacket<AltitudeRecord> {
public:
    C2DAltitudePacket() : COLIXPacket(25, 0, 12, "2DAlt", nullptr) {}
};

class CErrorPacket final : public COLIXPacket<ErrorRecord> {
public:
    CErrorPacket() : COLIXPacket(27, 0, 276, "Error", nullptr) {}
};

class CRFPowerPacket final : public COLIXPacket<RFPowerRecord> {
public:
    CRFPowerPacket() : COLIXPacket(28, 0, 2, "RFPower", nullptr) {}
};

// Sub-ID 0 histogram, 1 timers.
class CPerformancePacket final : public COLIXPacket<PerformanceRecord> {
public:
    CPerformancePacket() : COLIXPacket(29, 0, 6016, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
};
