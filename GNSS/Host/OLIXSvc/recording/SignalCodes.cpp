/*
 * Maps the module's signal and system codes to record codes through fixed switch tables. Only
 * GetWavelength has a side effect: it logs an error when CarrierWavelength returns 0.
 * MapSignalType sets a band for each signal code. For codes 7, 15, 16, 17, 18 and 19 it also reads
 * that signal's attribute byte through TypeByAttribute, so callers must pass the satellite's
 * attribute array, indexed by signal code.
 */
#include "Host/OLIXSvc/recording/SignalCodes.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"

namespace olixconv {

double GetWavelength(uint8_t signalCode, int8_t frequencyChannel)
{
    // A zero wavelength is the failure result. It is logged and still returned, so callers can
    // test for it.
    const double wavelength = CarrierWavelength(signalCode, frequencyChannel);
    if (wavelength == 0.0)
        CReporter::LogError("COLIXConv::GetWavelength() - Unsupported system (%d)!", signalCode);
    return wavelength;
}

namespace {

// Signal type by bits 1 and 2 of the attribute byte (values 6, 2, 4); false for the other values.
bool TypeByAttribute(uint8_t attribute, uint8_t both, uint8_t only2, uint8_t only4, uint8_t& type)
{
    // Masking with 6 keeps only bits 1 and 2. Attribute 0x0B gives 2, so type becomes only2.
    // Attribute 0x09 gives 0, which returns false and leaves type unset.
    switch (attribute & 6) {
    case 6: type = both; return true;
    case 2: type = only2; return true;
    case 4: type = only4; return true;
    default: return false;
    }
}

} // namespace

bool MapSignalType(uint8_t signalCode, uint32_t signalFlags, const uint8_t (&attributes)[26], uint8_t& type,
                   uint8_t& band)
{
    // Checks the index before it reads the 26-entry attribute array.
    if (signalCode >= 26)
        return false;
    const uint8_t a = attributes[signalCode];
    switch (signalCode) {
    case 3: case 11: band = 0; type = 0; return true;
    // Code 6 takes its type from bit 1 of the signal flags, not from the attribute byte.
    case 6: band = 1; type = (signalFlags & 0x02) ? 1 : 2; return true;
    case 7: band = 1; return TypeByAttribute(a, 5, 3, 4, type);
    case 12: band = 0; type = 1; return true;
    case 13: band = 1; type = 0; return true;
    case 14: band = 1; type = 1; return true;
    case 15: band = 9; return TypeByAttribute(a, 32, 34, 33, type);
    case 16:
        band = 0;
        // Bit 3 chooses between two sets of types. Attribute 0x0E has bit 3 set and both low bits,
        // giving 23. Attribute 0x06 gives 20.
        return (a & 0x08) ? TypeByAttribute(a, 23, 25, 24, type) : TypeByAttribute(a, 20, 22, 21, type);
    case 17: band = 2; return TypeByAttribute(a, 11, 13, 12, type);
    case 18: band = 3; return TypeByAttribute(a, 11, 13, 12, type);
    case 19:
        band = 4;
        // Bit 4 is checked before bits 1 and 2. Attribute 0x16 gives 17, not 14.
        if (a & 0x10) {
            type = 17;
            return true;
        }
        return TypeByAttribute(a, 14, 16, 15, type);
    case 21: band = 6; type = 26; return true;
    case 22: band = 3; type = 28; return true;
    case 23: band = 7; type = 29; return true;
    case 24: band = 0; type = 30; return true;
    case 25: band = 5; type = 31; return true;
    default: return false;
    }
}

uint8_t MapSignalSystem(uint8_t moduleSystem)
{
    switch (moduleSystem) {
    // These module codes keep their value. Code 5 becomes 7, code 7 becomes 6, and code 6 has no
    // record code.
    case 0: case 1: case 2: case 3: case 4: case 8: return moduleSystem;
    case 5: return 7;
    case 7: return 6;
    default: return 255;
    }
}

uint8_t MapSystemCode(int32_t clockIndex)
{
    // Only clock indices 0 to 3 have a record system code; any other index, negative ones
    // included, gives 255.
    switch (clockIndex) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    case 3: return 5;
    default: return 255;
    }
}

} // namespace olixconv
