#pragma once
// Reads module frames from a byte stream (a raw capture or a ".olx" record file, which holds
// nothing but frames) and prints one line per frame: id, sub-ID, payload length and the packet's
// own description; with `fields`, every field of each decoded payload below its line.
#include <cstdio>
#include <istream>

// Returns the number of frames listed.
unsigned ListFrames(std::istream& in, std::FILE* out, bool fields);
