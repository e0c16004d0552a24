#pragma once
// The service as another program sees it: Rxlaunch in a process of its own on a temporary data root
// with the default devices (the virtual module playing the sky of "devices/sky.txt"), driven through
// its event queue and watched through its main log and its client ports under "vqm/".
#include "../../GNSS/Platform/tests/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>

namespace e2etest {

// A receiver on the move (20 m/s to the north-east), so that a fix of another epoch is never the truth;
// the first epoch is 6 min 40 s into a GPS day. The service configures the module's elevation mask to
// 5 degrees; the scenario names the same, so that its view is the one the module tracks.
inline constexpr char kMovingSky[] = "start 2400 346000\nplace 47.4 8.5 455.6\nmotion 20 45\nmask 5\nsystems GPS GLONASS\n";

// Makes client ports 6 and 7 serial ZEMP lines 8N1 at the given rates ("e115K", "e38400"), with
// their outside ends at pc/COM6 and pc/COM7 through devices.txt.
void ConfigureSerialClientLines(const std::filesystem::path& root, const std::string& rate6, const std::string& rate7);

class ServiceProcess {
public:
    // Writes the registry entries (the service library, the leap seconds of a unit that has run
    // before), "Config.txt" (logging on, plus `config`) and, when given, the scenario file of the sky.
    ServiceProcess(const std::filesystem::path& root, const std::string& config, const std::string& sky);
    ~ServiceProcess(); // stops a process still running
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts Rxlaunch, initialises the receiver and asks for a running one; false when the process
    // or its event queue did not come up.
    bool StartReceiver();
    // Sets the quit event; true when the process then ended with exit code 0 within `seconds`.
    bool Quit(int seconds = 60);
    // Ends the process at once (SIGKILL), as a power cut would, and waits for its end.
    void Kill();

    // The text of every main log file ("Log_*.txt") so far.
    std::string Log() const;
    // How often `text` stands in the main log.
    size_t CountInLog(const std::string& text) const;
    // Waits (generous deadline) until `text` stands in the main log at least `count` times.
    bool WaitForLog(const std::string& text, size_t count = 1) const;
    // Waits (generous deadline) until the NMEA port sends a GGA with a fix: the receiver runs. The
    // log cannot tell: while the start-up saves its almanacs the log may drop lines.
    bool WaitForFix() const;

    std::filesystem::path ClientPort(const std::string& channel) const { return m_root / "vqm" / channel; }
    // The Rxlaunch process (-1 before StartReceiver).
    pid_t Pid() const { return m_process ? m_process->Pid() : -1; }

private:
    bool Post(uint8_t event, uint8_t parameter) const;

    std::filesystem::path m_root;
    std::unique_ptr<olixtest::ChildProcess> m_process;
};

} // namespace e2etest
