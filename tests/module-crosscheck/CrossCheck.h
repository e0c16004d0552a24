#pragma once
// Reads a frame of the virtual module with the service's frame reader and packet classes.
#include "Devices/ModulePayloadWriter.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace crosscheck {

// The packet the service makes of one frame; null (with a test failure) when the frame is not
// read whole or the packet does not parse.
std::unique_ptr<COLIXPacketBase> ServicePacket(const std::vector<uint8_t>& frame);

template <typename Record>
struct Decoded {
    std::unique_ptr<COLIXPacketBase> packet;
    const Record* record = nullptr;
    explicit operator bool() const { return record != nullptr; }
};

template <typename Record, devices::ModulePayload P>
Decoded<Record> Decode(const P& payload)
{
    Decoded<Record> out{ServicePacket(devices::EncodeModulePacket(payload))};
    void* record = nullptr;
    if (out.packet && out.packet->GetPayload(&record))
        out.record = static_cast<const Record*>(record);
    return out;
}

template <typename A, typename B, size_t N>
void ExpectArray(const A (&sent)[N], const B* read, const char* field)
{
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(sent[i], read[i]) << field << "[" << i << "]";
}

template <typename T, size_t N>
void Fill(T (&values)[N], T first, T step)
{
    for (size_t i = 0; i < N; ++i)
        values[i] = static_cast<T>(first + static_cast<T>(i) * step);
}

} // namespace crosscheck
