#pragma once
// Every field of a decoded module packet's payload record, by name, one per line.
#include <cstdio>

class COLIXPacketBase;

// False for a packet without a payload record (the plain base of ids without a class).
bool PrintPayloadFields(const COLIXPacketBase& packet, std::FILE* out);
