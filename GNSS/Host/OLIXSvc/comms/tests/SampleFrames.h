#pragma once
// Frames for the packet path's tests: module frames of classes whose codecs exist, and ZEMP
// request frames of both framings, as records (what a parser delivers) and as wire bytes.
#include "Host/OLIXSvc/wire/OLIXRawPacket.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace olixtest {

using Bytes = std::vector<uint8_t>;

struct ModuleFrame {
    uint8_t id;
    uint8_t subId;
    Bytes payload;
};

// An acknowledgement (17), a satellite mask (26) and a raw navigation message (11).
ModuleFrame AckFrame();
ModuleFrame SVMaskFrame();
ModuleFrame RawNavFrame();

// The record a module frame reader delivers for the frame, and the frame's bytes on the wire.
std::unique_ptr<OLIXRawPacket> ModuleRecord(const ModuleFrame& frame);
Bytes ModuleWire(const ModuleFrame& frame);

// A ZEMP request as the port's parser delivers it: the classic framing's record carries the first id
// byte as its id and the further id bytes at the start of the data; the newer one the 16-bit id.
std::unique_ptr<OLIXRawPacket> ZEMPRecord(bool newerFraming, uint32_t id, const Bytes& payload);
// The same request framed on the wire.
Bytes ZEMPWire(bool newerFraming, uint32_t id, const Bytes& payload);

} // namespace olixtest
