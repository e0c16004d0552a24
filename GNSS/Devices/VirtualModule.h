#pragma once
// The GNSS module as a virtual device on the module port: it plays a simulated sky (SimulatedSky),
// or module frames from a module-frame file or a small built-in scenario, epoch by epoch at the
// module's rate (the measurement interval of the service's aiding command, 1000 ms until then; the
// interval "VirtualModuleEpoch" overrides the pace for tests), answers the commands the service sends
// it (ModuleResponder), and keeps the latest bytes the service sent it. It speaks only through the
// line it is given (the far end of the module port's serial line), as a real module would, and
// sleeps until the line's receive event, its next epoch or its next answer. A sky module is off
// until it is powered: it then starts from flash and announces its platform; off, it neither hears
// nor speaks.
//
// Like a real module on a full line, it never falls behind its own epochs: the answers due when a
// frame's turn comes go out before it, every epoch's fix frames go, and its per-satellite output
// (tracking status, measurement) goes as the line has room for it (ModuleLineSchedule): the
// measurement of each whole second, and the tracking status at least once a second, where the line
// can carry them. It sends what its line carries: the schedule counts each character at the settings
// the line has (those the service set on its port), not at a speed of its own.
#include "Devices/ModuleLineSchedule.h"
#include "Devices/ModuleResponder.h"
#include "Devices/SimulatedSky.h"
#include "Platform/Device.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace devices {

using FrameBytes = std::vector<uint8_t>;

// The frames of each epoch, played in order and then from the start again.
struct ModuleScenario {
    std::vector<std::vector<FrameBytes>> epochs;

    // Per epoch: a raw navigation message (11) whose first byte counts the epochs, then the GPS
    // satellite mask (26).
    static ModuleScenario BuiltIn(uint32_t epochCount = 4);
    // A module that starts up and tracks eight GPS satellites (L1 C/A and L2C). The first epoch
    // announces it: platform, full configuration, feature, antenna and DGPS configuration, the GPS
    // satellite mask, a debug line. Every epoch then holds health and track status; the first
    // kTrackingNoFixEpochs end with a no fix, the later ones carry a measurement and the satellite
    // selection and end with a full fix. From the first fix on, every kTrackingNavigationEvery-th
    // epoch also brings navigation data: a GPS almanac and ephemeris, UTC, ionosphere, almanac
    // health and raw navigation words.
    static constexpr uint32_t kTrackingNoFixEpochs = 2;
    static constexpr uint32_t kTrackingNavigationEvery = 4;
    static ModuleScenario Tracking(uint32_t epochCount = 8);
    // A module-frame file (frames as on the wire); an epoch ends after each fix or no-fix frame
    // (ids 2, 3, 36, 37), or at the end of the file. Nothing when the file cannot be read or holds
    // no frame.
    static std::optional<ModuleScenario> FromFile(const std::filesystem::path& file);
};

class VirtualModule {
public:
    // How the module misbehaves on the line: it goes silent, or every frame it sends carries one
    // wrong byte (a failed checksum) or lacks one byte.
    enum class Fault { eNone, eSilent, eGarbage, eDroppedByte };

    // `line` is the module's end of the serial line; it must outlive the module. A module of frames
    // is powered from the start; a module of the sky is off.
    VirtualModule(plat::Device& line, ModuleScenario scenario);
    VirtualModule(plat::Device& line, SkyScenario sky);
    ~VirtualModule();
    VirtualModule(const VirtualModule&) = delete;
    VirtualModule& operator=(const VirtualModule&) = delete;

    void Start();
    void Stop();
    // Plays exactly one more epoch now (tests that count frames); works also while not started.
    void PlayEpoch();

    // The bytes the service wrote to the module, in order: the last kReceivedLimit of them.
    static constexpr size_t kReceivedLimit = 64 * 1024;
    std::vector<uint8_t> Received();
    uint64_t FramesSent() const { return m_framesSent.load(); }
    void SetFault(Fault fault) { m_fault = fault; }
    // Shows a fault now (SkyEvent: its fatal error, debug strings, performance report, garbage,
    // silence or speaking again), as a scenario's event does at its epoch.
    void Show(SkyEvent event);
    // Powering on starts the module from flash: it sends its platform packet, then its epochs.
    void SetPowered(bool on);
    // The firmware version the platform packet announces from the next power-on (a sky module).
    void SetFirmwareVersion(uint32_t version);
    bool Powered() const { return m_powered.load(); }
    // The truth of the last epoch played from the sky (nothing before the first).
    std::optional<SkyView> LastView();
    // How the module answers one command id from now on.
    void SetCommandFault(uint8_t command, ModuleResponder::Fault fault, uint32_t delayMs = 0);
    // What the module has taken from the service's commands so far: its configuration, the data it
    // stores, the commands it read.
    ModuleResponder Responder();
    // Told of each frame of a played epoch the moment its last byte is on the line (the port end
    // holds it): the frame's id and the epoch's time of week in milliseconds (0 for a module of
    // frames). It runs on the thread that played the epoch, under the module's lock: it must not
    // call the module. A frame dropped for want of line time is never told.
    using FrameSent = std::function<void(uint8_t id, uint32_t timeOfWeekMs)>;
    void OnFrameSent(FrameSent observer);
    // Told of the bytes the service wrote, in order, as the powered module reads them from the
    // line. It runs under the module's lock: it must not call the module.
    using BytesRead = std::function<void(std::span<const uint8_t> bytes)>;
    void OnBytesRead(BytesRead observer);

private:
    void Play();
    void Listen();
    void Drain();
    // Writes the answers that are due; the caller holds m_writeLock, not m_lock.
    void SendDueAnswers();
    bool WriteFrame(const FrameBytes& frame);
    // The frames of the next epoch, a scenario event's frame first; the caller holds m_lock.
    std::vector<FrameBytes> NextEpoch();
    // What the event puts on the line now (nothing for silence and speaking); the caller holds m_lock.
    std::optional<FrameBytes> TakeEvent(SkyEvent event);
    uint32_t EpochMs() const;
    // The time a character takes on the line at its settings now.
    std::chrono::nanoseconds CharacterTime();
    bool AnswerDue(std::chrono::steady_clock::time_point now) const;

    plat::Device& m_line;
    ModuleScenario m_scenario;
    size_t m_nextEpoch = 0;
    std::unique_ptr<SimulatedSky> m_sky; // none: the module plays m_scenario
    uint32_t m_epochCount = 0;
    uint64_t m_clockMs = 0; // the module's clock: the intervals of the epochs played (the sky's, after its start)
    std::optional<SkyView> m_lastView;
    std::mutex m_writeLock; // the line's write side: one epoch or answer at a time; taken first of the three
    ModuleLineSchedule m_schedule; // guarded by m_writeLock
    std::mutex m_readLock;  // the line's read side, so that its bytes reach the responder in order; taken before m_lock
    std::mutex m_lock;      // the module's state, the received bytes and the answers
    std::condition_variable m_wake;
    std::deque<uint8_t> m_received;
    ModuleResponder m_responder;
    std::multimap<std::chrono::steady_clock::time_point, FrameBytes> m_answers; // by the time they are due
    std::thread m_player;
    std::thread m_listener;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_framesSent{0};
    std::atomic<Fault> m_fault{Fault::eNone};
    std::atomic<bool> m_powered{true};
    std::optional<uint32_t> m_firmwareVersion; // guarded by m_lock
    FrameSent m_frameSent;                      // guarded by m_lock
    BytesRead m_bytesRead;                      // guarded by m_lock
};

} // namespace devices
