#pragma once
// The queue of blocks that a serial port's write thread sends, oldest first. Every block is a copy
// of the caller's bytes, taken from a fixed budget of ten pages, so that a burst of output can never
// exhaust the process heap: when the budget is spent, further blocks are refused. Shared copies
// never take the last two pages: they stay for the port's addressed output. Answers to the port's
// own requests may go sixteen pages past the budget: the port takes a request only while the
// budget is not spent, so the answers of the requests it has taken are never refused for the room
// other output holds.
#include "Host/OLIXSvc/comms/OutputClass.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

class CWriteList {
public:
    static constexpr uint32_t kPageSize = 4096;
    static constexpr uint32_t kBudget = 10 * kPageSize;
    static constexpr uint32_t kAddressedReserve = 2 * kPageSize;
    static constexpr uint32_t kAnswerOverflow = 16 * kPageSize;
    static constexpr uint32_t kBlockOverhead = 32; // the block record's own share of the budget

    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        uint32_t count = 0;
    };

    // Copies the bytes into a block at the tail; false (nothing queued) when the budget cannot take
    // it, for a shared copy the budget less the reserve.
    bool Append(const uint8_t* data, uint32_t count, OutputClass output = OutputClass::Addressed);
    // Whether the budget is not yet spent, so that the answers of one more request fit.
    bool TakesRequests();
    // The oldest block for the writer to send, or null. It stays queued, its bytes valid, until
    // PopFront or LineRefused, also through a Clear meanwhile.
    const Block* Front();
    // The block from Front went out whole.
    void PopFront();
    // The line did not take the block from Front: it is dropped with everything queued behind it,
    // unless a Clear came during the write, since what followed that is new output for the line.
    void LineRefused();
    // Drops every block but one being sent.
    void Clear();

private:
    void PopFrontLocked();

    std::mutex m_lock;
    std::list<Block> m_blocks;
    uint32_t m_used = 0;
    bool m_sending = false;       // the front block is being written
    bool m_clearedSending = false; // a Clear came while it was
};
