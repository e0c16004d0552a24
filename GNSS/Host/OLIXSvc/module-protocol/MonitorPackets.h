#pragma once
// Packets of the boot-monitor protocol between a PC and the host monitor: file transfer stages,
// monitor commands and monitor reports. The sub-ID says which stage, command or report it is.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

// Sub-ID 0 header, 1 data, 2 footer; no other sub-ID decodes or encodes.
class CFileTransferPacket final : public COLIXPacket<FileTransferRecord> {
public:
    CFileTransferPacket() : COLIXPacket(250, 0, 4100, "File Transfer", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CMonitorCommandPacket final : public COLIXPacket<MonitorCommandRecord> {
public:
    CMonitorCommandPacket() : COLIXPacket(251, 0, 132, "Monitor Command", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// Sub-ID 0 version, 1 configuration information; any other sub-ID has an empty payload.
class CMonitorReportPacket final : public COLIXPacket<MonitorReportRecord> {
public:
    CMonitorReportPacket() : COLIXPacket(252, 0, 4096, "Monitor Report", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};
