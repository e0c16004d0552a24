#pragma once
// The operating-system file-set installer of the module boot and upgrade subsystem.
//
// Interim: that subsystem is not built yet; until it is, every installation fails with
// ERROR_NOT_SUPPORTED as its last error, and nothing is written.
bool InstallOSUpdate(const char* fileSetPath);
