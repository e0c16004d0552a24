/*
 * Encodes and decodes the payloads of the module's configuration packets through walker templates.
 * Each Walk function lists a record's fields once, in wire order, and the same walk serves both
 * directions: DecodeWith and EncodeWith hand it an Io whose kDecoding flag picks the reading or
 * writing branch. Each packet class's DecodePayload and EncodePayload just run its walker on
 * m_record. The configuration packet picks the full or mini walk by sub-ID, and MergeConfigPayload
 * folds a decoded record into a stored one.
 */
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"

#include "Host/OLIXSvc/module-protocol/PayloadForms.h"
#include "Host/OLIXSvc/module-protocol/SatelliteNames.h"

#include <cmath>

namespace {

// The setting table travels sparse: the number of non-zero cells, then one {row, column, value}
// entry per such cell, row by row. Decoding takes the entries in any order and refuses a cell
// outside the table.
template <class Io, class R>
void WalkSettingTable(Io& io, R& r)
{
    // io.Count reads the entry count with kTableCells as its limit. Each entry's row and column
    // are checked against the table bounds before anything is stored, so an out-of-range cell
    // fails the decode and is never written. Cells with no entry keep the value they already had
    // in r.
    if constexpr (Io::kDecoding) {
        uint8_t entries = 0;
        io.Count(entries, ConfigRecord::kTableCells);
        io.Each(entries, [&](size_t) {
            uint8_t row = 0, column = 0, value = 0;
            io(row);
            io(column);
            io(value);
            // The io.Ok() test keeps a value from a failed or short read out of the table.
            if (row >= ConfigRecord::kTableRows || column >= ConfigRecord::kTableColumns)
                io.Fail();
            else if (io.Ok())
                r.settingTable[row][column] = value;
        });
    } else {
        // A uint8_t count is enough because the table has at most 7 × 26 = 182 cells. Zero cells
        // are not sent at all.
        uint8_t entries = 0;
        for (const auto& row : r.settingTable)
            for (uint8_t value : row)
                entries += value != 0;
        io(entries);
        // Rows first, then columns. For example, a value of 5 at row 1, column 3 (configuration
        // byte 100 + 26 + 3 = 129) goes out as the three bytes 1, 3, 5.
        for (uint8_t row = 0; row < ConfigRecord::kTableRows; ++row) {
            for (uint8_t column = 0; column < ConfigRecord::kTableColumns; ++column) {
                if (const uint8_t value = r.settingTable[row][column]) {
                    io(row);
                    io(column);
                    io(value);
                }
            }
        }
    }
}

// 119 + 3 t bytes, t the number of non-zero table cells.
template <class Io, class R>
void WalkFullConfig(Io& io, R& r)
{
    // Wire order differs from struct order: bytes 93 to 95 travel early, and byte 92 travels only
    // after the correction-age limits.
    io(r.reason);
    io(r.positionMode);
    io(r.dgpsMode);
    io(r.operatingParameter);
    io(r.bytes63to90);
    io(r.bytes92to95[1]);
    io(r.bytes92to95[2]);
    io(r.bytes92to95[3]);
    // Only the low byte of each word setting is carried; its upper bytes are left as they were in
    // r.
    WalkLowByte(io, r.wordSettingA);
    WalkSettingTable(io, r);
    io(r.doubleSetting);
    WalkLowByte(io, r.wordSettingB);
    io(r.shortSettings);
    // Of the 14 limits, only limits 0 and 7 are carried.
    io(r.correctionAgeLimits[0]);
    io(r.correctionAgeLimits[7]);
    io(r.bytes92to95[0]);
    io(r.bytes317to319);
    io(r.byte336);
    io(r.elevationMask);
    io(r.floatSetting1);
    io(r.signalMask);
    io(r.pdopMask);
    io(r.floatSetting4);
    io(r.floatSettings5to8);
    io(r.floatSettings9to12);
    io(r.byte345);
}

// The mini form carries the three masks in hundredths (the elevation mask in hundredths of a
// degree). Encoding rounds to the nearest hundredth, so a mask that goes to the module and comes
// back in its echo is sent again unchanged.
constexpr double kHundredthDegreesPerRadian = 5729.5779513082325; // 18000 / pi
constexpr double kRadiansPerDegree = 0.017453292519943295;

// !(scaled > 0.0) maps zero, negatives and NaN to 0, and large values clamp to 65535, so the cast
// never overflows. For example, a PDOP mask of 0.35 gives about 35.000001, which rounds to 35.
uint16_t ToHundredths(double scaled)
{
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 65535.0)
        return 65535;
    return static_cast<uint16_t>(std::lround(scaled));
}

// Signal and PDOP masks.
template <class Io, class V>
void WalkHundredths(Io& io, V& mask)
{
    if constexpr (Io::kDecoding) {
        uint16_t hundredths = 0;
        io(hundredths);
        // For example, 250 on the wire decodes to 2.5.
        mask = static_cast<float>(static_cast<float>(hundredths) * 0.01);
    } else {
        io(ToHundredths(static_cast<double>(mask) * 100.0));
    }
}

// The elevation mask, radians in the record.
template <class Io, class V>
void WalkElevationHundredths(Io& io, V& mask)
{
    if constexpr (Io::kDecoding) {
        uint16_t hundredths = 0;
        io(hundredths);
        // For example, 1000 hundredths decode to 10 degrees, about 0.174533 rad. Encoding that
        // float multiplies by 5729.578 to give about 1000.0, which rounds back to 1000.
        mask = static_cast<float>(static_cast<float>(hundredths * kRadiansPerDegree) * 0.01);
    } else {
        io(ToHundredths(static_cast<double>(mask) * kHundredthDegreesPerRadian));
    }
}

// 22 bytes.
template <class Io, class R>
void WalkMiniConfig(Io& io, R& r)
{
    // Sizes in wire order: 4 (reason) + 3 × 2 (masks) + 2 (limit 0) + 10 single bytes = 22.
    io(r.reason);
    WalkElevationHundredths(io, r.elevationMask);
    WalkHundredths(io, r.signalMask);
    WalkHundredths(io, r.pdopMask);
    io(r.correctionAgeLimits[0]);
    io(r.template Byte<92>());
    io(r.template Byte<317>());
    io(r.template Byte<318>());
    io(r.positionMode);
    io(r.dgpsMode);
    io(r.operatingParameter);
    io(r.template Byte<63>());
    io(r.template Byte<64>());
    io(r.template Byte<65>());
    io(r.template Byte<78>());
}

// Only sub-IDs 1 and 2 have a layout; any other sub-ID fails both decode and encode.
template <class Io, class R>
void WalkConfig(Io& io, R& r, uint32_t subId)
{
    if (subId == 1)
        WalkFullConfig(io, r);
    else if (subId == 2)
        WalkMiniConfig(io, r);
    else
        io.Fail();
}

// 50 bytes: DGPS field 8 is not carried.
template <class Io, class R>
void WalkDGPSConfig(Io& io, R& r)
{
    io(r.reason);
    io(r.stationId);
    io(r.source);
    io(r.byte7);
    io(r.byte10);
    io(r.sbasSatellites);
    io(r.byte50);
    io(r.byte51);
}

template <class Io, class R>
void WalkFeatureConfig(Io& io, R& r)
{
    io(r.reason);
    io(r.egpsSwitch);
    io(r.barometerSwitch);
}

template <class Io, class R>
void WalkSVMask(Io& io, R& r)
{
    io(r.system);
    // The mask count is limited to kMaxMasks, and then exactly that many mask bytes follow.
    io.Count(r.count, SVMaskRecord::kMaxMasks);
    io.Each(r.count, [&](size_t i) { io(r.masks[i]); });
}

template <class Io, class R>
void WalkAntennaConfig(Io& io, R& r)
{
    io(r.reason);
    // WalkI32 carries the signed 32-bit value.
    WalkI32(io, r.antennaValue);
    io(r.antennaByte);
}

const char* EnabledText(uint8_t switchByte)
{
    return switchByte ? "Enabled" : "Disabled";
}

} // namespace

int CConfigPacket::GetLogName(char* buffer, size_t capacity) const
{
    // The log name follows the sub-ID, so full and mini configurations are saved under different
    // names.
    const char* name = m_subId == 1 ? "Cfg" : m_subId == 2 ? "MiniCfg" : "Unknown";
    return FormatText(buffer, capacity, "%s", name);
}

int CConfigPacket::Describe(char* buffer, size_t capacity) const
{
    const char* text = m_subId == 1 ? "Full Config Packet" : m_subId == 2 ? "Mini Config Packet" : "Unknown";
    return FormatText(buffer, capacity, "%s", text);
}

bool CConfigPacket::DecodePayload(CByteReader& reader)
{
    // Decode and encode run the same walker, so a field added to the walk stays in step in both
    // directions.
    return DecodeWith(reader, [&](auto& io) { WalkConfig(io, m_record, m_subId); });
}

bool CConfigPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkConfig(io, m_record, m_subId); });
}

bool MergeConfigPayload(ConfigRecord& stored, const ConfigRecord& received, uint32_t subId)
{
    // The full form replaces the whole record but keeps the stored reason, so a received packet
    // does not overwrite the reason code kept locally.
    if (subId == 1) {
        const uint32_t reason = stored.reason;
        stored = received;
        stored.reason = reason;
        return true;
    }
    if (subId != 2)
        return false;
    // Bytes 60 to 62 are positionMode, dgpsMode and operatingParameter, reached here through
    // Byte<N>. Every other field of stored stays unchanged.
    stored.elevationMask = received.elevationMask;
    stored.signalMask = received.signalMask;
    stored.pdopMask = received.pdopMask;
    stored.correctionAgeLimits[0] = received.correctionAgeLimits[0];
    stored.Byte<60>() = received.Byte<60>();
    stored.Byte<61>() = received.Byte<61>();
    stored.Byte<62>() = received.Byte<62>();
    stored.Byte<63>() = received.Byte<63>();
    stored.Byte<64>() = received.Byte<64>();
    stored.Byte<65>() = received.Byte<65>();
    stored.Byte<78>() = received.Byte<78>();
    stored.Byte<92>() = received.Byte<92>();
    stored.Byte<317>() = received.Byte<317>();
    stored.Byte<318>() = received.Byte<318>();
    return true;
}

int CDGPSConfigPacket::Describe(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "DGPSCfg - ID:%d Src:%d", m_record.stationId, m_record.source);
}

bool CDGPSConfigPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkDGPSConfig(io, m_record); });
}

bool CDGPSConfigPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkDGPSConfig(io, m_record); });
}

int CFeatureConfigPacket::Describe(char* buffer, size_t capacity) const
{
    // %4X prints the reason in hexadecimal, padded to at least four characters.
    return FormatText(buffer, capacity, "FeatureCfg EGPS %s, Baro %s Reason:0x%4X", EnabledText(m_record.egpsSwitch),
        EnabledText(m_record.barometerSwitch), m_record.reason);
}

bool CFeatureConfigPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkFeatureConfig(io, m_record); });
}

bool CFeatureConfigPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkFeatureConfig(io, m_record); });
}

int CSVMaskPacket::GetLogName(char* buffer, size_t capacity) const
{
    // GetSystemLetter adds the system's letter to the name, so each system's mask gets a log name
    // of its own.
    return FormatText(buffer, capacity, "SVMasks%c", GetSystemLetter(m_record.system));
}

int CSVMaskPacket::Describe(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "SV Mask: Type %d", m_record.system);
}

bool CSVMaskPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkSVMask(io, m_record); });
}

bool CSVMaskPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkSVMask(io, m_record); });
}

int CAntennaConfigPacket::Describe(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "Antenna Cfg: %d/%d Reason:0x%4X", static_cast<int>(m_record.antennaValue),
        m_record.antennaByte, m_record.reason);
}

bool CAntennaConfigPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkAntennaConfig(io, m_record); });
}

bool CAntennaConfigPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkAntennaConfig(io, m_record); });
}
