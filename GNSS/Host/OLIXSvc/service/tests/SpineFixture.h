#pragma once
// What the service spine's tests share: a fresh data root with the handheld's virtual LED and
// module-line drivers and the module's serial line, short pauses, the status plug-in's key with templates, and the log lines.
#include "Devices/VirtualSerialLine.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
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
    // Maps a device name to a host serial line in the device table (e.g. one that does not exist).
    void MapDevice(const std::string& name, const std::string& hostPath);
    const std::filesystem::path& Root() const { return m_root.Path(); }

private:
    olixtest::TempDataRoot m_root;
    // The module port's line; nothing answers on it, the state machine only opens and closes it.
    std::shared_ptr<devices::VirtualSerialLine> m_moduleLine = devices::VirtualSerialLine::Create();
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
