/*
 * Reads a whole ".dat" stream into memory and follows the chain of records by each header's total
 * length. For each record it prints the offset, the label, the length and the main fields that
 * CDatRecord decodes. The walk stops at a short header, a header ParseHeader rejects, or a record
 * longer than the bytes left. The returned DatListing counts the printed records and says whether
 * the chain ended exactly at end of file. One CDatRecord is reused for every record, so its header
 * and fields describe only the current one.
 */
#include "DatLister.h"

#include "Host/OLIXSvc/recording/DatRecord.h"

#include <cinttypes>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Text longer than 255 characters is cut off by snprintf, not overflowed.
std::string Format(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Record 11 holds latitude and longitude in semicircles; for example, 0.25 times 180 gives 45
// degrees.
constexpr double kDegreesPerSemicircle = 180.0;

std::string MainFields(const CDatRecord& record)
{
    const DatHeader& header = record.Header();
    const DatFieldUnion& f = record.Fields();
    // Types and subtypes without a case give an empty string, and the line then ends after the
    // length.
    switch (header.type) {
    case 5:
        if (header.subtype == 1)
            return Format("week %d, mask angle %u deg", f.r5_1.gpsWeek, f.r5_1.maskAngle);
        if (header.subtype == 2)
            return Format("module %d build %d, firmware %04d-%02d-%02d, product %u", f.r5_2.moduleVersion,
                f.r5_2.moduleBuild, f.r5_2.firmwareYear, f.r5_2.firmwareMonth, f.r5_2.firmwareDay,
                f.r5_2.productCode);
        return "";
    case 11:
        return Format("lat %.7f lon %.7f deg, height %.2f m, tow %" PRIu32 " ms, flags 0x%02X, %u sats",
            f.r11.latitude * kDegreesPerSemicircle, f.r11.longitude * kDegreesPerSemicircle, f.r11.height,
            f.r11.timeOfWeekMs, f.r11.fixFlags, f.r11.count);
    case 15:
        return Format("leap seconds %.0f, GPS seconds %.0f", f.r15.leapSeconds, f.r15.gpsSeconds);
    case 17:
        return Format("time %.0f ms, clock %.6f ms, %u entries", f.r17.measurementTimeMs, f.r17.clockOffsetMs,
            f.r17.count);
    case 21:
        return Format("satellite %u", f.r21.satellite);
    case 27: {
        unsigned signals = 0;
        // Signals are summed over the first satelliteCount satellites only.
        for (int i = 0; i < f.r27.satelliteCount; ++i)
            signals += f.r27.satellites[i].signalCount;
        return Format("week %u, tow %.0f ms, %u sats, %u signals", f.r27.gpsWeek, f.r27.timeOfWeekMs,
            f.r27.satelliteCount, signals);
    }
    case 28:
        return f.r28.version == 2 ? Format("version 2, slot %u", f.r28.v2.slot) : Format("version %u", f.r28.version);
    case 29:
        return Format("week %u, tow %" PRIu32 " ms, fix type %u, lat %.7f lon %.7f deg, height %.2f m, %u sats",
            f.r29.gpsWeek, f.r29.timeOfWeekMs, f.r29.fixType, f.r29.latitudeDeg, f.r29.longitudeDeg, f.r29.height,
            f.r29.satelliteCount);
    case 30:
        return header.subtype == 3 ? Format("angle %u deg", f.r30.angleDeg) : "";
    case 34:
        return "not decoded (written only)";
    case 98:
        return Format("format %u, %u data bytes", f.r98.format, f.r98.dataLength);
    default:
        return "";
    }
}

std::string Label(const CDatRecord& record)
{
    const DatHeader& header = record.Header();
    // For long types the label is the type alone, for example "17"; for other types it is
    // type/subtype, for example "5/1".
    return CDatRecord::IsLongType(header.type) ? Format("%u", header.type)
                                               : Format("%u/%u", header.type, header.subtype);
}

} // namespace

DatListing ListDatRecords(std::istream& in, std::FILE* out)
{
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto record = std::make_unique<CDatRecord>();
    DatListing listing;
    size_t offset = 0;
    while (offset < bytes.size()) {
        size_t left = bytes.size() - offset;
        if (left < CDatRecord::kHeaderSize) {
            std::fprintf(out, "partial record at offset %zu: %zu of 4 header bytes\n", offset, left);
            return listing;
        }
        // On rejection, the length is printed as the record reports it after the failed parse.
        if (!record->ParseHeader(&bytes[offset], CDatRecord::kHeaderSize)) {
            std::fprintf(out, "damaged header at offset %zu: length %u\n", offset, record->TotalLength());
            return listing;
        }
        uint32_t total = record->TotalLength();
        if (total > left) {
            std::fprintf(out, "partial record at offset %zu: %zu of %u bytes\n", offset, left, total);
            return listing;
        }
        std::string fields;
        // Unknown types and bodies that fail to parse are still listed, and the walk continues by
        // their total length.
        if (!CDatRecord::IsKnown(record->Header().type, record->Header().subtype))
            fields = "type outside the table";
        else if (!record->ParseBody(&bytes[offset], total))
            fields = "body shorter than its fields";
        else
            fields = MainFields(*record);
        std::fprintf(out, "%8zu  %-6s %5u%s%s\n", offset, Label(*record).c_str(), total, fields.empty() ? "" : "  ",
            fields.c_str());
        ++listing.records;
        offset += total;
    }
    std::fprintf(out, "%u records, the file ends after the last whole record\n", listing.records);
    // whole is set only here, when offset reached exactly the end of the bytes.
    listing.whole = true;
    return listing;
}
