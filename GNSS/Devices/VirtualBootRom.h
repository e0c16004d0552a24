#pragma once
// The GNSS module's boot ROM: started with its boot-source line low, it announces itself once with
// "BOOTME " on the boot serial line and takes a script download (AIS, UART boot mode, 8-bit words)
// as a ROM does: start-word, ping and opcode synchronisation, section loads and fills into its
// memory, a CRC-32 over the loaded data since the last check or start-over, and "   DONE" before it
// jumps to the loaded program. A word that is no known opcode gets no answer.
#include "Devices/BootLine.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace devices {

struct LoadedSection {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

class VirtualBootRom {
public:
    // Never answers; its first reply word (the ping answer) is corrupted; its first CRC is wrong.
    enum class Fault { eNone, eSilent, eCorruptReply, eWrongFirstCrc };

    explicit VirtualBootRom(Fault fault = Fault::eNone) : m_fault(fault) {}

    // Plays the ROM until the script's jump-and-close: the jump address, or nothing when the
    // module was switched off first.
    std::optional<uint32_t> Run(BootLine& line);

    const std::vector<LoadedSection>& Sections() const { return m_sections; }
    // The loaded section holding `address`; null when the script loaded nothing there.
    const LoadedSection* SectionAt(uint32_t address) const;
    uint32_t SectionLoads() const { return m_sectionLoads.load(); }

    // The ROM's CRC-32 (reflected, polynomial 0xEDB88320) continued over `bytes`.
    static uint32_t Crc32(uint32_t crc, const uint8_t* bytes, size_t size);

private:
    bool WaitForStartWord(BootLine& line);
    bool ReadWord(BootLine& line, uint32_t& word);
    bool Answer(BootLine& line, uint32_t word);
    // Reads the command's arguments and acts; false when the line failed.
    bool Execute(BootLine& line, uint32_t opcode, std::optional<uint32_t>& jump);

    Fault m_fault;
    std::vector<LoadedSection> m_sections;
    std::atomic<uint32_t> m_sectionLoads{0};
    uint32_t m_crc = 0;
    bool m_replied = false;
    bool m_crcAnswered = false;
};

} // namespace devices
