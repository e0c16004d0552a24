/*
 * Keeps the module's two flash slots, boot loader then application, in one record file, each
 * stored as three little-endian words (valid flag, flash address, image size) followed by the
 * image bytes. The constructor fills the slots only when both read back whole, and Save writes
 * them all again in the same order.
 */
#include "Devices/VirtualFlash.h"

#include "Devices/DeviceRecordFile.h"
#include "Platform/LittleEndian.h"

#include <filesystem>
#include <fstream>

namespace devices {
namespace {

constexpr char kFlashFile[] = "module-flash.bin";

void PutU32(std::ofstream& out, uint32_t value)
{
    uint8_t bytes[4];
    plat::StoreLe<uint32_t>(bytes, value);
    out.write(reinterpret_cast<const char*>(bytes), 4);
}

bool GetU32(std::ifstream& in, uint32_t& value)
{
    uint8_t bytes[4];
    if (!in.read(reinterpret_cast<char*>(bytes), 4))
        return false;
    value = plat::LoadLe<uint32_t>(bytes);
    return true;
}

} // namespace

VirtualFlash::VirtualFlash()
{
    std::ifstream in(RecordFilePath(kFlashFile), std::ios::binary);
    Slot read[2];
    for (Slot& slot : read) {
        uint32_t valid = 0;
        uint32_t size = 0;
        // A size over 64 MiB or any short read returns with the members still default, so the slot
        // read before it is dropped and a torn file gives an empty flash.
        if (!GetU32(in, valid) || !GetU32(in, slot.flashAddress) || !GetU32(in, size) || size > (64u << 20))
            return;
        slot.valid = valid != 0;
        slot.image.resize(size);
        if (!in.read(reinterpret_cast<char*>(slot.image.data()), size))
            return;
    }
    // Both slots move in only after both were read whole.
    m_slots[0] = std::move(read[0]);
    m_slots[1] = std::move(read[1]);
}

bool VirtualFlash::Save() const
{
    const std::filesystem::path path = RecordFilePath(kFlashFile);
    std::error_code error;
    // The folder may not exist before the first save; an error here is left to show up in the
    // flush or rename below.
    std::filesystem::create_directories(path.parent_path(), error);
    std::filesystem::path temporary = path;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const Slot& slot : m_slots) {
            PutU32(out, slot.valid ? 1 : 0);
            PutU32(out, slot.flashAddress);
            PutU32(out, static_cast<uint32_t>(slot.image.size()));
            out.write(reinterpret_cast<const char*>(slot.image.data()), static_cast<std::streamsize>(slot.image.size()));
        }
        // A failed open or write leaves the stream failed, so Save returns false here before the
        // rename and the previous file stays.
        if (!out.flush())
            return false;
    }
    // Only a complete temporary file replaces the old one, and the rename's error decides the
    // result.
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace devices
