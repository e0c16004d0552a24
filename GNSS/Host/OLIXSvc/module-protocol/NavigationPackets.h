#pragma once
// Broadcast navigation data the module collected: almanacs and ephemerides per satellite, UTC and
// ionosphere parameters, raw navigation words and messages, almanac health, SBAS messages and the
// SBAS ionosphere grid, and Galileo system data.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

class CAlmanacPacket final : public COLIXPacket<AlmanacRecord> {
public:
    CAlmanacPacket() : COLIXPacket(5, 0, 96, nullptr, "Almanac Packet") {}
    int GetLogName(char* buffer, size_t capacity) const override; // "Alm" + satellite name
};

class CNavPacket final : public COLIXPacket<NavRecord> {
public:
    CNavPacket() : COLIXPacket(6, 0, 264, nullptr, "Nav Packet") {}
    int GetLogName(char* buffer, size_t capacity) const override; // "Nav" + satellite name
};

class CUTCPacket final : public COLIXPacket<UTCRecord> {
public:
    CUTCPacket() : COLIXPacket(7, 0, 32, "UTC", "UTC Packet") {}
};

class CIonoPacket final : public COLIXPacket<IonoRecord> {
public:
    CIonoPacket() : COLIXPacket(8, 0, 36, "Ion", "Iono Packet") {}
};

class CGPSMessagePacket final : public COLIXPacket<GPSMessageRecord> {
public:
    CGPSMessagePacket() : COLIXPacket(9, 0, 36, "GPSMsg", "GPS Message Packet") {}
};

// Sub-ID 0 GPS, 4 QZSS.
class CAlmanacHealthPacket final : public COLIXPacket<AlmanacHealthRecord> {
public:
    CAlmanacHealthPacket() : COLIXPacket(10, 0, 34, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
    int Describe(char* buffer, size_t capacity) const override;
};

class CRawNavPacket final : public COLIXPacket<RawNavRecord> {
public:
    CRawNavPacket() : COLIXPacket(11, 0, 60, nullptr, "Raw Nav Packet") {}
    int GetLogName(char* buffer, size_t capacity) const override; // "RawNav" + byte 41

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CWAASMessagePacket final : public COLIXPacket<WAASMessageRecord> {
public:
    CWAASMessagePacket() : COLIXPacket(12, 0, 44, "WAASMsg", "WAAS Message Packet") {}
};

class CWAASIonoPacket final : public COLIXPacket<WAASIonoRecord> {
public:
    CWAASIonoPacket() : COLIXPacket(13, 0, 864, "WAASIon", "WAAS Iono Packet") {}
};

// Only sub-ID 3 exists.
class CGalSysDataPacket final : public COLIXPacket<GalSysDataRecord> {
public:
    CGalSysDataPacket() : COLIXPacket(30, 3, 112, "GalSysData", "GalSysData Packet") {}
};
