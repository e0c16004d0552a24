/*
 * Owns one endpoint per configured port and keeps two copies of each port's entry. The endpoint's
 * Current entry is the live setting, guarded by m_endpointLock. m_configuredEntries holds what the
 * options file stores, guarded by the recursive m_controlLock. Break and monitor protocols, and a
 * port with saved temporary settings, change only the live copy. Out-packets go to the ports whose
 * output protocol matches their kind. The class's own thread (Run) retries failed options writes
 * and opens the lazy ports. Where both locks are held, the control lock is always taken first.
 */
#include "Host/OLIXSvc/comms/CommManager.h"

#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/comms/Port.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"
#include "Host/OLIXSvc/comms/PortOptions.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Platform/Event.h"
#include "Platform/Format.h"
#include "Platform/Intervals.h"
#include "Platform/Thread.h"
#include "Platform/Wait.h"

#include <algorithm>
#include <chrono>

namespace {

// LazyOpenPass counts these down, so lazy opening gives up after 30 passes, about 30 s at the
// default retry interval.
constexpr int32_t kLazyAttempts = 30;
constexpr uint32_t kLazyRetryMs = 1000;
// OpenBootPort forces this baud index and parity index 0, whatever the boot port's configuration
// holds.
constexpr uint32_t kBootBaudIndex = 11;
// LoadPortOptions reads at most this many bytes of the options file into a stack buffer.
constexpr uint32_t kOptionsReadLimit = 512;
constexpr uint32_t kReadBinaryKind = 6;
constexpr const char* kOptionsFile = "CommsPortOpt";

using Clock = std::chrono::steady_clock;

// Milliseconds from now until `due`; INFINITE for never.
uint32_t MsUntil(Clock::time_point due)
{
    // Rounding up keeps a wait from ending before `due`, so 1.2 ms left gives 2. The clamp turns a
    // past due time into 0, and keeps a far one below INFINITE, which would mean never.
    if (due == Clock::time_point::max())
        return plat::INFINITE;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    return static_cast<uint32_t>(std::clamp<int64_t>(left, 0, plat::INFINITE - 1));
}

// The output protocol a port must have to receive an out-packet of `kind`; 0 for kinds that no
// port takes.
uint32_t ProtocolOfKind(PacketKind kind)
{
    // Send gives eProtocolNone to no port: such a packet only loses the caller's reference.
    switch (kind) {
    case eKindOLIX:
        return eProtocolOLIX;
    case eKindZEMP:
        return eProtocolZEMP;
    case eKindCorrections:
        return eProtocolRTCM;
    case eKindNMEA:
        return eProtocolNMEA;
    case eKindBreak:
        return eProtocolBreak;
    case eKindAscii:
        return eProtocolAscii;
    case eKindMonitor:
        return eProtocolMonitor;
    default:
        return eProtocolNone;
    }
}

// The indices are narrowed to bytes for the options record.
PortOptionRecord OptionRecordOf(const PortEntry& entry)
{
    return {entry.portIndex, entry.baudIndex, static_cast<uint8_t>(entry.dataBitsIndex),
        static_cast<uint8_t>(entry.parityIndex), static_cast<uint8_t>(entry.stopBitsIndex),
        static_cast<uint8_t>(entry.flowControl), entry.inputProtocol, entry.outputProtocol};
}

bool InRange(const CommPortSettings& s)
{
    return AreValidSerialSettings(s.baudIndex, s.dataBitsIndex, s.parityIndex, s.stopBitsIndex, s.flowControl);
}

// Break and monitor mode borrow a port for a while: what the port is given while its input speaks
// one of them is never its configured setting, whoever saves the options meanwhile.
bool IsTemporaryProtocol(uint32_t protocol)
{
    return protocol == eProtocolBreak || protocol == eProtocolMonitor;
}

} // namespace

// The order matters. LoadPortOptions overlays the saved file on the configured entries before the
// live entries are filled from them. That way every port starts with the client's saved settings.
CCommManager::CCommManager(CFileManager* fileManager, std::span<const PortEntry> configuration,
    CommEndpointFactory factory)
    : m_fileManager(fileManager)
{
    (void)plat::FormatText(m_Name, sizeof m_Name, "%s", "CCommManager");
    m_Priority = 2;
    m_StackSize = 0x10000;
    m_bWaitForGo = 0;

    // Entries past kPortCount in the configuration are ignored.
    m_portCount = static_cast<uint32_t>(std::min<size_t>(configuration.size(), kPortCount));
    std::copy_n(configuration.begin(), m_portCount, m_tableEntries);
    // Every slot gets an endpoint, even past m_portCount, so m_endpoints[port] is set for any
    // index below kPortCount.
    for (uint32_t port = 0; port < kPortCount; ++port)
        m_endpoints[port] = factory();
    CopyConfiguration();
    m_lazyOpenEvent = plat::CreateEvent(false, false);
    m_optionsEvent = plat::CreateEvent(false, false);
    (void)LoadPortOptions();

    (void)Start();

    // When several ports carry the same role flag, the highest index wins.
    for (uint32_t port = 0; port < m_portCount; ++port) {
        PortEntry& current = m_endpoints[port]->Current();
        current = m_configuredEntries[port];
        current.portIndex = port;
        const uint32_t flags = m_configuredEntries[port].portFlags;
        if (flags & ePortFlagModule)
            m_modulePort = port;
        if (flags & ePortFlagBoot)
            m_bootPort = port;
        if (flags & ePortFlag80)
            m_port80 = port;
        if (flags & ePortFlagPartner)
            m_partnerPort = port;
        const uint32_t type = m_configuredEntries[port].portType;
        // Only a serial or file port can be the module port's mirror.
        if ((flags & ePortFlagMirror) && (type == ePortTypeSerial || type == ePortTypeFile))
            m_mirrorPort = port;
    }
    // No port is open yet, so this only records each port's configured protocols in its live
    // entry. SetInputProtocol attaches a reader only to an open port object.
    SetMode(eCommHost, false);
}

CCommManager::~CCommManager()
{
    // Setting the lazy event wakes a Run that is waiting, so it sees the stop request instead of
    // sleeping until its next due time.
    RequestStop();
    (void)plat::SetEvent(m_lazyOpenEvent);
    (void)Stop(false);
    // A port setting the client was answered for reaches the file even when its write failed.
    if (m_fileManager) {
        std::lock_guard<std::recursive_mutex> control(m_controlLock);
        m_savedOptions.SaveLostWrite(*m_fileManager);
    }
    // A reader may still copy into another port's object (a mirror, the passthrough partner), so
    // the ports close as ClosePort closes them, and the module port, whose reader feeds them, last.
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    for (uint32_t port = 0; port < m_portCount; ++port)
        if (port != m_modulePort)
            (void)CloseEndpoint(port);
    if (IsValidPort(m_modulePort))
        (void)CloseEndpoint(m_modulePort);
}

// Undoes any options loaded from the file: the configured entries go back to the constructor's
// table, renumbered by slot.
void CCommManager::CopyConfiguration()
{
    std::copy_n(m_tableEntries, m_portCount, m_configuredEntries);
    for (uint32_t port = 0; port < m_portCount; ++port)
        m_configuredEntries[port].portIndex = port;
}

bool CCommManager::GetPacket(CPacket*& packet, uint32_t waitMs)
{
    return m_packetManager.GetPacket(packet, waitMs);
}

bool CCommManager::AddPacket(CPacket* packet)
{
    return m_packetManager.AddPacket(packet);
}

void CCommManager::SendPacket(OLIXPacketOut* packet, uint32_t port)
{
    // A packet for every port counts as a shared copy; one for a single port counts as addressed
    // output.
    Send(packet, port, port == kAllPorts ? OutputClass::Shared : OutputClass::Addressed);
}

void CCommManager::SendSharedCopy(OLIXPacketOut* packet, uint32_t port)
{
    Send(packet, port, OutputClass::Shared);
}

void CCommManager::SendAnswer(OLIXPacketOut* packet, uint32_t port)
{
    Send(packet, port, OutputClass::Answer);
}

void CCommManager::Send(OLIXPacketOut* packet, uint32_t port, OutputClass output)
{
    const uint32_t protocol = ProtocolOfKind(packet->GetKind());
    const uint32_t first = port == kAllPorts ? 0 : port;
    // An invalid single port gives an empty range, so only the final Release runs.
    const uint32_t end = port == kAllPorts ? m_portCount : (IsValidPort(port) ? port + 1 : 0);
    if (protocol != eProtocolNone) {
        // Shared, so sends run alongside each other. Reattaching, reconfiguring, opening and
        // closing take the lock exclusively and wait for them.
        std::shared_lock<std::shared_mutex> guard(m_endpointLock);
        for (uint32_t p = first; p < end; ++p) {
            CCommEndpoint& endpoint = *m_endpoints[p];
            if (endpoint.Current().outputProtocol != protocol)
                continue;
            // Each port's send gives up one reference; the caller's own goes at the end.
            if (endpoint.Reader().IsAttached()) {
                // The reader's SendPacket consumes this extra reference. A port with an object but
                // no attached reader is written directly, and no reference is added for it.
                // Example: two attached matching ports raise the count from 1 to 3, each reader
                // gives one back, and the Release below gives back the caller's.
                packet->References().AddRef();
                (void)endpoint.Reader().SendPacket(packet, output);
            } else if (CPort* object = endpoint.GetPort()) {
                (void)object->WriteAs(output, packet->GetData(), packet->GetLength());
            }
        }
    }
    packet->References().Release();
}

bool CCommManager::Saved(const PortEntry& entry) const
{
    // Ports of type none and ports with any of these flags never reach the options file.
    // LoadPortOptions rejects a file that names one of them.
    constexpr uint32_t kNeverSaved = ePortFlagModule | ePortFlagNotSaved | ePortFlagDetect | ePortFlagClientLocked;
    return entry.portType != ePortTypeNone && (entry.portFlags & kNeverSaved) == 0;
}

// Records come from the configured entries, not the live ones, so temporary break or monitor
// settings are never saved.
bool CCommManager::SavePortOptions()
{
    if (!m_fileManager)
        return false;
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    PortOptionRecord records[kMaxPortOptionRecords];
    uint32_t count = 0;
    for (uint32_t port = 0; port < m_portCount; ++port)
        if (Saved(m_configuredEntries[port]))
            records[count++] = OptionRecordOf(m_configuredEntries[port]);
    uint8_t data[kMaxPortOptionRecords * kPortOptionRecordSize];
    const uint32_t length = EncodePortOptions(records, count, data);
    // Replaced whole, never rewritten in place: a kill mid-write must not leave the ports without the
    // client's settings at the next start.
    const bool saved = m_savedOptions.Save(*m_fileManager, CConfigManager::GetInstance()->m_RxStateDir.Value(),
                                           kOptionsFile, data, length);
    (void)plat::SetEvent(m_optionsEvent);
    return saved;
}

bool CCommManager::LoadPortOptions()
{
    if (!m_fileManager)
        return false;
    uint8_t data[kOptionsReadLimit];
    uint32_t length = 0;
    if (CLogFile* file = m_fileManager->CreateFile(kReadBinaryKind)) {
        if (file->Open(CConfigManager::GetInstance()->m_RxStateDir.Value(), kOptionsFile))
            length = file->ReadBinary(data, sizeof data);
        m_fileManager->ReleaseFile(file);
    }
    PortOptionRecord records[kMaxPortOptionRecords];
    uint32_t count = 0;
    // The lock is taken only after the file read, so file I/O never holds it.
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    bool sound = DecodePortOptions(data, length, records, count);
    // Records are all-or-nothing. Any record naming an invalid or never-saved port makes the whole
    // file damaged. Records applied before it are then undone by CopyConfiguration.
    for (uint32_t i = 0; sound && i < count; ++i) {
        const PortOptionRecord& r = records[i];
        sound = IsValidPort(r.portIndex) && Saved(m_configuredEntries[r.portIndex]);
        if (!sound)
            break;
        PortEntry& entry = m_configuredEntries[r.portIndex];
        // The port number always comes from the configuration; the file carries only the index.
        ApplySettings(entry, {entry.portNumber, r.baudIndex, r.dataBitsIndex, r.parityIndex, r.stopBitsIndex,
                                 r.flowControl});
        entry.inputProtocol = r.inputProtocol;
        entry.outputProtocol = r.outputProtocol;
    }
    if (sound)
        return true;
    // A damaged file: the port configuration's settings hold, and the file is written from them.
    CopyConfiguration();
    (void)SavePortOptions();
    return false;
}

PortEntry CCommManager::Configured(uint32_t port)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    // Returns a copy taken under the lock, so the caller never sees an entry half changed by
    // another thread.
    return m_configuredEntries[port];
}

bool CCommManager::GetPortSettings(uint32_t port, CommPortSettings& settings)
{
    if (!IsValidPort(port))
        return false;
    std::shared_lock<std::shared_mutex> guard(m_endpointLock);
    settings = SettingsOf(m_endpoints[port]->Current());
    return true;
}

// The live entry always takes the new settings, and an open serial port is reconfigured at once.
// The configured copy changes only if that succeeded and the port is not in temporary use.
// Temporary use means saved temporary settings, or a break or monitor input protocol. So a client
// that changes the speed while in break mode leaves the saved options alone.
bool CCommManager::SetPortSettings(uint32_t port, const CommPortSettings& settings)
{
    if (!IsValidPort(port)) {
        CReporter::LogError("Assigning settings to invalid port number!");
        return false;
    }
    if (!InRange(settings)) {
        CReporter::LogError("Port %u settings out of range refused", port);
        return false;
    }
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    CCommEndpoint& endpoint = *m_endpoints[port];
    bool applied = true;
    bool temporary = HasTemporarySettings(port);
    {
        std::unique_lock<std::shared_mutex> guard(m_endpointLock);
        temporary = temporary || IsTemporaryProtocol(endpoint.Current().inputProtocol);
        ApplySettings(endpoint.Current(), settings);
        if (endpoint.GetPort() && endpoint.Current().portType == ePortTypeSerial)
            applied = endpoint.Reconfigure();
    }
    if (applied && !temporary)
        ApplySettings(m_configuredEntries[port], settings);
    return true;
}

uint32_t CCommManager::GetPortType(uint32_t port)
{
    std::shared_lock<std::shared_mutex> guard(m_endpointLock);
    return IsValidPort(port) ? m_endpoints[port]->Current().portType : 0;
}

uint32_t CCommManager::GetInputProtocol(uint32_t port)
{
    std::shared_lock<std::shared_mutex> guard(m_endpointLock);
    return IsValidPort(port) ? m_endpoints[port]->Current().inputProtocol : 0;
}

uint32_t CCommManager::GetOutputProtocol(uint32_t port)
{
    std::shared_lock<std::shared_mutex> guard(m_endpointLock);
    return IsValidPort(port) ? m_endpoints[port]->Current().outputProtocol : 0;
}

// The reader is detached and attached again with the new protocol. If the port has no object,
// nothing is attached and false is returned, but the live entry still records the protocol. The
// configured copy changes only on a successful attach of a lasting protocol, while the port has no
// saved temporary settings.
bool CCommManager::SetInputProtocol(uint32_t port, uint32_t protocol)
{
    if (!IsValidPort(port))
        return false;
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    CCommEndpoint& endpoint = *m_endpoints[port];
    bool attached = false;
    {
        std::unique_lock<std::shared_mutex> guard(m_endpointLock);
        if (endpoint.Reader().IsAttached())
            (void)endpoint.Reader().DetachPort();
        if (CPort* object = endpoint.GetPort())
            attached = endpoint.Reader().AttachPort(object, port, nullptr, protocol, &m_packetManager);
        endpoint.Current().inputProtocol = protocol;
    }
    if (attached && protocol != eProtocolNone && !IsTemporaryProtocol(protocol) && !HasTemporarySettings(port))
        m_configuredEntries[port].inputProtocol = protocol;
    return attached;
}

bool CCommManager::SetOutputProtocol(uint32_t port, uint32_t protocol)
{
    if (!IsValidPort(port))
        return false;
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    {
        std::unique_lock<std::shared_mutex> guard(m_endpointLock);
        m_endpoints[port]->Current().outputProtocol = protocol;
    }
    // Unlike the input side, this does not depend on the port being open.
    if (protocol != eProtocolNone && !IsTemporaryProtocol(protocol) && !HasTemporarySettings(port))
        m_configuredEntries[port].outputProtocol = protocol;
    return true;
}

bool CCommManager::GetPortFlag20(uint32_t port)
{
    // Flag20 is the port's detect flag in its configuration.
    return IsValidPort(port) && (m_configuredEntries[port].portFlags & ePortFlagDetect);
}

bool CCommManager::GetPortFlag40(uint32_t port)
{
    // The port counts as locked if it is client-locked, the module port or the boot port.
    constexpr uint32_t kLocked = ePortFlagClientLocked | ePortFlagModule | ePortFlagBoot;
    return IsValidPort(port) && (m_configuredEntries[port].portFlags & kLocked);
}

bool CCommManager::GetPortFlag200(uint32_t port)
{
    return IsValidPort(port) && (m_configuredEntries[port].portFlags & ePortFlagReducedNMEA);
}

void CCommManager::SaveTemporarySettings(uint32_t port, const CommPortSettings& settings, uint32_t inputProtocol,
    uint32_t outputProtocol)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    // Only one port's state is held at a time: a second call replaces the first.
    m_temporary = {settings, inputProtocol, outputProtocol, port};
}

bool CCommManager::HasTemporarySettings(uint32_t port)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    return IsValidPort(port) && m_temporary.port == port;
}

bool CCommManager::RestoreTemporarySettings(uint32_t port)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    if (!HasTemporarySettings(port))
        return false;
    const TemporarySettings saved = m_temporary;
    // Cleared before the setters run, so they treat the port as no longer temporary.
    m_temporary.port = kNoPort;
    // The input protocol first: until it is back, the port's settings count as temporary ones.
    (void)SetInputProtocol(port, saved.inputProtocol);
    (void)SetPortSettings(port, saved.serial);
    (void)SetOutputProtocol(port, saved.outputProtocol);
    return true;
}

PortStatistics CCommManager::GetPortStatistics(uint32_t port)
{
    // An invalid port reads port 0's statistics.
    return m_endpoints[IsValidPort(port) ? port : 0]->Reader().GetStatistics();
}

CPort* CCommManager::GetAuxPort()
{
    return IsValidPort(m_port5) ? m_endpoints[m_port5]->GetPort() : nullptr;
}

bool CCommManager::ClosePort(uint32_t port)
{
    if (!IsValidPort(port))
        return false;
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    return CloseEndpoint(port);
}

bool CCommManager::OpenPort(uint32_t port)
{
    if (!IsValidPort(port))
        return false;
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    return OpenEndpoint(port);
}

// Callers hold the control lock. Any other reader that copies into the closing port is reattached
// without a mirror, keeping its protocol. Only after that is the port object deleted. A raw reader
// gets no packet manager, since its bytes went only to the mirror.
bool CCommManager::CloseEndpoint(uint32_t port)
{
    CPort* closing = m_endpoints[port]->GetPort();
    // A reader that copies its bytes to this port must let go of it first.
    for (uint32_t other = 0; closing && other < m_portCount; ++other) {
        CInterfaceManager& reader = m_endpoints[other]->Reader();
        if (other != port && reader.MirrorsTo(closing)) {
            const uint32_t protocol = reader.GetProtocol();
            Reattach(other, nullptr, protocol, protocol == eProtocolRaw ? nullptr : &m_packetManager);
        }
    }
    std::unique_lock<std::shared_mutex> guard(m_endpointLock);
    return m_endpoints[port]->Close();
}

bool CCommManager::OpenEndpoint(uint32_t port)
{
    // Going through CloseEndpoint releases the mirrors of an open port before it is replaced. If
    // closing fails, the port is not reopened.
    if (m_endpoints[port]->GetPort() && !CloseEndpoint(port))
        return false;
    std::unique_lock<std::shared_mutex> guard(m_endpointLock);
    return m_endpoints[port]->Open();
}

void CCommManager::Reattach(uint32_t port, CPort* mirror, uint32_t protocol, CPacketManager* packetManager)
{
    std::unique_lock<std::shared_mutex> guard(m_endpointLock);
    CCommEndpoint& endpoint = *m_endpoints[port];
    // The live protocol is recorded even when the port has no object to attach.
    endpoint.Current().inputProtocol = protocol;
    if (endpoint.Reader().IsAttached())
        (void)endpoint.Reader().DetachPort();
    if (CPort* object = endpoint.GetPort())
        (void)endpoint.Reader().AttachPort(object, port, mirror, protocol, packetManager);
}

bool CCommManager::GetDeviceName(uint32_t port, char* buffer, size_t size)
{
    // Example: prefix P and number 3 give "P3:", cut to fit `size`.
    if (!IsValidPort(port) || size < 4)
        return false;
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    const PortEntry& entry = m_configuredEntries[port];
    (void)plat::FormatText(buffer, size, "%s%u:", entry.devicePrefix, entry.portNumber);
    return true;
}

void CCommManager::ResetParser(uint32_t port)
{
    if (IsValidPort(port))
        m_endpoints[port]->Reader().ResetParser();
}

void CCommManager::DropQueuedOutput(uint32_t port)
{
    if (!IsValidPort(port))
        return;
    std::shared_lock<std::shared_mutex> guard(m_endpointLock);
    if (CPort* object = m_endpoints[port]->GetPort())
        object->DropQueuedOutput();
}

void CCommManager::SetPortQuiet(uint32_t port, bool quiet)
{
    if (IsValidPort(port))
        m_endpoints[port]->Reader().SetQuiet(quiet);
}

bool CCommManager::GetPortQuiet(uint32_t port)
{
    return IsValidPort(port) && m_endpoints[port]->Reader().IsQuiet();
}

bool CCommManager::TakesPart(uint32_t port, bool lazyOnly) const
{
    // A full pass takes every port; a lazy-only pass takes just the ports flagged lazy.
    return !lazyOnly || (m_configuredEntries[port].portFlags & ePortFlagLazy);
}

// Modes above passthrough are only recorded. Host and passthrough reset the packet pools before
// readers reattach, so new parsers start empty. Off resets them after every port is set to none,
// so no reader still adds to them. Lazy-only passes never reset, because the other ports keep
// running.
uint32_t CCommManager::SetMode(uint32_t mode, bool lazyOnly)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    m_mode = mode;
    if (mode > eCommPassthrough)
        return 1;
    // Host and passthrough start from empty pools; off empties them once no port parses any more.
    if (!lazyOnly && mode != eCommOff)
        m_packetManager.Reset();
    SetProtocols(lazyOnly, mode == eCommHost ? kConfiguredProtocols : eProtocolNone);
    if (!lazyOnly && mode == eCommOff)
        m_packetManager.Reset();
    if (mode == eCommHost)
        MirrorModulePort();
    if (mode == eCommPassthrough && !lazyOnly)
        CrossConnect();
    return 1;
}

// kConfiguredProtocols gives each port its own configured protocols. Any other value is given to
// every port taking part, input and output alike.
void CCommManager::SetProtocols(bool lazyOnly, uint32_t protocol)
{
    for (uint32_t port = 0; port < m_portCount; ++port) {
        if (!TakesPart(port, lazyOnly))
            continue;
        const PortEntry& configured = m_configuredEntries[port];
        const bool own = protocol == kConfiguredProtocols;
        (void)SetInputProtocol(port, own ? configured.inputProtocol : protocol);
        (void)SetOutputProtocol(port, own ? configured.outputProtocol : protocol);
    }
}

// The module reader is reattached with the mirror port's object as its copy target. A mirror port
// that is not open gives a null target.
void CCommManager::MirrorModulePort()
{
    // Only an open module port can be read into a mirror.
    if (!IsValidPort(m_mirrorPort) || !IsValidPort(m_modulePort) || !m_endpoints[m_modulePort]->GetPort())
        return;
    const uint32_t protocol = m_configuredEntries[m_modulePort].inputProtocol;
    Reattach(m_modulePort, m_endpoints[m_mirrorPort]->GetPort(), protocol, &m_packetManager);
}

// Both ports get output none, so no out-packets are routed to them. Each reader then runs raw,
// without a packet manager, copying its bytes into the other port's object.
void CCommManager::CrossConnect()
{
    if (!IsValidPort(m_modulePort) || !IsValidPort(m_partnerPort))
        return;
    const uint32_t pair[2] = {m_modulePort, m_partnerPort};
    for (int i = 0; i < 2; ++i) {
        (void)SetOutputProtocol(pair[i], eProtocolNone);
        Reattach(pair[i], m_endpoints[pair[1 - i]]->GetPort(), eProtocolRaw, nullptr);
    }
}

// The module port is left to OpenOLIXPort. Writing `OpenEndpoint(port) && opened` tries every port
// even after one fails, and the result is false if any failed.
bool CCommManager::OpenRemainingPorts()
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    bool opened = true;
    for (uint32_t port = 0; port < m_portCount; ++port) {
        const PortEntry& entry = m_configuredEntries[port];
        if (port != m_modulePort && entry.portType != ePortTypeNone && !(entry.portFlags & ePortFlagLazy))
            opened = OpenEndpoint(port) && opened;
    }
    // The lazy ports can only be opened while the opener's thread runs.
    if (m_hThread) {
        m_lazyOpening = true;
        m_lazyAttemptsLeft = kLazyAttempts;
        (void)plat::SetEvent(m_lazyOpenEvent);
    }
    return opened;
}

bool CCommManager::CloseClientPorts()
{
    // Under the control lock a pass under way has finished, and one still to come opens nothing.
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    // A later LazyOpenPass sees this and opens nothing.
    m_lazyOpening = false;
    (void)plat::SetEvent(m_lazyOpenEvent); // the opener stops waiting to retry
    for (uint32_t port = 0; port < m_portCount; ++port) {
        if (port == m_modulePort || m_configuredEntries[port].portType == ePortTypeNone)
            continue;
        // Stops at the first port that fails to close, leaving the later ports open.
        if (!CloseEndpoint(port))
            return false;
    }
    return true;
}

// Refuses a port that is already open. The settings go only into the live entry, not the
// configured one. Read priority is raised only after a successful open.
bool CCommManager::OpenModuleEndpoint(uint32_t port, const CommPortSettings& settings, const char* logFormat)
{
    if (!IsValidPort(port))
        return false;
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    CCommEndpoint& endpoint = *m_endpoints[port];
    if (endpoint.GetPort())
        return false;
    CReporter::LogInfo(logFormat, settings.portNumber, settings.baudIndex, settings.dataBitsIndex,
        settings.parityIndex, settings.stopBitsIndex);
    bool opened;
    {
        std::unique_lock<std::shared_mutex> guard(m_endpointLock);
        ApplySettings(endpoint.Current(), settings);
        endpoint.Current().portIndex = port;
        opened = endpoint.Open();
    }
    if (opened)
        endpoint.RaiseReadPriority();
    return opened;
}

bool CCommManager::OpenOLIXPort()
{
    if (!IsValidPort(m_modulePort))
        return false;
    CommPortSettings settings = SettingsOf(m_configuredEntries[m_modulePort]);
    // No line runs without a baud rate: the module line then runs as PORT0 does by default.
    if (BaudRateOf(settings.baudIndex) == 0) {
        // Example: a module entry whose baud index gives rate 0 opens with PORT0's default line
        // settings, but keeps its own port number.
        const PortEntry& line = PortConfiguration::DefaultEntry(PortConfiguration::kPort0Index);
        CReporter::LogInfo("PORT0 has no baud rate (NoBaud), the module line runs at %u %u%c%u", BaudRateOf(line.baudIndex),
            static_cast<unsigned>(DataBitsOf(line.dataBitsIndex)), "NOEMS"[ParityCodeOf(line.parityIndex)], StopBitsCodeOf(line.stopBitsIndex) == 0 ? 1u : 2u);
        settings = SettingsOf(line);
        settings.portNumber = m_configuredEntries[m_modulePort].portNumber;
    }
    return OpenModuleEndpoint(m_modulePort, settings, "CM:OpenOLIXPort %u %u %u %u %u");
}

bool CCommManager::OpenBootPort()
{
    if (!IsValidPort(m_bootPort))
        return false;
    // Everything else comes from the boot port's configuration.
    CommPortSettings settings = SettingsOf(m_configuredEntries[m_bootPort]);
    settings.baudIndex = kBootBaudIndex;
    settings.parityIndex = 0;
    return OpenModuleEndpoint(m_bootPort, settings, "CM:OpenBootPort %u %u %u %u %u");
}

// Returns the wait before the next pass, or INFINITE when opening is finished, cancelled or out of
// attempts.
uint32_t CCommManager::LazyOpenPass()
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    if (!m_lazyOpening)
        return plat::INFINITE;
    // The count is decremented after the test: starting at 30, passes run while it reads 30 down
    // to 1, and the 31st call gives up.
    if (m_lazyAttemptsLeft-- <= 0) {
        CReporter::LogError("CCommManager timed out opening lazy ports.");
        m_lazyOpening = false;
        return plat::INFINITE;
    }
    bool opened = true;
    for (uint32_t port = 0; port < m_portCount; ++port) {
        const PortEntry& entry = m_configuredEntries[port];
        if (port != m_modulePort && entry.portType != ePortTypeNone && (entry.portFlags & ePortFlagLazy))
            opened = OpenEndpoint(port) && opened;
    }
    if (!opened)
        return plat::IntervalMs("LazyOpenRetry", kLazyRetryMs);
    // The lazy ports were closed when the mode was set, so their protocols are applied now, to
    // them alone.
    SetMode(m_mode, true);
    m_lazyOpening = false;
    return plat::INFINITE;
}

uint32_t CCommManager::RetryLostOptions()
{
    if (!m_fileManager)
        return plat::INFINITE;
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    return m_savedOptions.RetryLostWrite(*m_fileManager);
}

// Each loop waits for the earlier of two things: the lost-options retry or the next lazy pass.
void CCommManager::Run()
{
    // The lazy opener's next try; a wake for the options does not bring it forward.
    auto lazyDue = Clock::time_point::max();
    const plat::Handle events[] = {m_lazyOpenEvent, m_optionsEvent};
    while (!m_bStop) {
        const uint32_t waitMs = std::min(RetryLostOptions(), MsUntil(lazyDue));
        const uint32_t woken = plat::WaitForMultipleObjects(2, events, false, waitMs);
        if (m_bStop)
            break;
        // Index 0 is the lazy event, set by OpenRemainingPorts, CloseClientPorts and the
        // destructor; it runs a pass at once. Index 1 only recomputes the wait. A pass that is due
        // also runs after a timeout.
        if (woken == plat::WAIT_OBJECT_0 || Clock::now() >= lazyDue) {
            const uint32_t nextMs = LazyOpenPass();
            lazyDue = nextMs == plat::INFINITE ? Clock::time_point::max()
                                               : Clock::now() + std::chrono::milliseconds(nextMs);
        }
    }
}
