/*
 * Builds little-endian AIS scripts and test firmware images carrying an encoded header. Section,
 * CheckCrc and JumpClose each append an opcode word and their operands through Word. Bytes pads
 * data to whole words, so every script offset stays a multiple of four. MonitorScript chains these
 * calls into a two-section program whose CRC comes from the virtual ROM's own Crc32.
 */
#include "BootImages.h"

#include "Devices/VirtualBootRom.h"

namespace boottest {

AisScript& AisScript::Word(uint32_t word)
{
    // Least significant byte first: 0x58535901 appends 01 59 53 58.
    for (int b = 0; b < 4; ++b)
        m_bytes.push_back(static_cast<uint8_t>(word >> 8 * b));
    return *this;
}

AisScript& AisScript::Bytes(const std::vector<uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    // Pads with zeros to the next multiple of four: after a 5-byte section, 3 zeros are added, so
    // that section takes 8 bytes.
    m_bytes.resize((m_bytes.size() + 3) & ~size_t{3});
    return *this;
}

AisScript& AisScript::Section(uint32_t address, const std::vector<uint8_t>& data)
{
    return Word(0x58535901).Word(address).Word(static_cast<uint32_t>(data.size())).Bytes(data);
}

AisScript& AisScript::CheckCrc(uint32_t crc, int32_t seek)
{
    return Word(0x58535902).Word(crc).Word(static_cast<uint32_t>(seek));
}

AisScript& AisScript::JumpClose(uint32_t address)
{
    return Word(0x58535906).Word(address);
}

std::vector<uint8_t> ProgramSection(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // Each byte is i*7+3 truncated to 8 bits, so the pattern wraps every 256 bytes.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

AisScript MonitorScript()
{
    const std::vector<uint8_t> first = ProgramSection(200), second = ProgramSection(5);
    // One CRC is chained over both sections' data in load order, starting from 0.
    uint32_t crc = devices::VirtualBootRom::Crc32(0, first.data(), first.size());
    crc = devices::VirtualBootRom::Crc32(crc, second.data(), second.size());
    AisScript script;
    script.Word(0x58535903).Section(kProgramAddress, first).Section(kProgramAddress + 200, second);
    // The seek leads back over both sections, so a failed check replays them.
    const int32_t back = -static_cast<int32_t>(12 + 200 + 12 + 8 + 12);
    return script.CheckCrc(crc, back).JumpClose(kProgramAddress);
}

std::vector<uint8_t> Image(uint32_t size, uint32_t load, size_t headerOffset)
{
    std::vector<uint8_t> image(size);
    for (uint32_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t>(i ^ i >> 8);
    FirmwareImageHeader header;
    header.marker = FirmwareImageHeader::kMarker;
    header.loadAddress = load;
    header.startAddress = load;
    // The end address is the address of the image's last 4-byte word: for a 16-byte image loaded
    // at L, it is L + 12.
    header.endAddress = load + size - 4;
    header.identifier = 7;
    header.version = 0x01020003;
    header.date1 = 2026;
    header.date2 = 12;
    header.date3 = 14;
    header.value = 0xC0FFEE;
    const auto bytes = header.Encode();
    // The header bytes overwrite the pattern at headerOffset, so the image's size does not change.
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(headerOffset));
    return image;
}

FirmwareImageHeader HeaderOf(const std::vector<uint8_t>& image)
{
    FirmwareImageHeader header;
    (void)ReadImageHeader(nullptr, image.data(), static_cast<uint32_t>(image.size()), &header);
    return header;
}

} // namespace boottest
