#pragma once
// Reports of the module's state: satellite selection, health, tracking, acknowledgements,
// corrections, barometer and altitude, errors, RF power and performance. The module sends them and
// the service only reads them; the encoders serve the record files and the virtual module's checks.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

// Satellites chosen for the fix; at most 44.
class CSVSelectionPacket final : public COLIXPacket<SVSelectionRecord> {
public:
    CSVSelectionPacket() : COLIXPacket(14, 0, 108, "SVSel", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CHealthPacket final : public COLIXPacket<HealthRecord> {
public:
    CHealthPacket() : COLIXPacket(15, 0, 20, "Health", "Health Packet") {}

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CTrackStatusPacket final : public COLIXPacket<TrackStatusRecord> {
public:
    CTrackStatusPacket() : COLIXPacket(16, 0, 4228, "TrackStat", "Track Status") {}

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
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
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CExtCorrectionPacket final : public COLIXPacket<ExtCorrectionRecord> {
public:
    CExtCorrectionPacket() : COLIXPacket(21, 0, 28, "ExtCorr", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// Sub-ID 0 pressure only, 1 with time and temperature; any other sub-ID has an empty payload.
class CBarometerPacket final : public COLIXPacket<BarometerRecord> {
public:
    CBarometerPacket() : COLIXPacket(24, 0, 12, "Barometer", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class C2DAltitudePacket final : public COLIXPacket<AltitudeRecord> {
public:
    C2DAltitudePacket() : COLIXPacket(25, 0, 12, "2DAlt", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// An error the module (or the command sender on its behalf) reports; kind 1 is fatal.
class CErrorPacket final : public COLIXPacket<ErrorRecord> {
public:
    CErrorPacket() : COLIXPacket(27, 0, 276, "Error", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CRFPowerPacket final : public COLIXPacket<RFPowerRecord> {
public:
    CRFPowerPacket() : COLIXPacket(28, 0, 2, "RFPower", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// Sub-ID 0 histogram, 1 timers; no other sub-ID decodes or encodes.
class CPerformancePacket final : public COLIXPacket<PerformanceRecord> {
public:
    CPerformancePacket() : COLIXPacket(29, 0, 6016, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// The acknowledgement decoder, also used by the sensor hosts for their devices' acknowledgements.
// False when the payload is short; bytes after the reason are not looked at.
bool ParseAckPayload(AckRecord& record, CByteReader& reader);
