#pragma once
// Critical sections: a lock within one process that its owner thread may enter again (each Enter
// needs its Leave). It is also a standard lockable, so std::lock_guard and std::scoped_lock take it.
#include <mutex>

namespace plat {

class CriticalSection : public std::recursive_mutex {
public:
    void Enter() { lock(); }
    bool TryEnter() { return try_lock(); }
    void Leave() { unlock(); }
};

} // namespace plat
