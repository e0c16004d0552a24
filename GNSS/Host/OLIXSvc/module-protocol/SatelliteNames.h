#pragma once
// Satellite names: the system letter and the satellite's number (G05, R24, E36, S120, Q193, C30).
#include <cstddef>
#include <cstdint>

// The letter of a system index: G S R E Q C for 0 to 5, '?' for any other.
char GetSystemLetter(uint32_t systemIndex);

// Writes the satellite's name, or "????" when the system is unknown or the number lies outside
// the system's range, into `name` (8 characters, zero-filled behind the name).
void FormatSVName(uint32_t systemIndex, uint32_t satelliteNumber, char (&name)[8]);
