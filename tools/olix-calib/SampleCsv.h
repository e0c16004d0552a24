#pragma once
// Rows of comma-separated numbers, as calibration programs record samples.
#include <string>
#include <string_view>
#include <vector>

namespace olixcalib {

// Parses text into rows of numbers. Blank lines and lines starting with '#' are skipped, and so is a
// first line that is not numeric (a header). Every other row needs minColumns to maxColumns fields.
// Returns false with a message naming the line on the first row that does not fit.
bool ParseCsv(std::string_view text, int minColumns, int maxColumns, std::vector<std::vector<double>>& rows,
              std::string& error);

} // namespace olixcalib
