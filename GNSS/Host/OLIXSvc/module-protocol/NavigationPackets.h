#pragma once
// Broadcast navigation data the module collected: almanacs and ephemerides per satellite, UTC and
// ionosphere parameters, raw navigation words and messages, almanac health, SBAS messages and the
// SBAS ionosphere grid, and Galileo system data.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

// The module system code (the sub-ID of almanac and ephemeris packets and requests) of a system
// index: GLONASS and SBAS swap places; an index out of range gives 0.
uint32_t ModuleSystemCode(uint32_t systemIndex);

// Sub-ID: the module system code, which chooses the block; a code above 5 carries the header only
// and does not encode.
class CAlmanacPacket final : public COLIXPacket<AlmanacRecord> {
public:
    CAlmanacPacket() : COLIXPacket(5, 0, 96, nullptr, "Almanac Packet") {}
    int GetLogName(char* buffer, size_t capacity) const override; // "Alm" + satellite name

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// Sub-ID as for the almanac.
class CNavPacket final : public COLIXPacket<NavRecord> {
public:
    CNavPacket() : COLIXPacket(6, 0, 264, nullptr, "Nav Packet") {}
    int GetLogName(char* buffer, size_t capacity) const override; // "Nav" + satellite name

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CUTCPacket final : public COLIXPacket<UTCRecord> {
public:
    CUTCPacket() : COLIXPacket(7, 0, 32, "UTC", "UTC Packet") {}

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CIonoPacket final : public COLIXPacket<IonoRecord> {
public:
    CIonoPacket() : COLIXPacket(8, 0, 36, "Ion", "Iono Packet") {}

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CGPSMessagePacket final : public COLIXPacket<GPSMessageRecord> {
public:
    CGPSMessagePacket() : COLIXPacket(9, 0, 36, "GPSMsg", "GPS Message Packet") {}

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// Sub-ID 0 GPS, 4 QZSS.
class CAlmanacHealthPacket final : public COLIXPacket<AlmanacHealthRecord> {
public:
    CAlmanacHealthPacket() : COLIXPacket(10, 0, 34, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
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

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CWAASIonoPacket final : public COLIXPacket<WAASIonoRecord> {
public:
    CWAASIonoPacket() : COLIXPacket(13, 0, 864, "WAASIon", "WAAS Iono Packet") {}

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// Only sub-ID 3 exists.
class CGalSysDataPacket final : public COLIXPacket<GalSysDataRecord> {
public:
    CGalSysDataPacket() : COLIXPacket(30, 3, 112, "GalSysData", "GalSysData Packet") {}

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};
