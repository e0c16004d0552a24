#pragma once
// The handheld's board communication driver "VQM1:" as a virtual device. Each of its four channels
// ("COM2", "COM3", "COM4", "GNP2") is a pseudo-terminal whose slave is linked under the data root as
// vqm/<channel> while the driver runs, so that any program on this machine can be the handheld's
// client application. Bytes that the client writes on a host-bound channel are taken while the
// driver has room for them (else they wait on the terminal, and so does the client's write) and
// announce themselves with the named event "VQM:WRITE:<channel>". A write of the service is taken
// whole or not at all and goes out to the client, unless it waits longer than "BoardOutputMaxAge"
// (1 s) for the client to begin reading it; those drops are reported on the debug output. A kept
// write (on "COM3") waits as long as its client takes, and goes when that client leaves.
#include "Platform/Device.h"
#include "Platform/Handle.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat {
class PseudoTerminal;
class IoWaiter;
class OpenWatch;
}

namespace devices {

class BoardDriver : public std::enable_shared_from_this<BoardDriver> {
public:
    static constexpr int kChannels = 4;
    // Per channel, towards the client: room for the largest ZEMP frame whole (its marks, id, length
    // and sum around 4095 data bytes as sent).
    static constexpr uint32_t kTransmitCapacity = 4104;
    static constexpr uint32_t kReceiveCapacity = 16384; // per channel, towards the service

    struct ControlCall {
        uint32_t code;
        uint32_t inSize;
        uint32_t outSize;
        bool operator==(const ControlCall&) const = default;
    };

    // Makes "VQM1:" open this driver (started on the first open, stopped with the last holder).
    static void Register();
    // The running driver, started when none runs; it runs at least while the result is held.
    static std::shared_ptr<BoardDriver> Instance();
    ~BoardDriver();

    static const char* ChannelName(int channel); // 1..4
    // Where the client program opens a channel: <data root>/vqm/<channel name>.
    static std::filesystem::path ClientPath(int channel);

    // What the driver saw since a test asked it to record (tests check the exact sequences); it
    // records nothing unless asked.
    void RecordCalls();
    std::vector<ControlCall> Calls();
    // Faults: free-space queries fail; reads return one byte fewer than asked; the controls `codes`
    // are refused, as by a driver that lacks them.
    void FailFreeSpaceQueries(bool fail) { m_failFreeSpace = fail; }
    void ShortenReads(bool shorten) { m_shortReads = shorten; }
    void RefuseControls(std::vector<uint32_t> codes);
    // Limits a channel's transmit buffer (0..kTransmitCapacity), as a client that reads slowly would.
    void SetTransmitRoom(int channel, uint32_t bytes);
    // The output of a channel (1..4) that no client has read yet, in the driver and on the terminal,
    // after dropping what has waited too long.
    uint32_t PendingOutput(int channel);

    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned);

private:
    struct Channel;
    BoardDriver();
    bool Start();
    void Pump();
    void PumpChannel(Channel& channel, bool readable, uint64_t maxAgeNs);

    std::array<std::unique_ptr<Channel>, kChannels> m_channels;
    std::unique_ptr<plat::IoWaiter> m_waiter;
    std::unique_ptr<plat::OpenWatch> m_holders; // of the terminals' slaves
    std::thread m_pump;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failFreeSpace{false};
    std::atomic<bool> m_shortReads{false};
    std::mutex m_callLock;
    bool m_recording = false;
    std::vector<ControlCall> m_calls;
    std::vector<uint32_t> m_refused;
};

} // namespace devices
