#pragma once
// The handheld's boot manager: the platform's side of the module boot. It keeps the handheld awake
// during a validation, takes the firmware path from HKLM "SYSTEM\RECEIVER" "FW", shows the
// installation notice while application firmware is flashed, and, once the boot monitor is up,
// caches the sensor board's tables under HKLM "System\Receiver\Cal" (all of them replaced when a
// different board is found).
#include "Host/OLIXSvc/service/BootManager.h"

class CPlatformBootManager : public CBootManager {
public:
    CPlatformBootManager(CCommManager* ports, CMonitorSession* session, COLIXService* owner);
    static std::unique_ptr<CBootManager> Make(CCommManager* ports, CMonitorSession* session, COLIXService* owner);

    // The progress sink the service hands the boot manager.
    static void UpdateProgress(uint32_t stage, uint32_t percent, const BootLogSink& log);
    // True when "Brd", "Sns" and "Cam" all exist afterwards.
    bool ValidateSensorCalTables();
    uint32_t KeepAwakeCount() const { return m_keepAwakeCount; }

protected:
    void Validate() override;
    void ShowProgress(bool isApplication) override;
    void HideProgress(bool isApplication) override;
    void KeepAwake() override { ++m_keepAwakeCount; }
    bool GetFirmwarePath(std::string& path) override;

private:
    // The table's bytes; empty when the query failed or gave none.
    std::vector<uint8_t> QueryTable(uint8_t table);

    COLIXService* m_pOwner;
    uint32_t m_keepAwakeCount = 0; // the idle timer's resets: nothing on this platform suspends
};
