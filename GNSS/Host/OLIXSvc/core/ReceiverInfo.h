#pragma once
// Texts of the receiver information: the service library's string table and dates.
#include <cstddef>
#include <cstdint>
#include <string>

// The string-table entry `id` (129..132) formatted with the inserts; empty while the library's module
// handle is unavailable or for an unknown id.
std::string FormatResourceString(uint32_t id, const uint32_t* inserts, size_t insertCount);

// A long date ("Wednesday, November 12, 2014") when the year is below 2101, the month 1..12 and the
// day 1..31 and the date exists; otherwise "?? ??? ????".
std::string FormatDate(uint32_t year, uint32_t month, uint32_t day);
