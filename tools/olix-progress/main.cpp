// olix-progress: shows the firmware installation of the data root as a terminal progress bar.
#include "NoticeWatch.h"

#include "Platform/ProgramOptions.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr const char* kUsage =
    "Usage: olix-progress [--root DIR] [SECONDS]\n"
    "Follows the firmware-installation notice of the data root (DIR, else OLIX_ROOT) and draws its\n"
    "progress as a bar: redrawn in place on a terminal, one line per change otherwise. Ends with\n"
    "status 0 once the notice has been shown and removed (the installation finished). Ends with\n"
    "status 1 when no notice appeared within SECONDS (default 30), or when stopped (SIGTERM, SIGINT)\n"
    "before an installation finished; a stop takes one last look at the notice first.\n"
    "Exit status 2 for a usage error.\n"
    "  --root DIR  the data root (else OLIX_ROOT)\n"
    "  --help      this text\n";

// How long the loop sleeps between looks at the notice.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// The only state the handler touches, read once per loop round.
volatile std::sig_atomic_t g_stopRequested = 0;

void RequestStop(int)
{
    g_stopRequested = 1;
}

// A stop that came before the handler (blocked by whoever started us) is delivered once it is there.
void CatchStop()
{
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGTERM, SIGINT}) {
        sigaction(signal, &action, nullptr);
        sigaddset(&stops, signal);
    }
    // Must follow both sigaction calls: unblocking first would let a pending SIGTERM take its
    // default action and end the tool without the last look.
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

bool ParseSeconds(const char* text, unsigned& seconds)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // The first character must be a digit because strtoul would also accept an empty text, leading
    // blanks or a sign ("-1" wraps); "30s" fails at *end and values above 86400 are refused.
    if (*text < '0' || *text > '9' || *end != '\0' || value > 86400)
        return false;
    seconds = static_cast<unsigned>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int exitCode = plat::TakeProgramOptions(argc, argv, "olix-progress", kUsage, 2); exitCode >= 0)
        return exitCode;
    unsigned seconds = 30;
    // After the shared options are taken out, at most one argument, the seconds, may remain.
    if (argc > 2 || (argc == 2 && !ParseSeconds(argv[1], seconds))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    CatchStop();
    // In-place redrawing is chosen only when stdout is a terminal; a log or pipe gets one line per
    // change.
    CNoticeWatch watch(stdout, ::isatty(STDOUT_FILENO) == 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // Taken before the look, so that a stop always gets a look at the notice after it came.
        const bool stopping = g_stopRequested != 0;
        if (watch.Poll())
            return 0;
        // The deadline only applies until a notice has been seen; after that the tool waits for
        // its removal or a stop, however long it takes.
        const bool timedOut = !watch.Seen() && std::chrono::steady_clock::now() >= deadline;
        if (stopping || timedOut) {
            watch.EndLine();
            // Status 1 in every case; the message tells apart a stop during an installation, a
            // timeout, and a stop before any notice.
            if (watch.Seen())
                std::fputs("olix-progress: stopped while the installation was in progress\n", stderr);
            else if (timedOut)
                std::fprintf(stderr, "olix-progress: no installation notice within %u s\n", seconds);
            else
                std::fputs("olix-progress: no installation notice\n", stderr);
            return 1;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}
