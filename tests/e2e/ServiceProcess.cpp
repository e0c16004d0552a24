/*
 * Runs the service as a child process and drives it from outside. The constructor writes the
 * registry entries, Config.txt and the sky scenario before StartReceiver launches Rxlaunch.
 * Receiver events go through the named message queue "VQM:MSGQUEUE", and the quit goes through a
 * named event. The test follows progress by scanning the Log_ files under Windows and by reading
 * GGA sentences from the COM2 port. Quit and Kill use the child process, so they need
 * StartReceiver first.
 */
#include "ServiceProcess.h"

#include "GgaSentence.h"
#include "PtyLineReader.h"

#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Platform/Registry.h"
#include "support/WaitFor.h"

#include <fstream>
#include <sstream>

namespace e2etest {

// Both files are overwritten on each call; PortConfig.txt shares the folder with the constructor's
// Config.txt.
void ConfigureSerialClientLines(const std::filesystem::path& root, const std::string& rate6, const std::string& rate7)
{
    std::filesystem::create_directories(root / "Windows" / "OLIXData");
    std::ofstream(root / "Windows" / "OLIXData" / "PortConfig.txt")
        << "CONFIG_VERSION = \"1.04\"\n"
        << "PORT6 = COM 6 Serial ZEMP ZEMP " << rate6 << " 8 N 1 NoFlowCtrl\n"
        << "PORT7 = COM 7 Serial ZEMP ZEMP " << rate7 << " 8 N 1 NoFlowCtrl\n";
    std::ofstream(root / "devices.txt") << "COM6: line pc/COM6\nCOM7: line pc/COM7\n";
}

ServiceProcess::ServiceProcess(const std::filesystem::path& root, const std::string& config, const std::string& sky)
    : m_root(root)
{
    plat::RegKey key;
    (void)key.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER");
    (void)key.SetString("Svc", SERVICE_LIBRARY);
    // A unit that has run before: it kept the leap seconds it last knew, so even the fixes that come
    // before the module's UTC parameters are in UTC.
    const float leapSeconds = 18.0f;
    (void)key.SetBinary("Last Known UTCGPS Offset", &leapSeconds, sizeof leapSeconds);
    const auto data = root / "Windows" / "OLIXData";
    std::filesystem::create_directories(data);
    // Logging is always on because WaitForLog, CountInLog and the failure messages read the log
    // files; `config` is appended after that line.
    std::ofstream(data / "Config.txt") << "LOG_FILE_ENABLE = 1\n" << config;
    // An empty sky writes no scenario file, so a sky.txt left on the root by an earlier run stays.
    if (!sky.empty()) {
        std::filesystem::create_directories(root / "devices");
        std::ofstream(root / "devices" / "sky.txt") << sky;
    }
}

ServiceProcess::~ServiceProcess()
{
    // Only a started process that has not ended is asked to quit; the result of the quit is
    // ignored.
    if (m_process && !m_process->Ended())
        (void)Quit();
}

bool ServiceProcess::StartReceiver()
{
    // The chain stops at its first failure: event 1 is posted only once the queue opens, and event
    // 2 only after the log shows the move to eOff.
    m_process = std::make_unique<olixtest::ChildProcess>(std::vector<std::string>{RXLAUNCH});
    // The queue exists once the service runs; the receiver goes to off, then to running.
    return m_process->Started() &&
           olixtest::WaitFor([&] { return plat::OpenNamedMsgQueue("VQM:MSGQUEUE", false) != nullptr; }, std::chrono::seconds(60)) &&
           Post(1, 0) && WaitForLog("SM:eUninitialized->eOff") && Post(2, 0);
}

bool ServiceProcess::Post(uint8_t event, uint8_t parameter) const
{
    // The queue is opened anew for each post; a null handle gives false without writing.
    const plat::Handle queue = plat::OpenNamedMsgQueue("VQM:MSGQUEUE", false);
    const uint8_t message[2] = {event, parameter};
    return queue && plat::WriteMsgQueue(queue, message, sizeof message, 0, 0);
}

bool ServiceProcess::Quit(int seconds)
{
    plat::Handle quit;
    // The quit event may not exist yet, so opening it is retried under WaitFor's default deadline.
    if (!olixtest::WaitFor([&] { return (quit = plat::OpenEvent("Rxlaunch:QuitEvent")) != nullptr; }) ||
        !plat::SetEvent(quit))
        return false;
    return m_process->Wait(seconds) == 0;
}

void ServiceProcess::Kill()
{
    m_process->Kill();
    (void)m_process->Wait();
}

std::string ServiceProcess::Log() const
{
    std::string text;
    std::error_code ec;
    // The error_code keeps a missing Windows folder from throwing; the loop then yields nothing
    // and the text is empty.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root / "Windows", ec)) {
        // rfind at position 0 is a prefix test; matching files are appended in the order the walk
        // yields them.
        if (entry.path().filename().string().rfind("Log_", 0) != 0)
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        text.append(std::istreambuf_iterator<char>(file), {});
    }
    return text;
}

size_t ServiceProcess::CountInLog(const std::string& text) const
{
    const std::string log = Log();
    size_t count = 0;
    // Each search resumes after the previous match, so overlapping matches count once: "aa" in
    // "aaa" counts 1.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

bool ServiceProcess::WaitForLog(const std::string& text, size_t count) const
{
    return olixtest::WaitFor([&] { return CountInLog(text) >= count; }, std::chrono::seconds(60));
}

bool ServiceProcess::WaitForFix() const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A reader that comes between runs may find no terminal yet: read again when none opened.
    while (std::chrono::steady_clock::now() < deadline) {
        fixes::PtyLineReader port(ClientPort("COM2"), std::chrono::seconds(5));
        while (const auto line = port.NextLine(deadline)) {
            // Quality 0 is a GGA without a fix; lines that ParseGga rejects are skipped.
            if (const auto fix = fixes::ParseGga(*line); fix && fix->quality != 0)
                return true;
        }
    }
    return false;
}

} // namespace e2etest
