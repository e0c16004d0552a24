#pragma once
// Test side of the payload codecs: payloads written by hand from the byte tables (little-endian,
// assembled with shifts, independent of the service's writer), and the packet round trip read
// back through the reference frame decoder.
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace payloadtest {

using Bytes = std::vector<uint8_t>;

class PayloadBytes {
public:
    PayloadBytes& u8(uint32_t v) { return Le(v, 1); }
    PayloadBytes& i8(int32_t v) { return Le(static_cast<uint8_t>(v), 1); }
    PayloadBytes& u16(uint32_t v) { return Le(v, 2); }
    PayloadBytes& i16(int32_t v) { return Le(static_cast<uint16_t>(v), 2); }
    PayloadBytes& u32(uint32_t v) { return Le(v, 4); }
    PayloadBytes& f32(float v) { return Le(std::bit_cast<uint32_t>(v), 4); }
    PayloadBytes& f64(double v) { return Le(std::bit_cast<uint64_t>(v), 8); }
    PayloadBytes& fill(size_t count, uint8_t value)
    {
        m_bytes.insert(m_bytes.end(), count, value);
        return *this;
    }
    PayloadBytes& text(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    size_t size() const { return m_bytes.size(); }
    const Bytes& bytes() const { return m_bytes; }

private:
    PayloadBytes& Le(uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes m_bytes;
};

// Parses `payload` as a frame of the packet's id with `subId`.
bool ParsePayload(COLIXPacketBase& packet, uint32_t subId, const Bytes& payload);

// Encodes the packet and reads the frame back with the reference decoder; the payload, or an
// empty optional-like result (`ok` false) when Encode fails or the frame is malformed.
struct Encoded {
    bool ok = false;
    uint32_t id = 0;
    uint32_t subId = 0;
    Bytes payload;
};
Encoded EncodePacket(const COLIXPacketBase& packet);

std::string DescribeText(const COLIXPacketBase& packet);
std::string LogNameText(const COLIXPacketBase& packet);

} // namespace payloadtest
