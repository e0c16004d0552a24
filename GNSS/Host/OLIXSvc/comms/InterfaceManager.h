#pragma once
// The reader of one port: a worker thread that reads the port, copies the bytes to an optional
// mirror port, frames them with the parser of the port's input protocol and hands every unit to the
// packet manager. While the port has its share of requests waiting in the receive queue, or its
// output cannot take the answers of another request (its client reads slower than it asks), or,
// on a corrections port, the corrections' room takes no more blocks (the module sender is late), the
// reader frames no more: it waits until it can, and the port's further bytes wait in the port (its
// channel or line buffer), so a client's batch is answered whole and only bytes past that buffer are
// lost. Senders write out-packets to the port through it in their own threads; it counts the bytes
// of both directions. Its port monitor turns a line break into a break packet. Frames its parser
// refuses, shared copies the port drops to keep room for its addressed output, and answers it still
// refuses, are logged once per burst, with their count.
#include "Host/OLIXSvc/wire/PacketParser.h"
#include "Host/OLIXSvc/comms/OutputClass.h"
#include "Host/OLIXSvc/comms/PortMonitor.h"
#include "Host/OLIXSvc/comms/PortRates.h"
#include "Host/OLIXSvc/core/RefusalBurst.h"
#include "Host/OLIXSvc/core/SyncLock.h"
#include "Host/OLIXSvc/core/ThreadedClass.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>

class CPacketManager;
class CPort;
class OLIXPacketOut;

class CInterfaceManager : public CThreadedClass {
public:
    static constexpr uint32_t kChunkBytes = 5120;
    static constexpr uint32_t kNoPortIndex = 0xFFFFFFFFu;
    // How soon a reader held back by its port's full output looks again: its client is reading.
    static constexpr uint32_t kHeldLookMs = 10;

    CInterfaceManager();
    ~CInterfaceManager() override;

    // Attaches an open port (and an optional mirror port), purges both and starts the thread; only
    // while detached. Returns whether the manager is attached.
    bool AttachPort(CPort* port, uint32_t portIndex, CPort* mirror);
    // The same with the protocol installed before the thread starts, so that no byte that arrives
    // meanwhile is read without its parser.
    bool AttachPort(CPort* port, uint32_t portIndex, CPort* mirror, uint32_t protocol, CPacketManager* packetManager);
    // Stops the thread, drops the parser and forgets the ports; returns false (not attached).
    bool DetachPort();
    // Installs the parser of `protocol` (a ProtocolMask bit); units go to `packetManager`.
    void SetProtocol(uint32_t protocol, CPacketManager* packetManager);
    // Writes the out-packet's bytes to the port (nothing while quiet) and releases one reference.
    bool SendPacket(OLIXPacketOut* packet, OutputClass output = OutputClass::Addressed);
    // Frames received bytes; runs in the manager's thread (and in tests). Returns how many it took:
    // it stops before the next unit while the port has its share of requests waiting, or while its
    // output cannot take more answers.
    uint32_t HandleRxData(const uint8_t* bytes, uint32_t count);
    // Logs the refused frames of a burst that has ended (`ended` false: of the burst so far); the
    // thread calls it at every wake-up.
    void ReportRefusedFrames(bool ended = true);
    // The same for the shared copies the port dropped, for the answers it refused, and for the rest
    // of its addressed output it refused (a control reply among it).
    void ReportDroppedCopies(bool ended = true);
    void ReportDroppedAnswers(bool ended = true);
    void ReportDroppedAddressed(bool ended = true);
    void Run() override;

    // Drops a partial unit of the parser; for the owner while the thread is stopped or not reading.
    void ResetParser();
    bool IsAttached() const { return m_attached.load(); }
    // Whether `port` is this manager's mirror port (a port that is closing must not stay one).
    bool MirrorsTo(const CPort* port);
    uint32_t GetProtocol() const { return m_inputProtocol.load(); }
    uint32_t GetPortIndex() const { return m_portIndex; }
    const char* GetName() const { return m_Name; }
    void SetQuiet(bool quiet) { m_quiet = quiet ? 1 : 0; }
    bool IsQuiet() const { return m_quiet.load() != 0; }
    PortStatistics GetStatistics();
    CPortMonitor* Monitor() { return &m_monitor; }

private:
    // The listener the port calls on a line break: posts an empty break packet for the port.
    class BreakMonitor : public CPortMonitor {
    public:
        bool OnBreakDetected() override;
        std::atomic<CPacketManager*> packetManager{nullptr};
        std::atomic<uint32_t> portIndex{kNoPortIndex};
    };

    bool Attach(CPort* port, uint32_t portIndex, CPort* mirror);
    // Logs with `format` (the port, then the count) the count of `burst`, taken under `lock`.
    void ReportBurst(std::mutex& lock, CRefusalBurst& burst, bool ended, const char* format);
    void CountBytes(PortRates& rates, uint32_t count);
    // Whether the port's output can take the answers of another unit of `protocol` (units that are
    // never answered always can); a port holding answers passes on what fits meanwhile.
    bool OutputTakesRequests(uint32_t protocol);
    // One wake-up's worth of reading; false when the port has nothing more or failed. `held` is set
    // to the bytes left at the buffer's start for want of room.
    bool ReadChunk(uint8_t* buffer, uint32_t& held);
    // Frames `count` bytes at the buffer's start and moves what it could not take there; returns
    // how many are left.
    uint32_t Deliver(uint8_t* buffer, uint32_t count);

    // Guards the port pointers against a detach while a sender writes (sends share it).
    std::shared_mutex m_portLock;
    CPort* m_port = nullptr;
    CPort* m_mirror = nullptr;
    BreakMonitor m_monitor;
    std::atomic<CPacketManager*> m_packetManager{nullptr};
    // The reader parses under it; a protocol change swaps the parser under it.
    std::mutex m_parserLock;
    std::unique_ptr<PacketParser> m_parser;
    CRefusalBurst m_refusedFrames; // under m_parserLock
    std::mutex m_droppedLock;
    CRefusalBurst m_droppedCopies; // under m_droppedLock
    CRefusalBurst m_droppedAnswers; // under m_droppedLock
    CRefusalBurst m_droppedAddressed; // under m_droppedLock
    std::atomic<bool> m_attached{false};
    uint32_t m_portIndex = 0;
    std::atomic<uint32_t> m_inputProtocol{0};
    CSyncLock m_statisticsLock;
    PortStatistics m_rates;
    std::atomic<uint8_t> m_quiet{0};
};
