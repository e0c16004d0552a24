#pragma once
// What the service spine's tests share: a fresh data root with the handheld's virtual LED and
// module-line drivers and the module's serial line, short pauses, the status plug-in's key with templates, and the log lines.
#include "Devices/VirtualModuleBoot.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/service/BootManager.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace spinetest {

// The service's log lines, with the spine's one question of them.
class LogCapture : public ::LogCapture {
public:
    // How many lines containing `text` arrived, once `settle` (a line that must come last) has.
    size_t Count(const std::string& text, const std::string& settle)
    {
        (void)WaitFor(settle);
        return CountContaining(text);
    }
};

class SpineEnvironment {
public:
    SpineEnvironment();
    ~SpineEnvironment();

    // Writes "Config.txt" lines before the service reads it.
    void SetConfig(const std::string& lines);
    // Creates the status plug-in's key with both pages, their templates and "Updated" = `updated`.
    void InstallStatusPlugin(uint32_t updated = 0);
    // Leaves the module port the only port the service opens: the client ports get no type.
    void OnlyTheModulePort();
    // Maps a device name to a host serial line in the device table (e.g. one that does not exist).
    void MapDevice(const std::string& name, const std::string& hostPath);
    const std::filesystem::path& Root() const { return m_root.Path(); }
    devices::VirtualModuleBoot& Module() { return *m_module; }

private:
    olixtest::TempDataRoot m_root;
    // The module behind the boot and module port: its boot side answers the boot manager; unless a
    // test gives it an application, the one it starts says nothing.
    std::unique_ptr<devices::VirtualModuleBoot> m_module;
};

// Whether the named event is signalled (an auto-reset event is reset by the look).
bool Signalled(const char* name);
// The condensed page's current status text of the status plug-in.
std::string PluginStatus();
// The LED code of the last record sent to "LED1:"; 0xFF when none was sent.
uint8_t LastLedCode();

// The boot manager a test scripts: a boot powers the module on as the service's own does and fails
// while `bootFailures` lasts; validation answers `validation` after calling `onValidation`, when
// given; invalidated addresses are kept.
class ScriptedBootManager : public CBootManager {
public:
    enum Validation { eFlashValid, eFlashInvalid, eNotInstalled };

    // A factory that gives the service a scripted boot manager and points `handle` at it.
    static BootManagerFactory Into(ScriptedBootManager*& handle);

    void Configure(const BootManagerSettings&) override {}
    uint32_t Initialize() override;
    uint32_t ValidateRxFlash(uint8_t* notInstalled) override;
    uint32_t InvalidateFlash(uint32_t address) override;

    uint32_t bootFailures = 0;
    Validation validation = eFlashValid;
    std::function<void()> onValidation;
    uint32_t bootAttempts = 0;
    std::vector<uint32_t> invalidated;
};

// Polls `condition` until it holds or a generous deadline passes.
template <class Condition>
bool Eventually(Condition condition)
{
    for (int i = 0; i < 3000; ++i) {
        if (condition())
            return true;
        struct timespec pause {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return condition();
}

} // namespace spinetest
