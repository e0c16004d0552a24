#include "Devices/VirtualModule.h"

#include "Devices/LineClock.h"
#include "Devices/ModuleFaultReports.h"
#include "Devices/ModuleFrameEncoder.h"
#include "Platform/Thread.h"
#include "Platform/Intervals.h"
#include "Platform/SerialComm.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

namespace devices {

namespace {
constexpr uint32_t kEpochMs = 1000;

bool EndsEpoch(const FrameBytes& frame)
{
    const uint8_t id = frame.size() > 1 ? frame[1] : 0;
    return id == 2 || id == 3 || id == 36 || id == 37;
}

} // namespace

// The line's settings can change under a running module (the boot port's speed, then the module
// port's; the service reopening the port), so they are read afresh for each epoch. A line that
// cannot tell them is taken to carry at once.
std::chrono::nanoseconds VirtualModule::CharacterTime()
{
    plat::DCB dcb;
    if (!plat::GetCommState(&m_line, &dcb))
        return std::chrono::nanoseconds(0);
    return LineClock::CharacterTime(dcb);
}

ModuleScenario ModuleScenario::BuiltIn(uint32_t epochCount)
{
    ModuleScenario scenario;
    for (uint32_t e = 0; e < epochCount; ++e) {
        std::vector<uint8_t> navigation(45);
        for (size_t i = 0; i < navigation.size(); ++i)
            navigation[i] = static_cast<uint8_t>(i * 7 + e);
        navigation[0] = static_cast<uint8_t>(e);
        const std::vector<uint8_t> mask{0, 3, 0x80, static_cast<uint8_t>(e), 0x10};
        scenario.epochs.push_back({EncodeModuleFrame(11, 0, navigation), EncodeModuleFrame(26, 0, mask)});
    }
    return scenario;
}

std::optional<ModuleScenario> ModuleScenario::FromFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ModuleScenario scenario;
    std::vector<FrameBytes> epoch;
    for (FrameBytes& frame : SplitModuleFrames(stream)) {
        const bool last = EndsEpoch(frame);
        epoch.push_back(std::move(frame));
        if (last)
            scenario.epochs.push_back(std::move(epoch)), epoch.clear();
    }
    if (!epoch.empty())
        scenario.epochs.push_back(std::move(epoch));
    if (scenario.epochs.empty())
        return std::nullopt;
    return scenario;
}

VirtualModule::VirtualModule(plat::Device& line, ModuleScenario scenario)
    : m_line(line), m_scenario(std::move(scenario)), m_schedule(CharacterTime())
{
}

VirtualModule::VirtualModule(plat::Device& line, SkyScenario sky)
    : m_line(line), m_sky(std::make_unique<SimulatedSky>(std::move(sky))), m_schedule(CharacterTime())
{
    m_responder.UseSky(m_sky.get());
    m_powered = false;
}

VirtualModule::~VirtualModule()
{
    Stop();
}

void VirtualModule::Start()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_player.joinable())
        return;
    m_stop = false;
    m_player = std::thread(&VirtualModule::Play, this);
    m_listener = std::thread(&VirtualModule::Listen, this);
}

void VirtualModule::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    (void)plat::SetCommMask(&m_line, 0); // ends the listener's event wait
    if (m_player.joinable())
        m_player.join();
    if (m_listener.joinable())
        m_listener.join();
}

void VirtualModule::PlayEpoch()
{
    std::lock_guard<std::mutex> writer(m_writeLock);
    std::vector<FrameBytes> epoch;
    uint32_t timeOfWeekMs = 0;
    uint32_t epochTimeMs = 0;
    std::chrono::milliseconds interval{};
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_powered)
            return;
        interval = std::chrono::milliseconds(EpochMs());
        const uint64_t clockMs = m_clockMs;
        epoch = NextEpoch();
        timeOfWeekMs = m_sky && m_lastView ? m_lastView->timeOfWeekMs : 0;
        // The sky's epochs are timed by their time of week, a module of frames by its own clock.
        epochTimeMs = m_sky ? timeOfWeekMs : static_cast<uint32_t>(clockMs);
    }
    m_schedule.BeginEpoch(epochTimeMs, interval, CharacterTime(), epoch);
    const Fault fault = m_fault;
    if (fault == Fault::eSilent)
        return;
    for (FrameBytes frame : epoch) {
        if (frame.empty())
            continue;
        SendDueAnswers();
        if (!m_schedule.Send(frame))
            continue;
        // The byte just before the checksum: the last payload byte, or the length when there is none;
        // the last byte of a frame too short to carry a checksum.
        const size_t spoiled = frame.size() >= 5 ? frame.size() - 5 : frame.size() - 1;
        if (fault == Fault::eGarbage)
            frame[spoiled] ^= 0x04;
        else if (fault == Fault::eDroppedByte)
            frame.erase(frame.begin() + static_cast<std::ptrdiff_t>(spoiled));
        if (!WriteFrame(frame))
            return; // the line is gone
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_frameSent && frame.size() > 1)
            m_frameSent(frame[1], timeOfWeekMs);
    }
}

std::vector<FrameBytes> VirtualModule::NextEpoch()
{
    if (!m_sky) {
        m_clockMs += EpochMs();
        if (m_scenario.epochs.empty())
            return {};
        const std::vector<FrameBytes>& epoch = m_scenario.epochs[m_nextEpoch];
        m_nextEpoch = (m_nextEpoch + 1) % m_scenario.epochs.size();
        return epoch;
    }
    std::vector<FrameBytes> shown;
    const auto [first, last] = m_sky->Scenario().events.equal_range(m_epochCount);
    for (auto event = first; event != last; ++event)
        if (std::optional<FrameBytes> bytes = TakeEvent(event->second))
            shown.push_back(std::move(*bytes));
    if (m_responder.Configured())
        m_sky->SetElevationMask(m_responder.Configuration().elevationMask);
    const double skySeconds = static_cast<double>(m_clockMs) / 1000.0;
    std::vector<FrameBytes> frames = m_sky->Epoch(skySeconds);
    m_lastView = m_sky->ViewAt(skySeconds);
    m_clockMs += EpochMs();
    ++m_epochCount;
    frames.insert(frames.begin(), std::make_move_iterator(shown.begin()), std::make_move_iterator(shown.end()));
    return frames;
}

void VirtualModule::Show(SkyEvent event)
{
    std::lock_guard<std::mutex> writer(m_writeLock);
    std::optional<FrameBytes> bytes;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        bytes = TakeEvent(event);
    }
    if (bytes)
        (void)WriteFrame(*bytes);
}

std::optional<FrameBytes> VirtualModule::TakeEvent(SkyEvent event)
{
    if (event == SkyEvent::eSilence)
        m_fault = Fault::eSilent;
    else if (event == SkyEvent::eSpeak)
        m_fault = Fault::eNone;
    else if (m_powered)
        return FaultBytes(event);
    return std::nullopt;
}

void VirtualModule::SetPowered(bool on)
{
    {
        std::lock_guard<std::mutex> writer(m_writeLock); // an epoch on the line ends first
        std::lock_guard<std::mutex> reader(m_readLock);
        std::lock_guard<std::mutex> guard(m_lock);
        if (on == m_powered)
            return;
        if (on)
            (void)plat::PurgeComm(&m_line, plat::PURGE_RXCLEAR); // what came while it was off never reached it
        m_powered = on;
        m_answers.clear();
        m_schedule = ModuleLineSchedule(CharacterTime()); // from an idle line
        if (on && m_sky) {
            PlatformPayload platform = m_sky->Platform();
            platform.firmwareVersion = m_firmwareVersion.value_or(platform.firmwareVersion);
            m_answers.emplace(std::chrono::steady_clock::now(), EncodeModulePacket(platform));
        }
    }
    m_wake.notify_all();
}

void VirtualModule::SetFirmwareVersion(uint32_t version)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_firmwareVersion = version;
}

std::optional<SkyView> VirtualModule::LastView()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastView;
}

uint32_t VirtualModule::EpochMs() const
{
    return m_responder.MeasurementIntervalMs().value_or(kEpochMs);
}

bool VirtualModule::WriteFrame(const FrameBytes& frame)
{
    size_t written = 0;
    while (written < frame.size()) {
        const int32_t n = m_line.Write(frame.data() + written, static_cast<uint32_t>(frame.size() - written));
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    m_schedule.Carried(frame.size());
    ++m_framesSent;
    return true;
}

void VirtualModule::OnFrameSent(FrameSent observer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_frameSent = std::move(observer);
}

void VirtualModule::OnBytesRead(BytesRead observer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bytesRead = std::move(observer);
}

void VirtualModule::SetCommandFault(uint8_t command, ModuleResponder::Fault fault, uint32_t delayMs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_responder.SetFault(command, fault, delayMs);
}

ModuleResponder VirtualModule::Responder()
{
    Drain();
    std::lock_guard<std::mutex> guard(m_lock);
    return m_responder;
}

bool VirtualModule::AnswerDue(std::chrono::steady_clock::time_point now) const
{
    return !m_answers.empty() && m_answers.begin()->first <= now;
}

// Only the answers due by the time it is called: a service that asks again as soon as an answer is
// on the line would otherwise hold the epoch's frames back for as long as it keeps asking.
void VirtualModule::SendDueAnswers()
{
    const auto turn = std::chrono::steady_clock::now();
    for (;;) {
        FrameBytes answer;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!AnswerDue(turn))
                return;
            answer = std::move(m_answers.begin()->second);
            m_answers.erase(m_answers.begin());
        }
        (void)WriteFrame(answer);
    }
}

std::vector<uint8_t> VirtualModule::Received()
{
    Drain();
    std::lock_guard<std::mutex> guard(m_lock);
    return {m_received.begin(), m_received.end()};
}

// Takes what the line holds; the answers to the commands in it are queued for the player. The line
// is read outside the module's lock: a service that keeps writing never holds up the player.
void VirtualModule::Drain()
{
    std::lock_guard<std::mutex> reader(m_readLock);
    uint8_t buffer[512];
    for (int32_t n; (n = m_line.Read(buffer, sizeof buffer)) > 0;) {
        bool answered = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_powered)
                continue; // an unpowered module hears nothing
            m_received.insert(m_received.end(), buffer, buffer + n);
            if (m_received.size() > kReceivedLimit)
                m_received.erase(m_received.begin(), m_received.end() - kReceivedLimit);
            if (m_bytesRead)
                m_bytesRead({buffer, static_cast<size_t>(n)});
            const auto now = std::chrono::steady_clock::now();
            for (ModuleResponder::Reply& reply : m_responder.Take({buffer, static_cast<size_t>(n)})) {
                m_answers.emplace(now + std::chrono::milliseconds(reply.delayMs), std::move(reply.frame));
                answered = true;
            }
        }
        if (answered)
            m_wake.notify_all();
    }
}

// Plays the epochs at the module's rate and writes each answer when it is due. Unpowered, it waits
// to be powered; its first epoch then comes one interval after it started.
void VirtualModule::Play()
{
    plat::SetCurrentThreadName("ModulePlay");
    std::unique_lock<std::mutex> guard(m_lock);
    auto nextEpoch = std::chrono::steady_clock::now();
    for (;;) {
        if (m_stop)
            return;
        const auto now = std::chrono::steady_clock::now();
        const auto interval = std::chrono::milliseconds(plat::IntervalMs("VirtualModuleEpoch", EpochMs()));
        if (!m_powered) {
            m_wake.wait(guard);
            nextEpoch = std::chrono::steady_clock::now() + interval;
            continue;
        }
        // An epoch that is due goes first (its frames take the answers due before each of them), so
        // that answers coming one after another never hold it back.
        if (now >= nextEpoch) {
            guard.unlock();
            PlayEpoch();
            guard.lock();
            // A late epoch (a loaded host) keeps the schedule, so the next ones catch up; only a
            // module far behind starts afresh.
            nextEpoch += interval;
            if (now - nextEpoch > std::chrono::seconds(1))
                nextEpoch = now;
            continue;
        }
        if (AnswerDue(now)) {
            guard.unlock();
            {
                std::lock_guard<std::mutex> writer(m_writeLock);
                SendDueAnswers();
            }
            guard.lock();
            continue;
        }
        m_wake.wait_until(guard, m_answers.empty() ? nextEpoch : std::min(nextEpoch, m_answers.begin()->first));
    }
}

// Takes what the service sends as it arrives. The mask is set again before each drain, so a byte that
// comes during the drain raises the next event; a line without events is read only when asked.
void VirtualModule::Listen()
{
    plat::SetCurrentThreadName("ModuleListen");
    while (plat::SetCommMask(&m_line, plat::EV_RXCHAR) && !m_stop) {
        Drain();
        uint32_t events = 0;
        (void)plat::WaitCommEvent(&m_line, &events);
    }
}

} // namespace devices
