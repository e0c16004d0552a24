/*
 * Keeps a ring of fixed-size message slots right after a QueueState header, in memory placed by
 * kernel::Place, so a named queue's ring is shared between processes. Every handle is a QueueEnd
 * over the same placement, and m_reads decides whether it reads or writes. Write and Read work
 * under the state lock and report Wait when the ring is full or empty. Transfer then waits on the
 * handle, which becomes ready once TryTake sees a message or room. Each finished step calls Notify
 * so the other end wakes.
 */
#include "Platform/MessageQueue.h"

#include "Platform/KernelObject.h"
#include "Platform/Wait.h"

#include <chrono>
#include <cstring>
#include <new>

namespace plat {
namespace {

// Bounds on a queue's shape, checked before creating and again when attaching to an existing named
// state.
constexpr uint32_t kMaxDepth = 65536;
constexpr uint32_t kMaxMessageSize = 1u << 20;
constexpr size_t kMaxQueueBytes = 64u << 20;

struct QueueState {
    kernel::Signal signal;
    uint32_t depth;
    uint32_t messageSize;
    uint32_t head; // slot of the oldest message
    uint32_t count;
    // Then `depth` slots: a u32 length and `messageSize` bytes, padded to 4 bytes.
};

// Example: a 10-byte message size takes 4 + 10 = 14 bytes, rounded up to 16.
size_t SlotSize(uint32_t messageSize)
{
    return (sizeof(uint32_t) + messageSize + 3) / 4 * 4;
}

size_t StateSize(uint32_t depth, uint32_t messageSize)
{
    return sizeof(QueueState) + depth * SlotSize(messageSize);
}

bool ShapeAllowed(uint32_t depth, uint32_t messageSize)
{
    // The byte bound is checked after the others, so its product stays below 65536 times a slot of
    // about 1 MiB.
    return depth > 0 && depth <= kMaxDepth && messageSize > 0 && messageSize <= kMaxMessageSize &&
           depth * SlotSize(messageSize) <= kMaxQueueBytes;
}

// An existing queue's state must hold the slots its own depth and message size take.
bool StateFits(const void* state, size_t bytes)
{
    // The header is checked for room before its depth and message size are read from it.
    if (bytes < sizeof(QueueState))
        return false;
    const auto* s = static_cast<const QueueState*>(state);
    return ShapeAllowed(s->depth, s->messageSize) && bytes == StateSize(s->depth, s->messageSize);
}

enum class Step { Done, Wait, Fail };

class QueueEnd final : public KernelObject {
public:
    QueueEnd(kernel::Placement placement, bool reads) : KernelObject(std::move(placement)), m_reads(reads) {}

    bool Reads() const { return m_reads; }

    // A read end is ready while a message waits, and a write end while a slot is free.
    Take TryTake(uint32_t&) override
    {
        const QueueState& s = State();
        return (m_reads ? s.count > 0 : s.count < s.depth) ? Take::Yes : Take::No;
    }

    Step Write(const void* data, uint32_t size)
    {
        QueueState& s = State();
        {
            const auto lock = LockState();
            // The limit comes from the shared state because a named queue's first creator set it.
            if (size > s.messageSize) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return Step::Fail;
            }
            if (s.count == s.depth)
                return Step::Wait;
            // The free slot follows the newest message: with depth 4, head 3 and count 2 it is
            // slot 1.
            uint8_t* slot = Slot((s.head + s.count) % s.depth);
            std::memcpy(slot, &size, sizeof size);
            std::memcpy(slot + sizeof size, data, size);
            ++s.count;
        }
        // Notify runs after the lock is released.
        Notify();
        return Step::Done;
    }

    Step Read(void* buffer, uint32_t size, uint32_t* bytesRead)
    {
        QueueState& s = State();
        {
            const auto lock = LockState();
            if (s.count == 0)
                return Step::Wait;
            const uint8_t* slot = Slot(s.head);
            uint32_t length = 0;
            std::memcpy(&length, slot, sizeof length);
            // A message too large for the buffer stays queued, with head and count unchanged.
            if (length > size) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return Step::Fail;
            }
            std::memcpy(buffer, slot + sizeof length, length);
            *bytesRead = length;
            s.head = (s.head + 1) % s.depth;
            --s.count;
        }
        Notify();
        return Step::Done;
    }

    MsgQueueInfo Info() const
    {
        // Taken under the lock so the three values come from one moment.
        const auto lock = LockState();
        return MsgQueueInfo{State().depth, State().messageSize, State().count};
    }

    Handle OtherEnd(bool reads) const
    {
        try {
            // The new end copies this end's placement, whose storage keeps the shared state alive
            // while either end is open.
            return std::make_shared<QueueEnd>(Placement(), reads);
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_OUTOFMEMORY);
            return nullptr;
        }
    }

private:
    QueueState& State() const { return StateAs<QueueState>(); }

    uint8_t* Slot(uint32_t index) const
    {
        // Slots start right after the header, each SlotSize bytes long.
        return reinterpret_cast<uint8_t*>(&State() + 1) + index * SlotSize(State().messageSize);
    }

    bool m_reads;
};

// Repeats `step` until it is done or fails, waiting on the end between tries, at most `milliseconds`.
template <class StepFunction>
bool Transfer(const Handle& end, uint32_t milliseconds, StepFunction step)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so repeated waits together stay within `milliseconds`.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const Step outcome = step();
        if (outcome != Step::Wait)
            return outcome == Step::Done;
        uint32_t left = INFINITE;
        if (milliseconds != INFINITE) {
            // Rounding up keeps a remaining 0.4 ms as a 1 ms wait instead of timing out early.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            left = ms > 0 ? static_cast<uint32_t>(ms) : 0;
        }
        // With 0 ms the step is tried once and then fails. Any wait result other than
        // WAIT_OBJECT_0 is reported as ERROR_TIMEOUT.
        if (left == 0 || WaitForSingleObject(end, left) != WAIT_OBJECT_0) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
    }
}

QueueEnd* EndOf(const Handle& handle, bool reads)
{
    auto* end = ObjectAs<QueueEnd>(handle);
    // A handle of the wrong end fails like a handle that is not a queue.
    if (end && end->Reads() != reads) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return end;
}

} // namespace

Handle CreateMsgQueue(std::string_view name, const MsgQueueOptions& options)
{
    // maxMessages 0 gives depth 64.
    const uint32_t depth = options.maxMessages ? options.maxMessages : kUnlimitedQueueDepth;
    if (!ShapeAllowed(depth, options.maxMessageSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Runs only when the state is new; zero-initialising it leaves head and count at 0.
    auto init = [&](void* state) {
        auto* s = new (state) QueueState{};
        s->depth = depth;
        s->messageSize = options.maxMessageSize;
    };
    // StateFits lets an existing named queue of another depth or size be shared on its own shape.
    return CreateObject<QueueEnd>(name, kernel::ObjectType::Queue,
                                  {StateSize(depth, options.maxMessageSize), init, StateFits}, true,
                                  options.readAccess);
}

Handle OpenNamedMsgQueue(std::string_view name, bool readAccess)
{
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // With create false no new state is made, so size 0 and an empty init are never used.
    auto unused = [](void*) {}; // an existing queue keeps its state
    return CreateObject<QueueEnd>(name, kernel::ObjectType::Queue, {0, unused, StateFits}, false, readAccess);
}

bool GetMsgQueueInfo(const Handle& queue, MsgQueueInfo* info)
{
    auto* end = ObjectAs<QueueEnd>(queue);
    // ObjectAs has already set ERROR_INVALID_HANDLE for a bad handle; this sets the error only for
    // a missing `info`.
    if (end && !info)
        SetLastError(ERROR_INVALID_PARAMETER);
    if (!end || !info)
        return false;
    *info = end->Info();
    return true;
}

Handle OpenMsgQueue(const Handle& queue, bool readAccess)
{
    auto* end = ObjectAs<QueueEnd>(queue);
    return end ? end->OtherEnd(readAccess) : nullptr;
}

bool WriteMsgQueue(const Handle& writeEnd, const void* data, uint32_t size, uint32_t milliseconds, uint32_t flags)
{
    QueueEnd* end = EndOf(writeEnd, false);
    if (!end)
        return false;
    if (flags != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    // A zero-length message may pass a null pointer.
    if (!data && size > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return Transfer(writeEnd, milliseconds, [&] { return end->Write(data, size); });
}

bool ReadMsgQueue(const Handle& readEnd, void* buffer, uint32_t size, uint32_t* bytesRead, uint32_t milliseconds,
                  uint32_t* flags)
{
    QueueEnd* end = EndOf(readEnd, true);
    if (!end)
        return false;
    if (!bytesRead || (!buffer && size > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // `flags` is cleared before the read, so it is 0 even when the read fails.
    if (flags)
        *flags = 0;
    return Transfer(readEnd, milliseconds, [&] { return end->Read(buffer, size, bytesRead); });
}

} // namespace plat
