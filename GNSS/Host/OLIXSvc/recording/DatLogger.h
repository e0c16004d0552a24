#pragma once
// Interim: the least ".dat" logger that the receiver control relies on (a file of kind 3 that opens
// and closes; it writes no records) until the full ".dat" logger is built.
#include "Host/OLIXSvc/core/LogFile.h"

class CPacket;
class CReceiverState;

// Made by CFileManager::CreateFile(eFileDat): mode "wb", prefix "Dat", extension ".dat", no rotation.
class CDatLogger : public CLogFile {
public:
    explicit CDatLogger(CFileLogger& writer);

    // Does nothing while the file is not open; records nothing yet. Caller's thread.
    uint32_t HandlePacket(CPacket* packet, CReceiverState* state);
};
