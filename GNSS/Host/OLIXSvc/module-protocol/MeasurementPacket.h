#pragma once
// The module's raw measurements of one epoch.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

// Sub-ID 1 full, 2 mini, 3 header, 4 block message, 5 footer; no other sub-ID decodes or encodes.
class CMeasurementPacket final : public COLIXPacket<MeasurementRecord> {
public:
    CMeasurementPacket() : COLIXPacket(4, 0, 8952, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// The carrier wavelength in metres of a signal type code, with the block's GLONASS frequency
// channel k; 0 for codes without a carrier.
double CarrierWavelength(uint8_t signalType, int8_t frequencyChannel);
