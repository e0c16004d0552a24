/*
 * Parses sample text with std::string_view slicing, so no line or field is copied. ParseCsv cuts
 * the text into lines and applies the skip, header and column rules. ParseRow cuts a line at
 * commas and accepts only fields that std::from_chars reads completely as finite numbers.
 */
#include "SampleCsv.h"

#include <charconv>
#include <cmath>

namespace olixcalib {
namespace {

// Trailing \r is dropped so that files with CRLF line ends parse like LF files.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool ParseRow(std::string_view line, std::vector<double>& row) {
    row.clear();
    while (true) {
        const std::size_t comma = line.find(',');
        const std::string_view field = Trim(line.substr(0, comma));
        double value = 0.0;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
        // This rejects an empty field ("1,,3"), trailing text ("3x"), and nan or inf, which
        // from_chars itself accepts.
        if (field.empty() || ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
            return false;
        }
        row.push_back(value);
        // The field after the last comma ends the row; a trailing comma leaves an empty field and
        // fails.
        if (comma == std::string_view::npos) return true;
        line.remove_prefix(comma + 1);
    }
}

} // namespace

bool ParseCsv(std::string_view text, int minColumns, int maxColumns, std::vector<std::vector<double>>& rows,
              std::string& error) {
    rows.clear();
    bool first = true;
    // number counts every physical line, skipped ones too, so the message names the line as it
    // stands in the file.
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = Trim(text.substr(0, newline));
        // Without a newline, the rest of the text is the last line.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.empty() || line.front() == '#') continue;
        std::vector<double> row;
        const bool numeric = ParseRow(line, row);
        // Only the first line that is neither blank nor a comment may be a header. Any later
        // non-numeric line is an error.
        if (!numeric && first) {
            first = false;
            continue;
        }
        first = false;
        const int columns = static_cast<int>(row.size());
        if (!numeric || columns < minColumns || columns > maxColumns) {
            error = "line " + std::to_string(number) + ": expected " + std::to_string(minColumns) + " to " +
                    std::to_string(maxColumns) + " numbers separated by commas";
            return false;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

} // namespace olixcalib
