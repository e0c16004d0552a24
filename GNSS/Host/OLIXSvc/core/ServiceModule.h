#pragma once
// The service library's module handle: saved when the library is attached to a process (it is an
// address inside the library, from which its file is found) and null before and after.
#include <string>

const void* ServiceModuleHandle();
void SetServiceModuleHandle(const void* module);
// The folder of the library's file: its path cut at the last separator.
std::string ServiceModuleFolder();
