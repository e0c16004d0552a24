#pragma once
// The registry values of the sensor calibration under HKLM "System\Receiver\Cal": the board's tables,
// the composed calibration and a few sensor settings. Each call opens the key and closes it again;
// each returns 1 on success, else 0.
#include <cstdint>

inline constexpr const char* kCalRegistryKey = "System\\Receiver\\Cal";

int CalRegValueExists(const char* name);
// Writes REG_BINARY, making the key when it is missing.
int CalRegWriteValue(const char* name, const void* data, uint32_t size);
// Reads up to `bufferSize` bytes. `count`, when given and the key opens, receives the bytes read, or 0
// when the read failed.
int CalRegReadValue(const char* name, void* buffer, uint32_t bufferSize, uint16_t* count = nullptr);
int CalRegDeleteValue(const char* name);
