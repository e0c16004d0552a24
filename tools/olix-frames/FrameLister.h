#pragma once
// Reads module frames from a byte stream and prints one line per frame: id, sub-ID, payload
// length and the packet's own description.
#include <cstdio>
#include <istream>

// Returns the number of frames listed.
unsigned ListFrames(std::istream& in, std::FILE* out);
