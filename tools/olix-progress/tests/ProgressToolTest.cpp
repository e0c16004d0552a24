// olix-progress following the installation notice that the service's notice code shows, moves and
// removes: its lines in a log and on a terminal, and how it ends when no installation finishes.
#include "Host/OLIXSvc/boot/FirmwareNotice.h"
#include "Platform/PathMapper.h"
#include "Platform/PseudoTerminal.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The tool in its own process, its stdout and stderr on `out`; SIGTERM stays blocked until the
// tool is ready for it, so that a stop sent at once is not lost.
class ToolRun {
public:
    ToolRun(const char* seconds, int out)
    {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, out, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, out, STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        posix_spawnattr_setsigmask(&attributes, &blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        std::string tool = OLIX_PROGRESS_TOOL;
        std::string argument = seconds;
        char* argv[] = {tool.data(), argument.data(), nullptr};
        if (posix_spawn(&m_pid, tool.c_str(), &files, &attributes, argv, environ) != 0)
            m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
    }

    void Stop() const { ::kill(m_pid, SIGTERM); }

    // The exit status; -1 when it did not exit by itself in good time (it is then killed).
    int Wait() const
    {
        int status = 0;
        const bool exited = m_pid > 0 && olixtest::WaitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; });
        if (!exited && m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
};

// Collects what the tool writes on `fd` until it holds `text` (or the deadline passes).
bool ReadUntil(int fd, std::string& output, const std::string& text)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (output.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[512];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0 && !(count < 0 && errno == EAGAIN))
            return false;
        if (count > 0)
            output.append(buffer, static_cast<size_t>(count));
    }
    return true;
}

std::string Bar(unsigned filled, const char* percent)
{
    return "Firmware installation [" + std::string(filled, '#') + std::string(40 - filled, '-') + "] " + percent;
}

// A pipe into which a tool writes as into a log; the tool's end is handed over at its start.
class LogPipe {
public:
    LogPipe() { EXPECT_EQ(::pipe(m_ends), 0); }
    ~LogPipe()
    {
        for (const int end : m_ends)
            if (end >= 0)
                ::close(end);
    }
    LogPipe(const LogPipe&) = delete;
    LogPipe& operator=(const LogPipe&) = delete;

    ToolRun Start(const char* seconds)
    {
        ToolRun run(seconds, m_ends[1]);
        ::close(m_ends[1]);
        m_ends[1] = -1;
        return run;
    }
    int ReadEnd() const { return m_ends[0]; }

private:
    int m_ends[2] = {-1, -1};
};

class ProgressToolTest : public ::testing::Test {
protected:
    ProgressToolTest()
    {
        CFirmwareNotice::Clear();
        EXPECT_TRUE(plat::CreateFolder("\\windows"));
    }
    ~ProgressToolTest() override { CFirmwareNotice::Clear(); }

    olixtest::TempDataRoot root;
    std::string output;
    BootLogSink log = [](const std::string&) {};
};

TEST_F(ProgressToolTest, PrintsALinePerChangeUntilTheNoticeIsRemoved)
{
    LogPipe pipe;
    const ToolRun run = pipe.Start("20");
    CFirmwareNotice::Show();
    ASSERT_TRUE(ReadUntil(pipe.ReadEnd(), output, "  0%\n")) << output;
    struct Step {
        uint32_t stage, percent;
        std::string line;
    };
    const Step steps[] = {
        {0, 15, Bar(2, "  5%")}, {0, 60, Bar(8, " 20%")}, {1, 50, Bar(19, " 49%")}, {2, 60, Bar(34, " 86%")},
    };
    for (const Step& step : steps) {
        CFirmwareNotice::Update(step.stage, step.percent, log);
        ASSERT_TRUE(ReadUntil(pipe.ReadEnd(), output, step.line + "\n")) << output;
    }
    // The last move and the removal at once, as the end of a flash comes: the bar still ends full.
    CFirmwareNotice::Update(3, 0, log);
    CFirmwareNotice::Hide();
    ASSERT_TRUE(ReadUntil(pipe.ReadEnd(), output, "installation finished\n")) << output;
    EXPECT_EQ(run.Wait(), 0);
    std::string expected = Bar(0, "  0%") + "\n";
    for (const Step& step : steps)
        expected += step.line + "\n";
    EXPECT_EQ(output, expected + Bar(40, "100%") + "\ninstallation finished\n");
}

TEST_F(ProgressToolTest, RedrawsInPlaceOnATerminal)
{
    const auto terminal = plat::PseudoTerminal::Open();
    ASSERT_TRUE(terminal);
    const int slave = ::open(terminal->SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    const ToolRun run("20", slave);
    ::close(slave);
    const int screen = terminal->MasterDescriptor();
    CFirmwareNotice::Show();
    ASSERT_TRUE(ReadUntil(screen, output, "  0%")) << output;
    CFirmwareNotice::Update(1, 50, log);
    ASSERT_TRUE(ReadUntil(screen, output, " 49%")) << output;
    CFirmwareNotice::Hide();
    ASSERT_TRUE(ReadUntil(screen, output, "installation finished\n")) << output;
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(output, std::string("\r").append(Bar(0, "  0%")).append("\r").append(Bar(19, " 49%")).append("\ninstallation finished\n"));
}

TEST_F(ProgressToolTest, FailsWhenNoInstallationFinishes)
{
    struct Case {
        const char* seconds;
        bool shown;   // a notice is shown before the stop and never removed
        bool stopped; // SIGTERM, as a script sends once the receiver is initialised
        std::string output;
    };
    const Case cases[] = {
        {"1", false, false, "olix-progress: no installation notice within 1 s\n"},
        {"60", false, true, "olix-progress: no installation notice\n"},
        {"60", true, true, Bar(0, "  0%") + "\nolix-progress: stopped while the installation was in progress\n"},
    };
    for (const Case& c : cases) {
        CFirmwareNotice::Hide();
        LogPipe pipe;
        const ToolRun run = pipe.Start(c.seconds);
        std::string text;
        if (c.shown) {
            CFirmwareNotice::Show();
            ASSERT_TRUE(ReadUntil(pipe.ReadEnd(), text, "  0%\n")) << text;
        }
        if (c.stopped)
            run.Stop();
        ReadUntil(pipe.ReadEnd(), text, "\x04"); // never written: reads to the end of its output
        EXPECT_EQ(text, c.output) << c.seconds;
        EXPECT_EQ(run.Wait(), 1) << c.seconds;
    }
}

} // namespace
