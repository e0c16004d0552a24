#pragma once
// The field writers every NMEA sentence is built from. Each appends to the packet's text; a field
// whose value is not a finite number in its range is written empty, so a sentence stays well formed
// whatever the data.
#include <cstdint>

class CNMEAPacketOut;

// "$" + talker + name; the checksum starts behind the '$'.
void NMEABeginSentence(CNMEAPacketOut& packet, const char* talker, const char* name);
// "*HH\r\n": the XOR of every byte since the '$'.
void NMEAEndSentence(CNMEAPacketOut& packet);
// "," and the formatted text (at most 31 characters; a longer text leaves the field empty). No
// format: an empty field.
void NMEAAddField(CNMEAPacketOut& packet, const char* format = nullptr, ...) __attribute__((format(printf, 2, 3)));
// A number with its format, or an empty field when it is not finite or its size is not below `limit`.
void NMEAAddNumber(CNMEAPacketOut& packet, const char* format, double value, double limit = 1e9);
// "," and degrees and minutes of an angle in radians with 1..7 decimals of minutes; empty when the
// angle is not finite or beyond a half turn. The hemisphere is the caller's field.
void NMEAAddLatLon(CNMEAPacketOut& packet, double angle, bool latitude, uint32_t decimals);
// "," and hhmmss[.hh] of the time of day of `seconds`; empty when not finite or negative.
void NMEAAddTime(CNMEAPacketOut& packet, double seconds, bool hundredths);
// "," and a speed with 0..3 decimals (more count as 3), held to the largest value the width prints.
void NMEAAddSpeed(CNMEAPacketOut& packet, double metresPerSecond, double factor, uint32_t decimals);

// The integer part of a value, held to the 64-bit range; 0 when not finite.
int64_t NMEATruncate(double value);
