#pragma once
// A boot manager on a communication manager whose one port is the boot (and module) port "COM9:",
// behind which the virtual module's boot side follows "GNS1:". The handheld is of model family 1;
// the firmware lies in the build's image folder unless a test names a path as the registry would.
#include "Devices/VirtualModuleBoot.h"
#include "Host/OLIXSvc/boot/BootManager.h"
#include "Host/OLIXSvc/boot/MonitorSession.h"
#include "Host/OLIXSvc/comms/CommManager.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace boottest {

// Records the platform hooks it is called at.
class HookedBootManager : public CBootManager {
public:
    using CBootManager::CBootManager;

    std::optional<std::string> firmwarePath; // what the registry names
    std::vector<std::string> hooks;

protected:
    void ShowProgress(bool isApplication) override { hooks.push_back(isApplication ? "show app" : "show loader"); }
    void HideProgress(bool isApplication) override { hooks.push_back(isApplication ? "hide app" : "hide loader"); }
    void KeepAwake() override { hooks.push_back("awake"); }
    void Validate() override { hooks.push_back("validate"); }
    bool GetFirmwarePath(std::string& path) override
    {
        if (firmwarePath)
            path = *firmwarePath;
        return firmwarePath.has_value();
    }
};

class BootManagerFixture : public ::testing::Test {
protected:
    BootManagerFixture();
    ~BootManagerFixture() override;

    // Makes the handheld one of `family` (the platform manager is made again).
    void SetFamily(uint32_t family);
    // A new boot manager, as a new run of the service makes it.
    void NewRun();
    std::vector<std::string> Lines();
    bool Logged(const std::string& line);
    size_t Count(const std::string& prefix);
    std::vector<std::pair<uint32_t, uint32_t>> Progress();
    // Copies the built application image into the data root at `platformPath`, changed by `edit`.
    void PlaceFirmware(const std::string& platformPath, std::vector<uint8_t> (*edit)(std::vector<uint8_t>) = nullptr);
    static std::vector<uint8_t> BuiltApplication();

    olixtest::TempDataRoot root;
    std::unique_ptr<devices::VirtualModuleBoot> module;
    CCommManager ports;
    CMonitorSession session;
    std::unique_ptr<HookedBootManager> manager;
    std::atomic<bool> stop{false};
    std::function<void(uint32_t stage, uint32_t percent)> onProgress; // called with each progress report

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    std::vector<std::pair<uint32_t, uint32_t>> m_progress;
};

} // namespace boottest
