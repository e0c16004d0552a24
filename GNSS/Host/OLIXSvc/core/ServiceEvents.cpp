/*
 * Builds the LED driver's record and sends single requests to the module-line and LED drivers,
 * opening the device anew on each call.
 */
#include "Host/OLIXSvc/core/ServiceEvents.h"

#include "Platform/Device.h"
#include "Platform/DebugOutput.h"
#include "Platform/LittleEndian.h"
#include "Platform/SystemInfo.h"

LedRecord MakeLedRecord(uint8_t code)
{
    LedRecord record{};
    // Byte 0 and byte 4 are the low bytes of the two little-endian u32 fields;
    // value-initialisation leaves every other byte zero.
    record[0] = 4;
    record[4] = 1;
    record[8] = code;
    return record;
}

void SetGNSSIO(uint32_t function, uint32_t value)
{
    auto device = plat::OpenDevice("GNS1:");
    if (!device)
        return;
    uint8_t request[8];
    // Function then value, each a little-endian u32, eight bytes in all.
    plat::StoreLe<uint32_t>(request, function);
    plat::StoreLe<uint32_t>(request + 4, value);
    if (!plat::DeviceIoControl(device.get(), IOCTL_GNSS_SET_IO, request, sizeof request, nullptr, 0, nullptr))
        plat::OutputDebugString("Failed to SetGNSSIO\r\n");
}

void SendLedCode(uint8_t code)
{
    auto device = plat::OpenDevice("LED1:");
    const LedRecord record = MakeLedRecord(code);
    (void)plat::DeviceIoControl(device.get(), IOCTL_LED_SET, record.data(), kLedRecordSize, nullptr, 0, nullptr);
}
