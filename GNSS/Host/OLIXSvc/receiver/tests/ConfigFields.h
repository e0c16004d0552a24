#pragma once
// Test side of the configuration record: a field reached by its field number and type, as the rule
// tables name it, so that test tables read like those tables. The record's member layout puts most
// fields at the offset of their number; the asserts below hold the tests to that.
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace configtest {

static_assert(offsetof(ConfigRecord, doubleSetting) == 8 && offsetof(ConfigRecord, elevationMask) == 16
    && offsetof(ConfigRecord, floatSettings5to8) == 36 && offsetof(ConfigRecord, shortSettings) == 52
    && offsetof(ConfigRecord, positionMode) == 60 && offsetof(ConfigRecord, byte91) == 91
    && offsetof(ConfigRecord, wordSettingA) == 96 && offsetof(ConfigRecord, settingTable) == 100
    && offsetof(ConfigRecord, wordSettingB) == 284 && offsetof(ConfigRecord, correctionAgeLimits) == 288
    && offsetof(ConfigRecord, floatSettings9to12) == 320 && offsetof(ConfigRecord, byte336) == 336);

enum class Type { U8, U16, I16, I32, U32, F32, F64 };

struct Field {
    unsigned number;
    Type type;

    std::string Name() const { return "field " + std::to_string(number); }

    // Bytes 317 to 319 and 345 sit behind the members before them, not at their numbers.
    size_t Offset() const
    {
        if (number >= 317 && number <= 319)
            return offsetof(ConfigRecord, bytes317to319) + (number - 317);
        if (number == 345)
            return offsetof(ConfigRecord, byte345);
        return number;
    }

    double Get(const ConfigRecord& c) const
    {
        const auto* at = reinterpret_cast<const unsigned char*>(&c) + Offset();
        switch (type) {
        case Type::U8: return Load<uint8_t>(at);
        case Type::U16: return Load<uint16_t>(at);
        case Type::I16: return Load<int16_t>(at);
        case Type::I32: return Load<int32_t>(at);
        case Type::U32: return Load<uint32_t>(at);
        case Type::F32: return Load<float>(at);
        case Type::F64: return Load<double>(at);
        }
        return 0;
    }

    // `value` converted to the field's type as the module would read it: -1 in a u16 is 65535.
    void Set(ConfigRecord& c, double value) const
    {
        auto* at = reinterpret_cast<unsigned char*>(&c) + Offset();
        switch (type) {
        case Type::U8: return Store(at, static_cast<uint8_t>(static_cast<int64_t>(value)));
        case Type::U16: return Store(at, static_cast<uint16_t>(static_cast<int64_t>(value)));
        case Type::I16: return Store(at, static_cast<int16_t>(value));
        case Type::I32: return Store(at, static_cast<int32_t>(value));
        case Type::U32: return Store(at, static_cast<uint32_t>(static_cast<int64_t>(value)));
        case Type::F32: return Store(at, static_cast<float>(value));
        case Type::F64: return Store(at, value);
        }
    }

private:
    template <class T>
    static T Load(const unsigned char* at)
    {
        T value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    template <class T>
    static void Store(unsigned char* at, T value)
    {
        std::memcpy(at, &value, sizeof value);
    }
};

} // namespace configtest
