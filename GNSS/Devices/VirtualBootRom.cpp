#include "Devices/VirtualBootRom.h"

#include "Platform/LittleEndian.h"

namespace devices {
namespace {

constexpr std::chrono::milliseconds kWordWait{1000};
constexpr uint32_t kOpcodeFamily = 0x58535900;
// The ROM's memory: larger sections or fills do not fit and fail the command.
constexpr uint32_t kMemoryLimit = 64u << 20;

bool KnownOpcode(uint32_t word)
{
    if ((word & 0xFFFFFF00) != kOpcodeFamily)
        return false;
    switch (word & 0xFF) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08:
    case 0x09: case 0x0A: case 0x0B: case 0x0D: case 0x14: case 0x63:
        return true;
    default:
        return false;
    }
}

std::vector<uint8_t> WordBytes(uint32_t word)
{
    std::vector<uint8_t> bytes;
    plat::AppendLe<uint32_t>(bytes, word);
    return bytes;
}

} // namespace

uint32_t VirtualBootRom::Crc32(uint32_t crc, const uint8_t* bytes, size_t size)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

const LoadedSection* VirtualBootRom::SectionAt(uint32_t address) const
{
    for (const LoadedSection& section : m_sections)
        if (address >= section.address && address - section.address < section.bytes.size())
            return &section;
    return nullptr;
}

std::optional<uint32_t> VirtualBootRom::Run(BootLine& line)
{
    if (m_fault == Fault::eSilent) {
        uint8_t ignored;
        while (!line.Off())
            (void)line.ReadExact(&ignored, 1, kWordWait);
        return std::nullopt;
    }
    if (!WaitForStartWord(line))
        return std::nullopt;
    std::optional<uint32_t> jump;
    while (!jump && !line.Off()) {
        uint32_t word = 0;
        if (!ReadWord(line, word) || !KnownOpcode(word))
            continue;
        if (!Answer(line, (word & 0xF0FFFFFF) | 0x02000000) || !Execute(line, word, jump))
            continue;
    }
    return jump;
}

// Announces itself once and answers the host's start word; other bytes are ignored. Announcing again
// could put a byte of the announcement where the host waits for the answer, and then the start
// words it repeats would be taken as the first command word.
bool VirtualBootRom::WaitForStartWord(BootLine& line)
{
    if (!line.Write({'B', 'O', 'O', 'T', 'M', 'E', ' '}))
        return false;
    uint8_t byte = 0;
    while (!line.Off())
        if (line.ReadExact(&byte, 1, kWordWait) && byte == 0x58)
            return line.Write({0x52});
    return false;
}

bool VirtualBootRom::ReadWord(BootLine& line, uint32_t& word)
{
    uint8_t bytes[4];
    if (!line.ReadExact(bytes, 4, kWordWait))
        return false;
    word = plat::LoadLe<uint32_t>(bytes);
    return true;
}

bool VirtualBootRom::Answer(BootLine& line, uint32_t word)
{
    if (m_fault == Fault::eCorruptReply && !m_replied)
        word ^= 0x00000100;
    m_replied = true;
    return line.Write(WordBytes(word));
}

bool VirtualBootRom::Execute(BootLine& line, uint32_t opcode, std::optional<uint32_t>& jump)
{
    const auto words = [&](std::vector<uint32_t>& into, size_t count) {
        into.resize(count);
        for (uint32_t& word : into)
            if (!ReadWord(line, word))
                return false;
        return true;
    };
    std::vector<uint32_t> args;
    switch (opcode & 0xFF) {
    case 0x0B: { // ping: the count, then each counted ping, echoed
        if (!words(args, 1) || !Answer(line, args[0]))
            return false;
        for (uint32_t i = 0; i < args[0]; ++i) {
            uint32_t ping = 0;
            if (!ReadWord(line, ping) || !Answer(line, ping))
                return false;
        }
        return true;
    }
    case 0x01:
    case 0x09: { // section load
        if (!words(args, 2) || args[1] > kMemoryLimit)
            return false;
        LoadedSection section{args[0], std::vector<uint8_t>((static_cast<size_t>(args[1]) + 3) & ~size_t{3})};
        if (!line.ReadExact(section.bytes.data(), section.bytes.size(), kWordWait * 4))
            return false;
        section.bytes.resize(args[1]);
        m_crc = Crc32(m_crc, section.bytes.data(), section.bytes.size());
        m_sections.push_back(std::move(section));
        ++m_sectionLoads;
        return true;
    }
    case 0x02: { // request CRC: the CRC since the last check, which starts the next one
        uint32_t crc = m_crc;
        if (m_fault == Fault::eWrongFirstCrc && !m_crcAnswered)
            crc = ~crc;
        m_crcAnswered = true;
        m_crc = 0;
        return line.Write(WordBytes(crc));
    }
    case 0x08: // start over
        m_crc = 0;
        return true;
    case 0x05:
    case 0x06:
        if (!words(args, 1))
            return false;
        if ((opcode & 0xFF) == 0x06) {
            jump = args[0];
            return line.Write({' ', ' ', ' ', 'D', 'O', 'N', 'E', 0});
        }
        return true;
    case 0x0A: // section fill: address, size, type, pattern
        if (!words(args, 4) || args[1] > kMemoryLimit)
            return false;
        m_sections.push_back({args[0], std::vector<uint8_t>(args[1], static_cast<uint8_t>(args[3]))});
        return true;
    case 0x07:
        return words(args, 4);
    case 0x14:
        return words(args, 3);
    case 0x0D: {
        if (!words(args, 1))
            return false;
        std::vector<uint32_t> arguments;
        return words(arguments, args[0] >> 16);
    }
    default: // enable or disable CRC, sequential read enable
        return true;
    }
}

} // namespace devices
