#pragma once
// The module's configuration: navigation, DGPS, features, satellite masks and antenna. The
// receiver control keeps the latest of each, edits it and sends its payload back as a command.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

// Sub-ID 1 full, 2 mini; no other sub-ID decodes or encodes.
class CConfigPacket final : public COLIXPacket<ConfigRecord> {
public:
    CConfigPacket() : COLIXPacket(19, 0, 352, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// Folds a received configuration into the stored one: sub-ID 1 takes every field but the reason,
// sub-ID 2 only the fields the mini form carries. Any other sub-ID changes nothing (false).
bool MergeConfigPayload(ConfigRecord& stored, const ConfigRecord& received, uint32_t subId);

class CDGPSConfigPacket final : public COLIXPacket<DGPSConfigRecord> {
public:
    CDGPSConfigPacket() : COLIXPacket(22, 0, 52, "DGPSCfg", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CFeatureConfigPacket final : public COLIXPacket<FeatureConfigRecord> {
public:
    CFeatureConfigPacket() : COLIXPacket(23, 0, 8, "FeatureCfg", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// One saved mask per system: the log name carries the system letter.
class CSVMaskPacket final : public COLIXPacket<SVMaskRecord> {
public:
    CSVMaskPacket() : COLIXPacket(26, 0, 41, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CAntennaConfigPacket final : public COLIXPacket<AntennaConfigRecord> {
public:
    CAntennaConfigPacket() : COLIXPacket(38, 0, 12, "AntCfg", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};
