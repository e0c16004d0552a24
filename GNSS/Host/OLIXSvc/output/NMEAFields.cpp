/*
 * Builds NMEA sentence text field by field in a packet's byte writer. A sentence is begun with its
 * talker and name, which records where the checksum starts. Each call then adds one comma-led
 * field, and the end call adds the checksum and line end, so the calls must come in that order.
 * Every piece is appended whole or not at all, and a value that cannot be printed leaves an empty
 * field, so the comma count stays fixed.
 */
#include "Host/OLIXSvc/output/NMEAFields.h"

#include "Host/OLIXSvc/output/NMEAPacketOut.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kMinutesPerRadian = 3437.746770784939;
constexpr uint32_t kFieldText = 32;

// A piece that would overflow the writer is dropped entirely rather than cut short.
void Append(CNMEAPacketOut& packet, const char* text, size_t length)
{
    CByteWriter& writer = packet.Writer();
    if (writer.Length() + length <= CByteWriter::kCapacity)
        writer.PutBytes(text, static_cast<uint32_t>(length));
}

void AppendComma(CNMEAPacketOut& packet)
{
    Append(packet, ",", 1);
}

} // namespace

int64_t NMEATruncate(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The bounds stay just inside the int64 range, so the cast below never sees a value it cannot
    // hold.
    if (value >= 9.2e18)
        return INT64_MAX;
    if (value <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

void NMEABeginSentence(CNMEAPacketOut& packet, const char* talker, const char* name)
{
    char text[10];
    const int length = std::snprintf(text, sizeof text, "$%s%s", talker, name);
    // Taken before the '$' is written, plus one, so it points at the first talker byte even when
    // the packet already holds text.
    packet.m_ChecksumStart = packet.Writer().Length() + 1;
    Append(packet, text, static_cast<size_t>(length) < sizeof text ? length : sizeof text - 1);
}

void NMEAEndSentence(CNMEAPacketOut& packet)
{
    const CByteWriter& writer = packet.Writer();
    uint8_t checksum = 0;
    for (uint32_t i = packet.m_ChecksumStart; i < writer.Length(); ++i)
        checksum ^= writer.Data()[i];
    char text[8];
    const int length = std::snprintf(text, sizeof text, "*%2.2X\r\n", checksum);
    Append(packet, text, length);
}

void NMEAAddField(CNMEAPacketOut& packet, const char* format, ...)
{
    AppendComma(packet);
    // The comma goes in first, so an empty or rejected field still keeps its place.
    if (!format)
        return;
    char text[kFieldText];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length > 0 && static_cast<uint32_t>(length) < sizeof text)
        Append(packet, text, length);
}

void NMEAAddNumber(CNMEAPacketOut& packet, const char* format, double value, double limit)
{
    if (std::isfinite(value) && std::fabs(value) < limit)
        NMEAAddField(packet, format, value);
    else
        NMEAAddField(packet);
}

void NMEAAddLatLon(CNMEAPacketOut& packet, double angle, bool latitude, uint32_t decimals)
{
    const double limit = latitude ? M_PI / 2 : M_PI;
    if (!std::isfinite(angle) || std::fabs(angle) > limit + 1e-12) {
        NMEAAddField(packet);
        return;
    }
    const double minutes = std::fabs(angle) * kMinutesPerRadian;
    const uint32_t digits = decimals < 1 ? 1 : decimals > 7 ? 7 : decimals;
    const uint32_t scale = static_cast<uint32_t>(std::pow(10.0, digits));
    uint32_t whole = static_cast<uint16_t>(minutes);
    // Rounding can reach a whole minute: 59.99999 minutes at 4 decimals gives a fraction of 10000,
    // which is carried into 60 whole minutes and 0000.
    uint32_t fraction = static_cast<uint32_t>((minutes - whole) * scale + 0.5);
    if (fraction >= scale) {
        ++whole;
        fraction -= scale;
    }
    char format[20];
    // At 4 decimals a latitude gets %02d%02d.%04d, so 0.5 rad, which is 1718.8734 minutes, prints
    // as 2838.8734.
    std::snprintf(format, sizeof format, latitude ? "%%02d%%02d.%%0%1dd" : "%%03d%%02d.%%0%1dd", digits);
    NMEAAddField(packet, format, whole / 60, whole % 60, fraction);
}

void NMEAAddTime(CNMEAPacketOut& packet, double seconds, bool hundredths)
{
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds >= 65536.0 * 86400.0) {
        NMEAAddField(packet);
        return;
    }
    const double ofDay = seconds - 86400.0 * static_cast<uint16_t>(seconds / 86400.0);
    // Centiseconds of the day, rounded: 45296.789 s gives 4529679, printed as 123456.79. A value
    // that rounds up to a full day wraps to 000000.00.
    const uint32_t c = static_cast<uint32_t>(ofDay * 100.0 + 0.5) % 8640000;
    const int hh = c / 360000;
    const int mm = (c % 360000) / 6000;
    const int ss = (c % 6000) / 100;
    if (hundredths)
        NMEAAddField(packet, "%2.2d%2.2d%2.2d.%2.2ld", hh, mm, ss, static_cast<long>(c % 100));
    else
        NMEAAddField(packet, "%2.2d%2.2d%2.2d", hh, mm, ss);
}

void NMEAAddSpeed(CNMEAPacketOut& packet, double metresPerSecond, double factor, uint32_t decimals)
{
    struct SpeedForm {
        const char* format;
        double largest;
    };
    static constexpr SpeedForm kForms[] = {
        {"%03.0f", 999.4}, {"%05.1f", 999.94}, {"%06.2f", 999.994}, {"%07.3f", 999.9994}};
    const SpeedForm& form = kForms[decimals > 3 ? 3 : decimals];
    const double speed = metresPerSecond * factor;
    if (!std::isfinite(speed) || speed < 0.0) {
        NMEAAddField(packet);
        return;
    }
    NMEAAddField(packet, form.format, speed > form.largest ? form.largest : speed);
}
