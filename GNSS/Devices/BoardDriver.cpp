#include "Devices/BoardDriver.h"

#include "Platform/Clock.h"
#include "Platform/DataRoot.h"
#include "Platform/DebugOutput.h"
#include "Platform/Event.h"
#include "Platform/Intervals.h"
#include "Platform/IoWaiter.h"
#include "Platform/OpenWatch.h"
#include "Platform/PseudoTerminal.h"
#include "Platform/Thread.h"

#include <algorithm>
#include <cstring>

namespace devices {
namespace {

constexpr uint32_t kPurgeTx = 0x01 | 0x04; // abort or clear of the transmit side
constexpr uint32_t kPurgeRx = 0x02 | 0x08;
constexpr uint32_t kNone = 0;

// The driver's control codes per channel; kNone where a channel has no such control. A kept write
// waits for its client however long that takes; `leaves` counts the clients that left the channel.
struct ChannelCodes {
    const char* name;
    uint32_t count, read, write, freeSpace, purge, writeKept, leaves;
};
constexpr ChannelCodes kCodes[BoardDriver::kChannels] = {
    {"COM2", kNone, kNone, 0xF00C3424, 0xF00C3434, 0xF00C342C, kNone, kNone},
    {"COM3", 0xF00C3410, 0xF00C3408, 0xF00C3404, 0xF00C343C, 0xF00C341C, 0xF00C3440, 0xF00C3444},
    {"COM4", 0xF00C3414, 0xF00C340C, kNone, kNone, 0xF00C3420, kNone, kNone},
    {"GNP2", kNone, kNone, 0xF00C3428, 0xF00C3438, 0xF00C3430, kNone, kNone},
};

constexpr int kFeedLookMs = 5;

std::mutex g_instanceLock;
std::weak_ptr<BoardDriver> g_instance;

bool GiveWord(uint32_t value, void* out, uint32_t outSize, uint32_t* returned)
{
    if (!out || outSize < sizeof value)
        return false;
    std::memcpy(out, &value, sizeof value);
    *returned = sizeof value;
    return true;
}

// What an opener of "VQM1:" holds; several opens share one driver.
class BoardHandle : public plat::Device {
public:
    explicit BoardHandle(std::shared_ptr<BoardDriver> driver) : m_driver(std::move(driver)) {}
    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override
    {
        return m_driver->IoControl(code, in, inSize, out, outSize, returned);
    }
    int32_t Read(void*, uint32_t) override { return -1; } // the board is reached by controls only
    int32_t Write(const void*, uint32_t) override { return -1; }

private:
    std::shared_ptr<BoardDriver> m_driver;
};

uint64_t MaxOutputAgeNs()
{
    return uint64_t{plat::IntervalMs("BoardOutputMaxAge", 1000)} * 1'000'000;
}

// How often the pump looks at output that waits: an eighth of the longest wait.
uint64_t TickNs(uint64_t maxAgeNs)
{
    return maxAgeNs / 8;
}

} // namespace

// Output for the client waits in two places: the driver's transmit buffer, and the terminal, which
// the driver fills a window at a time, and again only once the client has emptied it, so that the
// terminal's own count of unread bytes is exact. Every write the driver accepts is taken whole and marked with its time. Output that has waited
// longer than "BoardOutputMaxAge" for a reader is dropped a whole write at a time, so a client that
// reads slowly still gets whole sentences and frames, and one that opens a channel late, or reads
// after a pause, gets the current output first and never a backlog. The window follows the client's
// pace: it holds about "BoardOutputMaxAge" of what the client took lately, so what a client reads
// has waited at most about twice that, once in the driver and once on the terminal.
struct BoardDriver::Channel {
    static constexpr uint32_t kTerminalWindow = 2048; // the largest window
    // The window of a client that reads slowly or not at all: room for the longest NMEA sentence
    // (82 bytes) whole. A larger write still reaches the client whole, in parts, and is never
    // dropped once begun.
    static constexpr uint32_t kTerminalFloor = 128;
    // The kernel moves a write to the slave a moment after it; the count waits that long after one.
    static constexpr uint64_t kSettleNs = 2'000'000;

    struct Mark {
        uint64_t start, end; // the stream offsets of the write's first byte and after its last
        uint64_t atNs;
        bool kept; // waits for the client however long, never dropped for its age
    };

    Channel(const ChannelCodes& channelCodes, std::unique_ptr<plat::PseudoTerminal> pair)
        : codes(channelCodes), terminal(std::move(pair))
    {
    }

    const ChannelCodes& codes;
    std::unique_ptr<plat::PseudoTerminal> terminal;
    // Who holds the terminal open besides the driver (the driver's watch, the terminal's number in
    // it); without it every client is taken to stay.
    plat::OpenWatch* watch = nullptr;
    int watched = -1;
    uint32_t holders = 0;
    uint64_t leaves = 0; // how often the last client left
    // What the age rule took from a client that held the terminal, not yet reported.
    uint32_t droppedWrites = 0;
    uint64_t droppedBytes = 0;
    uint64_t reportedNs = 0;
    plat::Handle receiveEvent;
    std::mutex lock;
    std::deque<uint8_t> received;  // from the client, for the service
    std::deque<uint8_t> output;    // from the service, for the client: the stream's [taken, accepted)
    uint32_t transmitRoom = kTransmitCapacity;
    std::deque<Mark> marks;        // of the accepted writes not yet taken
    uint64_t accepted = 0;         // stream offsets: taken from the service,
    uint64_t written = 0;          // given to the terminal,
    uint64_t taken = 0;            // and read by a client or dropped
    uint64_t lastWriteNs = 0;
    uint64_t lastReadNs = 0;       // when the client last took output
    uint64_t emptiedAt = 0;        // the stream offset at which the terminal was last emptied
    // The client's pace: what it took in the last whole span (of "BoardOutputMaxAge") and since.
    uint64_t spanStartNs = 0;
    uint64_t takenAtSpanStart = 0;
    uint64_t lastSpanBytes = 0;
    uint32_t window = kTerminalFloor;

    bool HostBound() const { return codes.read != kNone; }
    uint64_t Unfed() const { return accepted - written; }
    uint32_t FreeSpace() const { return transmitRoom > Unfed() ? transmitRoom - static_cast<uint32_t>(Unfed()) : 0; }
    bool Pending() const { return taken < accepted; }

    bool Attended() const { return !watch || holders > 0; }

    // Takes the write whole, or not at all when it does not fit. A kept write with no client to
    // read it answers one that has left: it is taken and forgotten.
    bool Accept(const uint8_t* bytes, uint32_t count, uint64_t nowNs, bool kept)
    {
        FollowHolders(nowNs);
        if (count > FreeSpace())
            return false;
        if (count == 0 || (kept && !Attended()))
            return true;
        output.insert(output.end(), bytes, bytes + count);
        marks.push_back({accepted, accepted + count, nowNs, kept});
        accepted += count;
        Feed(nowNs);
        return true;
    }

    // Learns what the client has read, drops what waited too long and gives the terminal what fits.
    void Service(uint64_t nowNs, uint64_t maxAgeNs, uint64_t tickNs)
    {
        FollowHolders(nowNs);
        // Whether the count shows where the client is. On a loaded machine bytes may still be on
        // their way to the slave after the settling time, uncounted, so that an earlier count took
        // them for read: a count of more unread bytes than that one left shows it, and the
        // terminal is then not emptied, which would lose them.
        bool counted = false;
        if (nowNs - lastWriteNs >= kSettleNs) {
            const uint64_t unread = terminal->UnreadBySlave();
            counted = unread <= written - taken;
            if (!counted && unread == written - emptiedAt && nowNs - lastReadNs >= maxAgeNs)
                Empty(); // nobody has read since it was last emptied: nothing begun is lost
            const uint64_t read = counted ? written - unread : taken;
            if (read != taken)
                Took(read, nowNs);
        }
        FollowPace(nowNs, maxAgeNs);
        DropOlderThan(nowNs, maxAgeNs, tickNs, counted);
        Feed(nowNs);
    }

    // Learns that the client has read the stream up to `read`.
    void Took(uint64_t read, uint64_t nowNs)
    {
        output.erase(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(read - taken));
        taken = read;
        lastReadNs = nowNs;
        while (!marks.empty() && marks.front().end <= taken)
            marks.pop_front();
    }

    // Sets the window to what the client took in a span of `spanNs`: the last whole span, or the
    // current one once it took more (a client that speeds up gets room at once).
    void FollowPace(uint64_t nowNs, uint64_t spanNs)
    {
        const uint64_t elapsed = nowNs - spanStartNs;
        if (elapsed >= spanNs) {
            lastSpanBytes = static_cast<uint64_t>(static_cast<double>(taken - takenAtSpanStart) * static_cast<double>(spanNs) /
                                                  static_cast<double>(elapsed));
            spanStartNs = nowNs;
            takenAtSpanStart = taken;
        }
        const uint64_t pace = std::max(lastSpanBytes, taken - takenAtSpanStart);
        window = static_cast<uint32_t>(std::clamp<uint64_t>(pace, kTerminalFloor, kTerminalWindow));
    }

    void Feed(uint64_t nowNs)
    {
        // Only a terminal that its client has emptied is given more, a window at a time: while bytes
        // are on their way to the slave its count leaves them out, and would have them read.
        uint8_t chunk[kTerminalWindow];
        if (Unfed() == 0 || !terminal->SlaveDrained())
            return;
        if (written != taken)
            Took(written, nowNs); // emptied: read to the end, even before the count has seen it
        const size_t n = std::min<uint64_t>(window, Unfed());
        std::copy(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(n), chunk);
        const int32_t sent = terminal->Write(chunk, static_cast<uint32_t>(n));
        if (sent <= 0)
            return;
        written += static_cast<uint64_t>(sent);
        lastWriteNs = nowNs;
    }

    // Whether the write will have waited longer than `maxAgeNs` at the next look, a tick later; a
    // kept write never grows old.
    static bool Stale(const Mark& mark, uint64_t nowNs, uint64_t maxAgeNs, uint64_t tickNs)
    {
        return !mark.kept && nowNs - mark.atNs + tickNs > maxAgeNs;
    }

    // Drops the stale writes that the terminal has not been given, whole. The terminal can only be
    // emptied whole: that is done when it holds a stale write that its client has not begun, the
    // client has read nothing for `maxAgeNs` (it is gone or paused) and the count just `counted`
    // where it is. Nothing else is lost by it: the output is given again from where the client
    // stopped, the rest of a begun write first.
    void DropOlderThan(uint64_t nowNs, uint64_t maxAgeNs, uint64_t tickNs, bool counted)
    {
        if (counted && written > taken && nowNs - lastReadNs >= maxAgeNs && HoldsStaleWrite(nowNs, maxAgeNs, tickNs)) {
            Empty();
        }
        // The writes begun on the terminal stay.
        const uint32_t before = static_cast<uint32_t>(marks.size());
        const uint64_t dropped =
            RemoveWrites([&](const Mark& mark) { return mark.start >= written && Stale(mark, nowNs, maxAgeNs, tickNs); });
        if (dropped > 0 && Attended()) {
            droppedWrites += before - static_cast<uint32_t>(marks.size());
            droppedBytes += dropped;
        }
    }

    // Removes the writes that `drop` picks, whole (the unread rest of one begun), none of them on the
    // terminal; returns the bytes removed.
    template <typename Pick>
    uint64_t RemoveWrites(Pick drop)
    {
        if (std::none_of(marks.begin(), marks.end(), drop))
            return 0;
        std::deque<uint8_t> rest;
        std::deque<Mark> restMarks;
        uint64_t removed = 0;
        for (const Mark& mark : marks) {
            const uint64_t from = std::max(mark.start, taken);
            if (drop(mark)) {
                removed += mark.end - from;
                continue;
            }
            const auto at = output.begin() + static_cast<std::ptrdiff_t>(from - taken);
            rest.insert(rest.end(), at, at + static_cast<std::ptrdiff_t>(mark.end - from));
            restMarks.push_back({mark.start - removed, mark.end - removed, mark.atNs, mark.kept});
        }
        output = std::move(rest);
        marks = std::move(restMarks);
        accepted -= removed;
        return removed;
    }

    // Takes the news of who holds the terminal. A client that left takes with it what it had not
    // read: the terminal's bytes, the rest of a write it began and what was kept for it. The next
    // client begins with output meant for every client, at most as old as the age rule lets it be.
    void FollowHolders(uint64_t nowNs)
    {
        if (!watch)
            return;
        const plat::OpenWatch::Holding holding = watch->Holders(watched);
        holders = holding.holders;
        if (holding.emptied == leaves)
            return;
        leaves = holding.emptied;
        if (written != taken)
            Took(written, nowNs);
        Empty();
        (void)RemoveWrites([&](const Mark& mark) { return mark.kept || mark.start < taken; });
    }

    void Empty()
    {
        terminal->DropUnreadBySlave();
        written = taken;
        emptiedAt = taken;
    }

    // Whether the first write on the terminal that the client has not begun is stale.
    bool HoldsStaleWrite(uint64_t nowNs, uint64_t maxAgeNs, uint64_t tickNs) const
    {
        for (const Mark& mark : marks)
            if (mark.start >= taken)
                return mark.start < written && Stale(mark, nowNs, maxAgeNs, tickNs);
        return false;
    }

    // Forgets the output that has not reached the terminal yet.
    void ClearTransmit()
    {
        output.erase(output.begin() + static_cast<std::ptrdiff_t>(written - taken), output.end());
        accepted = written;
        while (!marks.empty() && marks.back().end > written) {
            if (marks.back().start < written) {
                marks.back().end = written;
                break;
            }
            marks.pop_back();
        }
    }
};

void BoardDriver::Register()
{
    plat::RegisterVirtualDevice("VQM1:", [](const std::string&) -> std::unique_ptr<plat::Device> {
        std::shared_ptr<BoardDriver> driver = Instance();
        return driver ? std::make_unique<BoardHandle>(driver) : nullptr;
    });
}

std::shared_ptr<BoardDriver> BoardDriver::Instance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    std::shared_ptr<BoardDriver> driver = g_instance.lock();
    if (!driver) {
        driver.reset(new BoardDriver);
        if (!driver->Start())
            return nullptr;
        g_instance = driver;
    }
    return driver;
}

BoardDriver::BoardDriver() : m_waiter(std::make_unique<plat::IoWaiter>()), m_holders(plat::OpenWatch::Create()) {}

BoardDriver::~BoardDriver()
{
    m_stop = true;
    m_waiter->Wake();
    if (m_pump.joinable())
        m_pump.join();
}

const char* BoardDriver::ChannelName(int channel)
{
    return channel >= 1 && channel <= kChannels ? kCodes[channel - 1].name : "";
}

std::filesystem::path BoardDriver::ClientPath(int channel)
{
    return plat::DataRoot() / "vqm" / ChannelName(channel);
}

bool BoardDriver::Start()
{
    for (int i = 0; i < kChannels; ++i) {
        auto channel = std::make_unique<Channel>(kCodes[i], plat::PseudoTerminal::Open());
        if (!channel->terminal || !channel->terminal->LinkSlave(ClientPath(i + 1)))
            return false;
        if (m_holders && (channel->watched = m_holders->Watch(channel->terminal->SlavePath(),
                                                              channel->terminal->SlaveDescriptor())) >= 0)
            channel->watch = m_holders.get();
        if (channel->HostBound()) {
            channel->receiveEvent = plat::CreateEvent(false, false, std::string("VQM:WRITE:") + kCodes[i].name);
            if (!channel->receiveEvent)
                return false;
        }
        m_channels[i] = std::move(channel);
    }
    m_pump = std::thread(&BoardDriver::Pump, this);
    return true;
}

void BoardDriver::Pump()
{
    plat::SetCurrentThreadName("BoardPump");
    // The channels' terminals, then the watch of their holders.
    std::array<plat::IoWaitEntry, kChannels + 1> entries;
    entries[kChannels].descriptor = m_holders ? m_holders->Descriptor() : -1;
    entries[kChannels].wantRead = m_holders != nullptr;
    while (!m_stop) {
        const uint64_t maxAgeNs = MaxOutputAgeNs();
        // While output waits, look again often enough to drop it in time, and soon while more waits
        // for the terminal (its client's reads wake nobody); a drop not yet reported is reported
        // once the age limit has passed since the last report.
        int timeoutMs = -1;
        for (int i = 0; i < kChannels; ++i) {
            Channel& channel = *m_channels[i];
            std::lock_guard<std::mutex> guard(channel.lock);
            entries[i].descriptor = channel.terminal->MasterDescriptor();
            // A full receive buffer leaves the client's bytes on the terminal: its writes wait.
            entries[i].wantRead = !channel.HostBound() || channel.received.size() < kReceiveCapacity;
            if (channel.Unfed() > 0)
                timeoutMs = kFeedLookMs;
            else if ((channel.Pending() || channel.droppedWrites > 0) && timeoutMs < 0)
                timeoutMs = static_cast<int>(std::max<uint64_t>(1, TickNs(maxAgeNs) / 1'000'000));
        }
        if (m_holders && m_holders->Settling())
            timeoutMs = kFeedLookMs; // a client that just opened a terminal is about to be seen
        m_waiter->Wait(entries, timeoutMs);
        for (int i = 0; i < kChannels; ++i)
            PumpChannel(*m_channels[i], entries[i].readable, maxAgeNs);
    }
}

void BoardDriver::PumpChannel(Channel& channel, bool readable, uint64_t maxAgeNs)
{
    uint8_t chunk[4096];
    if (readable) {
        bool arrived = false;
        for (;;) {
            size_t room = sizeof chunk;
            if (channel.HostBound()) {
                std::lock_guard<std::mutex> guard(channel.lock);
                room = std::min(room, kReceiveCapacity - std::min<size_t>(kReceiveCapacity, channel.received.size()));
            }
            const int32_t got = room > 0 ? channel.terminal->Read(chunk, static_cast<uint32_t>(room)) : 0;
            if (got <= 0)
                break;
            if (!channel.HostBound())
                continue; // the client writes on a channel that only carries output: nobody takes it
            std::lock_guard<std::mutex> guard(channel.lock);
            channel.received.insert(channel.received.end(), chunk, chunk + got);
            arrived = true;
        }
        if (arrived)
            (void)plat::SetEvent(channel.receiveEvent);
    }
    std::lock_guard<std::mutex> guard(channel.lock);
    const uint64_t nowNs = plat::SteadyNanoseconds();
    channel.Service(nowNs, maxAgeNs, TickNs(maxAgeNs));
    if (channel.droppedWrites > 0 && nowNs - channel.reportedNs >= maxAgeNs) {
        plat::OutputDebugFormat("VQM1: %s dropped %u writes (%llu bytes) its client did not read within %llu ms\r\n",
                                channel.codes.name, channel.droppedWrites,
                                static_cast<unsigned long long>(channel.droppedBytes),
                                static_cast<unsigned long long>(maxAgeNs / 1'000'000));
        channel.droppedWrites = 0;
        channel.droppedBytes = 0;
        channel.reportedNs = nowNs;
    }
}

uint32_t BoardDriver::PendingOutput(int channel)
{
    Channel& c = *m_channels[channel - 1];
    std::lock_guard<std::mutex> guard(c.lock);
    const uint64_t maxAgeNs = MaxOutputAgeNs();
    c.Service(plat::SteadyNanoseconds(), maxAgeNs, TickNs(maxAgeNs));
    return static_cast<uint32_t>(c.accepted - c.taken);
}

void BoardDriver::SetTransmitRoom(int channel, uint32_t bytes)
{
    Channel& c = *m_channels[channel - 1];
    std::lock_guard<std::mutex> guard(c.lock);
    c.transmitRoom = std::min(bytes, kTransmitCapacity);
}

std::vector<BoardDriver::ControlCall> BoardDriver::Calls()
{
    std::lock_guard<std::mutex> guard(m_callLock);
    return m_calls;
}

void BoardDriver::RefuseControls(std::vector<uint32_t> codes)
{
    std::lock_guard<std::mutex> guard(m_callLock);
    m_refused = std::move(codes);
}

void BoardDriver::RecordCalls()
{
    std::lock_guard<std::mutex> guard(m_callLock);
    m_recording = true;
    m_calls.clear();
}

bool BoardDriver::IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                            uint32_t* returned)
{
    {
        std::lock_guard<std::mutex> guard(m_callLock);
        if (m_recording)
            m_calls.push_back({code, inSize, outSize});
        if (std::find(m_refused.begin(), m_refused.end(), code) != m_refused.end())
            return false;
    }
    uint32_t ignored = 0;
    returned = returned ? returned : &ignored;
    *returned = 0;
    for (auto& owned : m_channels) {
        Channel& c = *owned;
        const ChannelCodes& k = c.codes;
        std::unique_lock<std::mutex> guard(c.lock);
        if (code == k.count && code != kNone)
            return GiveWord(static_cast<uint32_t>(c.received.size()), out, outSize, returned);
        if (code == k.read && code != kNone) {
            if (!out)
                return false;
            uint32_t n = std::min<uint32_t>(outSize, static_cast<uint32_t>(c.received.size()));
            if (m_shortReads && n > 0)
                --n;
            std::copy_n(c.received.begin(), n, static_cast<uint8_t*>(out));
            const bool wasFull = c.received.size() >= kReceiveCapacity;
            c.received.erase(c.received.begin(), c.received.begin() + n);
            *returned = n;
            guard.unlock();
            if (wasFull && n > 0)
                m_waiter->Wake(); // the pump takes the client's further bytes from its terminal
            return true;
        }
        if (code == k.leaves && code != kNone) {
            c.FollowHolders(plat::SteadyNanoseconds());
            return GiveWord(static_cast<uint32_t>(c.leaves), out, outSize, returned);
        }
        if (code == k.freeSpace && code != kNone)
            return !m_failFreeSpace && GiveWord(c.FreeSpace(), out, outSize, returned);
        if ((code == k.write || code == k.writeKept) && code != kNone) {
            if (!in)
                return false;
            // Straight onto the terminal when nothing waits before it and its window has room, as a
            // driver copies into the line; the rest waits for the pump.
            const uint32_t accepted =
                c.Accept(static_cast<const uint8_t*>(in), inSize, plat::SteadyNanoseconds(), code == k.writeKept)
                    ? inSize
                    : 0;
            const bool pending = c.Pending();
            guard.unlock();
            if (pending)
                m_waiter->Wake();
            return GiveWord(accepted, out, outSize, returned);
        }
        if (code == k.purge && code != kNone) {
            uint32_t flags;
            if (!in || inSize != sizeof flags)
                return false;
            std::memcpy(&flags, in, sizeof flags);
            if ((flags & kPurgeRx) && !c.received.empty()) {
                c.received.clear();
                m_waiter->Wake();
            }
            if (flags & kPurgeTx)
                c.ClearTransmit();
            return true;
        }
    }
    return false;
}

} // namespace devices
