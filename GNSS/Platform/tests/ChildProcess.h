#pragma once
// A child process for the cross-process tests: started with arguments, its standard output read
// line by line, its end awaited with a generous deadline.
#include <string>
#include <sys/types.h>
#include <vector>

namespace olixtest {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments);
    ~ChildProcess(); // kills a child that still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // The next line of output without its newline; empty when the child closed it first.
    std::string ReadLine();
    // The exit code (-1 when killed by a signal or not ended within `seconds`).
    int Wait(int seconds = 60);
    // Whether the child has ended (never blocks).
    bool Ended();
    void Kill();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    int m_status = -1;
    bool m_reaped = false;
};

// Runs a child to its end and returns its exit code and output.
int RunChild(const std::vector<std::string>& arguments, std::string* output = nullptr);

} // namespace olixtest
