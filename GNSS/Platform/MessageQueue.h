#pragma once
// Point-to-point message queues of fixed depth and message size, with a read end and a write end.
// A named queue is shared by every process of the data root; its first creator sets depth and size.
// The queue lives while any end is open, whether or not the other end is (a writer needs no reader).
// A read end can be waited for while it holds a message, a write end while it has room.
#include "Platform/Handle.h"

#include <cstdint>
#include <string_view>

namespace plat {

// Depth of a queue created with maxMessages 0 ("no limit").
constexpr uint32_t kUnlimitedQueueDepth = 64;

// Option flags (MSGQUEUE_ALLOW_BROKEN is how every queue behaves).
constexpr uint32_t MSGQUEUE_NOPRECOMMIT = 1;
constexpr uint32_t MSGQUEUE_ALLOW_BROKEN = 2;

struct MsgQueueOptions {
    uint32_t flags = MSGQUEUE_ALLOW_BROKEN;
    uint32_t maxMessages = 0;    // depth; 0 gives kUnlimitedQueueDepth
    uint32_t maxMessageSize = 0; // bytes of the largest message, at least 1
    bool readAccess = false;     // which end the handle is
};

// One end of the queue `name` (an unnamed queue when empty). For an existing named queue its own
// depth and size hold and the last error is ERROR_ALREADY_EXISTS. Null with ERROR_INVALID_PARAMETER
// for a message size of 0 or a queue too large.
Handle CreateMsgQueue(std::string_view name, const MsgQueueOptions& options);
// Another end (reading or writing) of the queue that `queue` is an end of; how an unnamed queue gets
// its second end.
Handle OpenMsgQueue(const Handle& queue, bool readAccess);

// The read or write end of the existing named queue `name`; null with ERROR_FILE_NOT_FOUND when there
// is none.
Handle OpenNamedMsgQueue(std::string_view name, bool readAccess);

struct MsgQueueInfo {
    uint32_t maxMessages;
    uint32_t maxMessageSize;
    uint32_t currentMessages;
};
bool GetMsgQueueInfo(const Handle& queue, MsgQueueInfo* info);

// Adds one message of `size` bytes, waiting up to `milliseconds` for room; with 0 it never blocks.
// False with ERROR_TIMEOUT when the queue stayed full, ERROR_INSUFFICIENT_BUFFER when `size` is above
// the queue's message size, ERROR_NOT_SUPPORTED for non-zero `flags` (alert messages).
bool WriteMsgQueue(const Handle& writeEnd, const void* data, uint32_t size, uint32_t milliseconds, uint32_t flags);
// Takes the oldest message, waiting up to `milliseconds` for one; `bytesRead` receives its length and
// `flags`, when given, 0. False with ERROR_TIMEOUT when the queue stayed empty, and with
// ERROR_INSUFFICIENT_BUFFER (the message stays) when it does not fit `size`.
bool ReadMsgQueue(const Handle& readEnd, void* buffer, uint32_t size, uint32_t* bytesRead, uint32_t milliseconds,
                  uint32_t* flags);

} // namespace plat
