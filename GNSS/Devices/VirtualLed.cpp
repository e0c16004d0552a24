/*
 * Serves "LED1:": each accepted request is appended byte for byte to the record file, and Records
 * reads that file back in fixed 40-byte records.
 */
#include "Devices/VirtualLed.h"

#include "Devices/DeviceRecordFile.h"
#include "Platform/Device.h"
#include "Platform/LastError.h"

#include <fstream>

namespace devices {
namespace {

constexpr char kRecordFile[] = "LED1.bin";

class LedDevice : public plat::Device {
public:
    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void*, uint32_t, uint32_t* returned) override
    {
        if (returned)
            *returned = 0;
        // Only a record of exactly 40 bytes is accepted; anything else fails with an
        // invalid-parameter error and nothing is appended.
        if (code != VirtualLed::kSetLedIoControl || !in || inSize != VirtualLed::kRecordSize) {
            plat::SetLastError(plat::ERROR_INVALID_PARAMETER);
            return false;
        }
        return AppendRecord(kRecordFile, in, inSize);
    }
    int32_t Read(void*, uint32_t) override { return -1; }
    int32_t Write(const void*, uint32_t) override { return -1; }
};

} // namespace

void VirtualLed::Register()
{
    plat::RegisterVirtualDevice("LED1:", [](const std::string&) { return std::make_unique<LedDevice>(); });
}

std::vector<VirtualLed::Record> VirtualLed::Records()
{
    std::vector<Record> records;
    std::ifstream file(RecordFilePath(kRecordFile), std::ios::binary);
    Record record;
    // A trailing piece shorter than 40 bytes is dropped, and an absent file gives an empty list.
    while (file.read(reinterpret_cast<char*>(record.data()), record.size()))
        records.push_back(record);
    return records;
}

} // namespace devices
