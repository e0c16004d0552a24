#pragma once
// The count of pending state-changing messages, shared with other processes by name: the event data
// of the event "<name>/evt" (never signalled), changed only under the mutex "<name>/mut". Outside
// posters raise it and then post; the state-machine thread lowers it.
#include "Platform/Handle.h"

#include <cstdint>

class CTransitionSyncVariable {
public:
    // A counter whose event did not exist yet starts at 0; an existing one keeps its count.
    explicit CTransitionSyncVariable(const char* name);
    ~CTransitionSyncVariable();
    CTransitionSyncVariable(const CTransitionSyncVariable&) = delete;
    CTransitionSyncVariable& operator=(const CTransitionSyncVariable&) = delete;

    // Lowers the count by one, never below 0.
    void Decrement();
    uint32_t Count() const;

private:
    char m_MutexName[260] = {};
    char m_EventName[260] = {};
    plat::Handle m_hEvent;
    plat::Handle m_hMutex;
};
