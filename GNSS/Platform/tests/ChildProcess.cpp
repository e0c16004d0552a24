/*
 * Spawns a test child with its standard output on a pipe, reads that output a line at a time, and
 * reaps the child by polling waitpid. m_reaped records the one successful waitpid, because a
 * reaped process cannot be queried again. The destructor kills and reaps a child that is still
 * running.
 */
#include "ChildProcess.h"

#include <chrono>
#include <fcntl.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace olixtest {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 gives the child a stdout without O_CLOEXEC, while both original pipe ends close at
    // exec.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    // The parent then closes its write end, so ReadLine sees end of file once the child closes
    // stdout, and at once if the spawn failed.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    m_output = pipeEnds[0];
}

ChildProcess::~ChildProcess()
{
    if (Started() && !Ended()) {
        Kill();
        Wait();
    }
    if (m_output >= 0)
        ::close(m_output);
}

std::string ChildProcess::ReadLine()
{
    std::string line;
    char c;
    // Reads one byte per call, so nothing past the newline is taken from the pipe.
    while (::read(m_output, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

bool ChildProcess::Ended()
{
    if (!m_reaped && Started() && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_reaped = true;
    return m_reaped;
}

int ChildProcess::Wait(int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!Ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // A child ended by a signal fails WIFEXITED and gives -1, the same as one not ended in time.
    if (!m_reaped || !WIFEXITED(m_status))
        return -1;
    return WEXITSTATUS(m_status);
}

void ChildProcess::Kill()
{
    if (Started() && !m_reaped)
        ::kill(m_pid, SIGKILL);
}

int RunChild(const std::vector<std::string>& arguments, std::string* output)
{
    ChildProcess child(arguments);
    std::string all;
    // Reading stops at the first empty line, whether that comes from end of file or from a blank
    // line the child wrote.
    for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine())
        all += line + "\n";
    if (output)
        *output = all;
    return child.Wait();
}

} // namespace olixtest
