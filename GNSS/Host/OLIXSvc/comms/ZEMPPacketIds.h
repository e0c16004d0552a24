#pragma once
// Request and report ids of the two ZEMP framings. The classic framing's ids are one to three bytes
// packed most significant first (0x8E89, 0x8EB100); the newer framing has 16-bit ids, and a few
// long ids have a 16-bit form of their own.
#include <cstdint>

// The newer framing's id of a long id; ids without a 16-bit form come back unchanged.
uint32_t ToZEMPv2PacketId(uint32_t id);
// The long id of a newer framing's id; ids without an entry come back unchanged. The groups
// 0x98xx to 0x9Bxx map to one fixed id each (0x8EC0FF, 0x8FC0FF, 0x8EA3FF, 0x8FA3FF).
uint32_t FromZEMPv2PacketId(uint32_t id);
