#pragma once
// The elapsed-seconds field in front of a log line: "%08.3f " of the seconds, written with integer
// arithmetic for the times a running service reads (printf's float formatting costs more than the
// rest of a short line). The text is the same as printf's, rounding included.
#include <cstddef>

// Writes the field and its blank into `out` (at most `room` - 1 characters, then a NUL) and returns
// the characters written.
size_t FormatSecondsField(char* out, size_t room, double seconds);
