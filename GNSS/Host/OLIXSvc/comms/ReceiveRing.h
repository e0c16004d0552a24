#pragma once
// The fixed receive ring of a serial port: one writer (the port's read thread) and one reader. The
// data-available event is set and reset under the ring's lock, so while the port is open it is set
// exactly while bytes wait and a reader woken by it never finds the ring empty. While the port is
// closed the event stays set, so no reader can go to sleep on a closed port, whatever the order.
// The writer may wait for room, so that bytes the reader is not ready for wait in the line.
#include "Platform/Event.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CReceiveRing {
public:
    static constexpr uint32_t kSize = 5120;

    explicit CReceiveRing(plat::Handle dataEvent);

    // Stores what fits, oldest bytes kept; the rest is dropped. Returns the number stored.
    uint32_t Store(const uint8_t* data, uint32_t count);
    // Takes up to `count` bytes in arrival order; returns the number taken.
    uint32_t Take(uint8_t* buffer, uint32_t count);
    uint32_t Count();
    // The room for Store, waiting up to `timeoutMs` while there is none; a closed ring always has
    // room (what it is given is dropped at the next Open).
    uint32_t WaitForRoom(uint32_t timeoutMs);
    void Clear();
    // Empties the ring; the event follows the bytes from now on.
    void Open();
    // Empties the ring and sets the event until the next Open.
    void Close();

private:
    void EmptyLocked();

    std::mutex m_lock;
    std::condition_variable m_room; // bytes were taken, or the ring emptied
    plat::Handle m_dataEvent;
    uint8_t m_bytes[kSize];
    uint32_t m_readIndex = 0;
    uint32_t m_writeIndex = 0;
    uint32_t m_count = 0;
    bool m_closed = true;
};
