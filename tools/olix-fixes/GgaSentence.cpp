/*
 * Turns one NMEA GGA sentence into a GgaFix. ChecksumHolds gates the line, and Fields splits the
 * body between '$' and '*' at every comma. Number and Angle then convert single fields, and any
 * failure is an empty optional that makes ParseGga give nothing. Latitude and longitude come from
 * degree-and-minute fields with a hemisphere letter, and the time comes from an hhmmss field.
 */
#include "GgaSentence.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace fixes {

bool ChecksumHolds(std::string_view line)
{
    // The last '*' is used, so the checksum is the two characters right behind it. A line needs
    // '$' plus at least one character, and the star needs two characters after it.
    const size_t star = line.rfind('*');
    if (line.size() < 2 || line[0] != '$' || star == std::string_view::npos || star + 3 > line.size())
        return false;
    unsigned sum = 0;
    // XOR of every byte after '$' and before '*': for the body "AB", 0x41 ^ 0x42 gives 0x03, so
    // the line must end in "*03".
    for (size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(line[i]);
    unsigned stated = 0;
    const auto [end, error] = std::from_chars(line.data() + star + 1, line.data() + star + 3, stated, 16);
    // Both hex digits must parse, in either letter case, and must fill exactly the two characters.
    return error == std::errc() && end == line.data() + star + 3 && stated == sum;
}

namespace {

std::vector<std::string_view> Fields(std::string_view body)
{
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t comma = body.find(',', start);
        // When no comma is left, comma - start is huge and substr takes the rest. So "a,,b" gives
        // three fields with an empty middle one, and an empty body gives one empty field.
        fields.push_back(body.substr(start, comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

std::optional<double> Number(std::string_view field)
{
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // An empty field fails, and so does one with anything left after the number, such as "12a".
    if (field.empty() || error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

// "ddmm.mmmm" (or "dddmm.mmmm") and its hemisphere as signed degrees.
std::optional<double> Angle(std::string_view field, std::string_view hemisphere, size_t degreeDigits)
{
    if (field.size() <= degreeDigits)
        return std::nullopt;
    // With 2 degree digits, "4807.038" splits into 48 degrees and 7.038 minutes, giving 48.1173
    // degrees. "S" or "W" makes the value negative, and any other letter than N, S, E or W fails.
    const auto degrees = Number(field.substr(0, degreeDigits));
    const auto minutes = Number(field.substr(degreeDigits));
    if (!degrees || !minutes || (hemisphere != "N" && hemisphere != "S" && hemisphere != "E" && hemisphere != "W"))
        return std::nullopt;
    const double value = *degrees + *minutes / 60.0;
    return hemisphere == "S" || hemisphere == "W" ? -value : value;
}

} // namespace

std::optional<GgaFix> ParseGga(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    // Index 3 skips '$' and a two-letter talker, so "$GPGGA,..." qualifies.
    if (!ChecksumHolds(line) || line.size() < 7 || line.substr(3, 4) != "GGA,")
        return std::nullopt;
    const auto fields = Fields(line.substr(1, line.rfind('*') - 1));
    // Ten fields reach the altitude at index 9, since index 0 is the sentence name; the time field
    // needs at least hhmmss.
    if (fields.size() < 10 || fields[1].size() < 6)
        return std::nullopt;
    const auto hours = Number(fields[1].substr(0, 2));
    const auto minutes = Number(fields[1].substr(2, 2));
    const auto seconds = Number(fields[1].substr(4));
    // An epoch without a fix leaves the position fields empty, so Angle fails and nothing is
    // returned.
    const auto latitude = Angle(fields[2], fields[3], 2);
    const auto longitude = Angle(fields[4], fields[5], 3);
    const auto quality = Number(fields[6]);
    const auto altitude = Number(fields[9]);
    if (!hours || !minutes || !seconds || !latitude || !longitude || !quality || !altitude)
        return std::nullopt;
    GgaFix fix;
    // hhmmss "123519" gives (12·60 + 35)·60 + 19 = 45319 s; fractions of a second stay in the
    // seconds part.
    fix.utcSecondsOfDay = (*hours * 60 + *minutes) * 60 + *seconds;
    fix.latitude = *latitude;
    fix.longitude = *longitude;
    fix.altitude = *altitude;
    fix.quality = static_cast<int>(*quality);
    return fix;
}

} // namespace fixes
