#pragma once
// The named mutex and manual-reset event of one client slot, and a scope that holds the mutex. The
// server keeps a pair for every slot; a client keeps the pair of the slot it claimed.
#include "Platform/Handle.h"

#include <cstdint>

namespace senslink {

inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

struct SlotObjects {
    plat::Handle mutex;
    plat::Handle event;

    // Creates or opens both; false (and nothing kept) when either fails.
    bool Open(int32_t slot);
    void Close();
    // Closes the event and makes it again: false when nobody else had it open any more, so the client
    // that did is gone.
    bool ReopenEvent(int32_t slot);
};

// Holds a slot mutex, waiting at most `timeoutMs` for it; an owner that died while holding it leaves
// it to us.
class SlotLock {
public:
    explicit SlotLock(const plat::Handle& mutex, uint32_t timeoutMs = kWaitForever);
    ~SlotLock();
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

    bool Held() const { return m_held; }
    bool Release();

private:
    const plat::Handle& m_mutex;
    bool m_held = false;
};

} // namespace senslink
