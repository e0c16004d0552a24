/*
 * Stores one port's options as the 22-byte file record: three 32-bit words, the option byte, then
 * the nine format bytes in the order of one member-pointer table. FormatByte and FormatSelector
 * index that same table, so request indices always match file order. The zone fields are not part
 * of the record.
 */
#include "Host/OLIXSvc/output/NMEAPortOptions.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"

namespace {

constexpr uint8_t NMEAPortOptions::*kFormatBytes[NMEAPortOptions::kFormatByteCount] = {
    &NMEAPortOptions::m_GGAFlags,
    &NMEAPortOptions::m_GGADecimals,
    &NMEAPortOptions::m_GLLFlags,
    &NMEAPortOptions::m_GLLDecimals,
    &NMEAPortOptions::m_VTGFlags,
    &NMEAPortOptions::m_VTGSpeedDecimals,
    &NMEAPortOptions::m_RMCFlags,
    &NMEAPortOptions::m_RMCDecimals,
    &NMEAPortOptions::m_RMCSpeedDecimals,
};

} // namespace

uint32_t NMEAPortOptions::Version() const
{
    // Example: option byte 0x06 gives (6 >> 1) & 0xF = 3; 0x01 (ZEMP wrap alone) gives 0, which
    // counts as 1.
    const uint32_t version = (m_Options >> 1) & 0xF;
    return version == 0 ? 1 : version;
}

uint8_t& NMEAPortOptions::FormatByte(uint32_t index)
{
    // The index must be below kFormatByteCount; the table lookup does no range check.
    return this->*kFormatBytes[index];
}

uint8_t NMEAPortOptions::FormatByte(uint32_t index) const
{
    return this->*kFormatBytes[index];
}

bool NMEAPortOptions::FormatSelector(uint32_t selector, uint32_t& first, uint32_t& count)
{
    constexpr uint32_t kFirst[] = {0, 2, 4, 5, 6};
    constexpr uint32_t kCount[] = {2, 2, 1, 1, 3};
    if (selector >= 5)
        return false;
    // Example: selector 4 gives first 6 and count 3, which are the RMC flags, decimals and speed
    // decimals.
    first = kFirst[selector];
    count = kCount[selector];
    return true;
}

void NMEAPortOptions::Write(CByteWriter& writer) const
{
    writer.PutU32(m_IntervalMs);
    writer.PutU32(m_SentenceMask);
    writer.PutU32(m_WholeSecondMask);
    writer.PutU8(m_Options);
    for (auto field : kFormatBytes)
        writer.PutU8(this->*field);
}

bool NMEAPortOptions::Read(CByteReader& reader)
{
    // The && chain stops at the first field that fails to read, and fields read before it keep
    // their new values.
    bool ok = reader.GetU32(m_IntervalMs).ok && reader.GetU32(m_SentenceMask).ok &&
              reader.GetU32(m_WholeSecondMask).ok && reader.GetU8(m_Options).ok;
    for (auto field : kFormatBytes)
        ok = ok && reader.GetU8(this->*field).ok;
    return ok;
}
