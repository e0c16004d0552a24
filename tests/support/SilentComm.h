#pragma once
// A communication manager that answers nothing: no packets, no ports, no settings. Tests derive
// from it and override the few operations their subject uses.
#include "Host/OLIXSvc/comms/CommInterface.h"

#include <cstdlib>

namespace olixtest {

class SilentComm : public CCommInterface {
public:
    bool GetPacket(CPacket*&, uint32_t) override { return false; }
    bool AddPacket(CPacket*) override { return false; }
    void SendPacket(OLIXPacketOut*, uint32_t) override {}
    bool SavePortOptions() override { return false; }
    bool LoadPortOptions() override { return false; }
    bool GetPortSettings(uint32_t, CommPortSettings&) override { return false; }
    bool SetPortSettings(uint32_t, const CommPortSettings&) override { return false; }
    uint32_t GetPortType(uint32_t) override { return 0; }
    uint32_t GetInputProtocol(uint32_t) override { return 0; }
    uint32_t GetOutputProtocol(uint32_t) override { return 0; }
    bool SetInputProtocol(uint32_t, uint32_t) override { return false; }
    bool SetOutputProtocol(uint32_t, uint32_t) override { return false; }
    bool GetPortFlag20(uint32_t) override { return false; }
    bool GetPortFlag40(uint32_t) override { return false; }
    // Since this answers false for every number, a subject that validates ports first treats each
    // one as unknown.
    bool IsValidPort(uint32_t) override { return false; }
    bool GetPortFlag200(uint32_t) override { return false; }
    void SaveTemporarySettings(uint32_t, const CommPortSettings&, uint32_t, uint32_t) override {}
    bool HasTemporarySettings(uint32_t) override { return false; }
    bool RestoreTemporarySettings(uint32_t) override { return false; }
    CPacketManager& GetPacketManager() override { std::abort(); }
    PortStatistics GetPortStatistics(uint32_t) override { return {}; }
    CPort* GetAuxPort() override { return nullptr; }
    bool ClosePort(uint32_t) override { return false; }
    bool OpenPort(uint32_t) override { return false; }
    bool GetDeviceName(uint32_t, char*, size_t) override { return false; }
    void ResetParser(uint32_t) override {}
    void DropQueuedOutput(uint32_t) override {}
    void SetPortQuiet(uint32_t, bool) override {}
    bool GetPortQuiet(uint32_t) override { return false; }
};

} // namespace olixtest
