// The nine sensors: a fixed table private to each process, whose texts are refreshed from the
// registry on every look-up, and whether the handheld has its sensors fitted.
#include "Sensor/Senslink/Senslink.h"

#include "Platform/KernelIoControl.h"
#include "Platform/Registry.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string_view>

namespace senslink {
namespace {

constexpr const char* kModuleKey = "System\\Module\\0D7A_0227";
constexpr const char* kCalibrationKey = "System\\Receiver\\Cal";
constexpr uint32_t kSensorsFittedItem = 0x47;
constexpr uint32_t kSensorBoardItem = 0x48;

struct Row {
    std::u16string_view name;
    int32_t type;
};

constexpr Row kRows[kSensorCount] = {
    {u"Magnetic Field Sensor", 2},        {u"Gyroscope Sensor", 4},
    {u"Accelerometer Sensor", 1},         {u"Rotation Vector Sensor", 11},
    {u"Raw Magnetic Field Sensor", 0xF0}, {u"Raw Gyroscope Sensor", 0xF1},
    {u"Raw Accelerometer Sensor", 0xF2},  {u"Range Sensor", 0xF3},
    {u"Magnetic Dip Sensor", 0xF4},
};

// Writes `text` into a fixed field, cut to leave room for the terminating zero.
template <size_t N>
void SetText(char16_t (&field)[N], std::u16string_view text)
{
    const size_t units = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), units, field);
    std::fill(field + units, field + N, u'\0');
}

// Reads a value of at most `size` bytes; false when the key or value cannot be read or is larger.
bool ReadRegistryValue(const char* key, const char* name, void* buffer, uint32_t size, uint32_t* count)
{
    plat::RegKey opened;
    if (opened.Open(plat::HKEY_LOCAL_MACHINE, key) != plat::ERROR_SUCCESS)
        return false;
    uint32_t bytes = size;
    const bool ok = opened.QueryValue(name, nullptr, buffer, &bytes) == plat::ERROR_SUCCESS;
    if (count)
        *count = ok ? bytes : 0;
    return ok;
}

// A wide registry text into a field; the field keeps its text when the value cannot be read. The text
// is always terminated, also when the value fills the field completely.
template <size_t N>
void RefreshWideText(char16_t (&field)[N], const char* name)
{
    char16_t text[N] = {};
    uint32_t bytes = 0;
    if (ReadRegistryValue(kModuleKey, name, text, sizeof text, &bytes))
        SetText(field, std::u16string_view(text, std::find(text, text + bytes / 2, u'\0') - text));
}

// The board identification as text, one character per byte (ISO 8859-1); empty when unreadable.
void RefreshBoardText(SensorProperties& row)
{
    unsigned char bytes[16] = {};
    uint32_t count = 0;
    char16_t text[std::size(bytes)] = {};
    if (ReadRegistryValue(kCalibrationKey, "Brd", bytes, sizeof bytes, &count)) {
        const size_t length = std::find(bytes, bytes + count, 0) - bytes;
        std::copy_n(bytes, length, text);
        SetText(row.board, std::u16string_view(text, length));
    } else {
        SetText(row.board, u"");
    }
}

class SensorTable {
public:
    SensorTable()
    {
        for (int32_t index = 0; index < kSensorCount; ++index) {
            SensorProperties& row = m_rows[index];
            row.maxRange = 999999.0f;
            row.minDelay = index == SENSOR_RANGE ? 25000 : 10000;
            SetText(row.name, kRows[index].name);
            row.resolution = 0.1f;
            row.power = 0.001f;
            SetText(row.vendor, u"Quorvane");
            row.version = 1;
            row.type = kRows[index].type;
            row.maskBit = 1u << index;
            row.sensorIndex = index;
        }
    }

    SensorProperties* Refreshed(int32_t index)
    {
        if (index < 0 || index >= kSensorCount)
            return nullptr;
        std::lock_guard<std::mutex> guard(m_lock);
        SensorProperties& row = m_rows[index];
        if (index == SENSOR_RANGE) {
            RefreshWideText(row.vendor, "Manufacturer");
            RefreshWideText(row.name, "Product");
            RefreshWideText(row.board, "Serial Number");
        } else {
            RefreshBoardText(row);
        }
        return &row;
    }

private:
    std::mutex m_lock;
    SensorProperties m_rows[kSensorCount] = {};
};

SensorTable& Table()
{
    static SensorTable table;
    return table;
}

bool SensorsFitted()
{
    uint32_t fitted = 0;
    uint32_t board = 0;
    return plat::ReadFactoryItem(kSensorsFittedItem, &fitted, sizeof fitted, nullptr) &&
           plat::ReadFactoryItem(kSensorBoardItem, &board, sizeof board, nullptr) && (fitted & 1u) && board == 1;
}

bool RangefinderPresent()
{
    char16_t serial[32];
    return ReadRegistryValue(kModuleKey, "Serial Number", serial, sizeof serial, nullptr);
}

} // namespace
} // namespace senslink

extern "C" {

int32_t ClientGetSensorCount()
{
    return kSensorCount;
}

SensorProperties* ClientGetSensorProperties(int32_t index)
{
    return senslink::Table().Refreshed(index);
}

int32_t ClientIsSensorAvailable(int32_t index)
{
    bool available = senslink::SensorsFitted();
    if (available && index == SENSOR_RANGE)
        available = senslink::RangefinderPresent();
    return available ? 1 : 0;
}

} // extern "C"
