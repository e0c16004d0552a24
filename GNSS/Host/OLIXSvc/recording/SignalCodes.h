#pragma once
// The module's signal and system codes as the ".dat" records and the client measurement reports
// name them: the carrier wavelength of a signal, its band and signal type, and the record system
// codes of a module system and of a clock index. Stateless; shared by recording and output.
#include <cstdint>

namespace olixconv {

// Wavelength in metres of a module signal code, GLONASS codes with their frequency channel; 0 after
// an error line for a code without a carrier.
double GetWavelength(uint8_t signalCode, int8_t frequencyChannel);

// Band and signal type of a signal code, given the signal's flags and the satellite's attribute
// bytes (one per signal code). False when the code, or its attribute, has no mapping; the band may
// be stored even then.
bool MapSignalType(uint8_t signalCode, uint32_t signalFlags, const uint8_t (&attributes)[26], uint8_t& type,
                   uint8_t& band);

// Record system code of a module system code; 255 for codes without one.
uint8_t MapSignalSystem(uint8_t moduleSystem);
// Record system code of a clock index; 255 for indices without one.
uint8_t MapSystemCode(int32_t clockIndex);

} // namespace olixconv
