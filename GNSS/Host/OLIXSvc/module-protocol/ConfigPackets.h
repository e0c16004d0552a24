#pragma once
// The module's configuration: navigation, DGPS, features, satellite masks and antenna.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

// Sub-ID 1 full, 2 mini.
class CConfigPacket final : public COLIXPacket<ConfigRecord> {
public:
    CConfigPacket() : COLIXPacket(19, 0, 352, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
    int Describe(char* buffer, size_t capacity) const override;
};

class CDGPSConfigPacket final : public COLIXPacket<DGPSConfigRecord> {
public:
    CDGPSConfigPacket() : COLIXPacket(22, 0, 52, "DGPSCfg", nullptr) {}
};

class CFeatureConfigPacket final : public COLIXPacket<FeatureConfigRecord> {
public:
    CFeatureConfigPacket() : COLIXPacket(23, 0, 8, "FeatureCfg", nullptr) {}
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
};
