#pragma once
// Waiting for host descriptors (pseudo-terminals, serial lines) to become readable or writable, with
// a wake-up that another thread can give at any time. For drivers inside the platform and the
// virtual devices.
#include <cstdint>
#include <span>

namespace plat {

struct IoWaitEntry {
    int descriptor = -1;
    bool wantRead = false;
    bool wantWrite = false;
    // Results of the last Wait.
    bool readable = false;
    bool writable = false;
    bool failed = false; // hung up or in error
};

class IoWaiter {
public:
    IoWaiter();
    ~IoWaiter();
    IoWaiter(const IoWaiter&) = delete;
    IoWaiter& operator=(const IoWaiter&) = delete;

    // Ends the current (or the next) Wait early.
    void Wake();
    // Waits up to `timeoutMs` (-1: no limit) for the entries; false when it ended by a wake-up or
    // the time-out without any entry being ready.
    bool Wait(std::span<IoWaitEntry> entries, int timeoutMs);

private:
    int m_wakeFd;
};

} // namespace plat
