#pragma once
// The kind of a packet (which consumer handles it; out-packets use the same numbers), the
// category word of the packet header, and the protocol bits by which ports choose their parser
// and by which out-packets are routed.
#include <cstdint>

enum PacketKind : uint32_t {
    eKindUnknown = 0,
    eKindOLIX = 1,
    eKindZEMP = 2,
    eKindCorrections = 3,
    eKindNMEA = 4,
    eKindPositionFix = 5,
    eKindUnused = 6,
    eKindBreak = 7,
    eKindAscii = 8,
    eKindMonitor = 9,
};

enum PacketCategory : uint32_t {
    eCategoryRequest = 1,     // client request or command; the query form of a ZEMP request
    eCategorySetRequest = 2,  // the set form of a ZEMP request
    eCategoryData = 3,        // module data, corrections and fixes
    eCategoryDebugString = 5, // the module's debug-string packet
};

using ProtocolMask = uint32_t;

enum ProtocolBit : ProtocolMask {
    eProtocolNone = 0,
    eProtocolOLIX = 1,
    eProtocolZEMP = 2,
    eProtocolNMEA = 4,
    eProtocolRTCM = 8,
    eProtocolZARK = 16,
    eProtocolDCOL = 32,
    eProtocolCMR = 64,
    eProtocolMonitor = 128,
    eProtocolBreak = 256,
    eProtocolRaw = 4096,
    eProtocolAscii = 8192,
    eProtocolDetect = 16384,
};

// Ids and sub-ids are 32-bit; all bits set means "none" (before the first parse, or no sub-id).
constexpr uint32_t kNoPacketId = 0xFFFFFFFFu;
