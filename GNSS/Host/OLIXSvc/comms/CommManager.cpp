#include "Host/OLIXSvc/comms/CommManager.h"

#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/comms/Port.h"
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

namespace {

constexpr int32_t kLazyAttempts = 30;
constexpr uint32_t kLazyRetryMs = 1000;
constexpr uint32_t kLazyStopStepMs = 100;
constexpr uint32_t kLazyStopLimitMs = 5000;
constexpr uint32_t kBootBaudIndex = 11;
constexpr uint32_t kOptionsReadLimit = 512;
constexpr uint32_t kReadBinaryKind = 6;
constexpr uint32_t kWriteBinaryKind = 7;
constexpr const char* kOptionsFile = "CommsPortOpt";

// The output protocol a port must have to receive an out-packet of `kind`; 0 for kinds that no
// port takes.
uint32_t ProtocolOfKind(PacketKind kind)
{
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

PortOptionRecord OptionRecordOf(const PortEntry& entry)
{
    return {entry.portIndex, entry.baudIndex, static_cast<uint8_t>(entry.dataBitsIndex),
        static_cast<uint8_t>(entry.parityIndex), static_cast<uint8_t>(entry.stopBitsIndex),
        static_cast<uint8_t>(entry.flowControl), entry.inputProtocol, entry.outputProtocol};
}

bool InRange(const CommPortSettings& s)
{
    // Wider values than a record byte holds are out of range before they are narrowed.
    if (s.dataBitsIndex > 0xFF || s.parityIndex > 0xFF || s.stopBitsIndex > 0xFF || s.flowControl > 0xFF)
        return false;
    PortEntry entry{};
    ApplySettings(entry, s);
    return IsValidPortSetting(OptionRecordOf(entry));
}

} // namespace

CCommManager::CCommManager(CFileManager* fileManager, std::span<const PortEntry> configuration,
    CommEndpointFactory factory)
    : m_fileManager(fileManager)
{
    (void)plat::FormatText(m_Name, sizeof m_Name, "%s", "CCommManager");
    m_Priority = 2;
    m_StackSize = 0x10000;
    m_bWaitForGo = 0;

    m_portCount = static_cast<uint32_t>(std::min<size_t>(configuration.size(), kPortCount));
    std::copy_n(configuration.begin(), m_portCount, m_configuration);
    for (uint32_t port = 0; port < kPortCount; ++port)
        m_endpoints[port] = factory();
    CopyConfiguration();
    (void)LoadPortOptions();

    m_lazyOpenEvent = plat::CreateEvent(false, false);
    m_lazyStopEvent = plat::CreateEvent(false, false);
    m_lazyOpening = 0;
    (void)Start();

    for (uint32_t port = 0; port < m_portCount; ++port) {
        PortEntry& current = m_endpoints[port]->Current();
        current = m_configured[port];
        current.portIndex = port;
        const uint32_t flags = m_configured[port].portFlags;
        if (flags & ePortFlagModule)
            m_modulePort = port;
        if (flags & ePortFlagBoot)
            m_bootPort = port;
        if (flags & ePortFlag80)
            m_port80 = port;
        if (flags & ePortFlagPartner)
            m_partnerPort = port;
        const uint32_t type = m_configured[port].portType;
        if ((flags & ePortFlagMirror) && (type == ePortTypeSerial || type == ePortTypeFile))
            m_mirrorPort = port;
    }
    SetMode(eCommHost, false);
}

CCommManager::~CCommManager()
{
    RequestStop();
    (void)plat::SetEvent(m_lazyStopEvent);
    (void)Stop(false);
    for (auto& endpoint : m_endpoints)
        endpoint.reset();
}

void CCommManager::CopyConfiguration()
{
    std::copy_n(m_configuration, m_portCount, m_configured);
    for (uint32_t port = 0; port < m_portCount; ++port)
        m_configured[port].portIndex = port;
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
    const uint32_t protocol = ProtocolOfKind(packet->GetKind());
    const uint32_t first = port == kAllPorts ? 0 : port;
    const uint32_t end = port == kAllPorts ? m_portCount : (IsValidPort(port) ? port + 1 : 0);
    if (protocol != eProtocolNone) {
        std::shared_lock<std::shared_mutex> guard(m_endpointLock);
        for (uint32_t p = first; p < end; ++p) {
            CCommEndpoint& endpoint = *m_endpoints[p];
            if (endpoint.Current().outputProtocol != protocol)
                continue;
            // Each port's send gives up one reference; the caller's own goes at the end.
            if (endpoint.Reader().IsAttached()) {
                packet->References().AddRef();
                (void)endpoint.Reader().SendPacket(packet);
            } else if (CPort* object = endpoint.GetPort()) {
                (void)object->Write(packet->GetData(), packet->GetLength());
            }
        }
    }
    packet->References().Release();
}

bool CCommManager::Saved(const PortEntry& entry) const
{
    constexpr uint32_t kNeverSaved = ePortFlagModule | ePortFlagNotSaved | ePortFlagDetect | ePortFlagClientLocked;
    return entry.portType != ePortTypeNone && (entry.portFlags & kNeverSaved) == 0;
}

bool CCommManager::SavePortOptions()
{
    if (!m_fileManager)
        return false;
    PortOptionRecord records[kMaxPortOptionRecords];
    uint32_t count = 0;
    for (uint32_t port = 0; port < m_portCount; ++port)
        if (Saved(m_configured[port]))
            records[count++] = OptionRecordOf(m_configured[port]);
    uint8_t data[kMaxPortOptionRecords * kPortOptionRecordSize];
    const uint32_t length = EncodePortOptions(records, count, data);
    CLogFile* file = m_fileManager->CreateFile(kWriteBinaryKind);
    if (!file)
        return false;
    const bool written =
        file->Open(CConfigManager::GetInstance()->m_RxStateDir.Value(), kOptionsFile) && file->WriteBinary(data, length);
    m_fileManager->ReleaseFile(file);
    return written;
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
    bool sound = DecodePortOptions(data, length, records, count);
    for (uint32_t i = 0; sound && i < count; ++i) {
        const PortOptionRecord& r = records[i];
        sound = IsValidPort(r.portIndex) && Saved(m_configured[r.portIndex]);
        if (!sound)
            break;
        PortEntry& entry = m_configured[r.portIndex];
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

bool CCommManager::GetPortSettings(uint32_t port, CommPortSettings& settings)
{
    if (!IsValidPort(port))
        return false;
    settings = SettingsOf(m_endpoints[port]->Current());
    return true;
}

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
    ApplySettings(endpoint.Current(), settings);
    bool applied = true;
    {
        std::unique_lock<std::shared_mutex> guard(m_endpointLock);
        if (endpoint.GetPort() && endpoint.Current().portType == ePortTypeSerial)
            applied = endpoint.Reconfigure();
    }
    // Settings of a temporary mode (break, monitor) never become the configured ones.
    if (applied && !HasTemporarySettings(port))
        ApplySettings(m_configured[port], settings);
    return true;
}

uint32_t CCommManager::GetPortType(uint32_t port)
{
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
    if (attached && protocol != eProtocolNone && !HasTemporarySettings(port))
        m_configured[port].inputProtocol = protocol;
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
    if (protocol != eProtocolNone && !HasTemporarySettings(port))
        m_configured[port].outputProtocol = protocol;
    return true;
}

bool CCommManager::GetPortFlag20(uint32_t port)
{
    return IsValidPort(port) && (m_configured[port].portFlags & ePortFlagDetect);
}

bool CCommManager::GetPortFlag40(uint32_t port)
{
    constexpr uint32_t kLocked = ePortFlagClientLocked | ePortFlagModule | ePortFlagBoot;
    return IsValidPort(port) && (m_configured[port].portFlags & kLocked);
}

bool CCommManager::GetPortFlag200(uint32_t port)
{
    return IsValidPort(port) && (m_configured[port].portFlags & ePortFlagReducedNMEA);
}

void CCommManager::SaveTemporarySettings(uint32_t port, const CommPortSettings& settings, uint32_t inputProtocol,
    uint32_t outputProtocol)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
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
    m_temporary.port = kNoPort;
    (void)SetPortSettings(port, saved.serial);
    (void)SetInputProtocol(port, saved.inputProtocol);
    (void)SetOutputProtocol(port, saved.outputProtocol);
    return true;
}

PortStatistics CCommManager::GetPortStatistics(uint32_t port)
{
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
    if (m_endpoints[port]->GetPort() && !CloseEndpoint(port))
        return false;
    std::unique_lock<std::shared_mutex> guard(m_endpointLock);
    return m_endpoints[port]->Open();
}

void CCommManager::Reattach(uint32_t port, CPort* mirror, uint32_t protocol, CPacketManager* packetManager)
{
    std::unique_lock<std::shared_mutex> guard(m_endpointLock);
    CCommEndpoint& endpoint = *m_endpoints[port];
    endpoint.Current().inputProtocol = protocol;
    if (endpoint.Reader().IsAttached())
        (void)endpoint.Reader().DetachPort();
    if (CPort* object = endpoint.GetPort())
        (void)endpoint.Reader().AttachPort(object, port, mirror, protocol, packetManager);
}

bool CCommManager::GetDeviceName(uint32_t port, char* buffer, size_t size)
{
    if (!IsValidPort(port) || size < 4)
        return false;
    const PortEntry& entry = m_configured[port];
    (void)plat::FormatText(buffer, size, "%s%u:", entry.devicePrefix, entry.portNumber);
    return true;
}

void CCommManager::ResetParser(uint32_t port)
{
    if (IsValidPort(port))
        m_endpoints[port]->Reader().ResetParser();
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
    return !lazyOnly || (m_configured[port].portFlags & ePortFlagLazy);
}

uint32_t CCommManager::SetMode(uint32_t mode, bool lazyOnly)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    m_mode = mode;
    switch (mode) {
    case eCommOff:
        for (uint32_t port = 0; port < m_portCount; ++port) {
            if (TakesPart(port, lazyOnly)) {
                (void)SetInputProtocol(port, eProtocolNone);
                (void)SetOutputProtocol(port, eProtocolNone);
            }
        }
        if (!lazyOnly)
            m_packetManager.Reset();
        break;
    case eCommHost:
        if (!lazyOnly)
            m_packetManager.Reset();
        for (uint32_t port = 0; port < m_portCount; ++port) {
            if (TakesPart(port, lazyOnly)) {
                (void)SetInputProtocol(port, m_configured[port].inputProtocol);
                (void)SetOutputProtocol(port, m_configured[port].outputProtocol);
            }
        }
        MirrorModulePort();
        break;
    case eCommPassthrough:
        if (!lazyOnly)
            m_packetManager.Reset();
        for (uint32_t port = 0; port < m_portCount; ++port) {
            if (TakesPart(port, lazyOnly)) {
                (void)SetInputProtocol(port, eProtocolNone);
                (void)SetOutputProtocol(port, eProtocolNone);
            }
        }
        if (!lazyOnly)
            CrossConnect();
        break;
    default:
        break;
    }
    return 1;
}

void CCommManager::MirrorModulePort()
{
    // Only an open module port can be read into a mirror.
    if (!IsValidPort(m_mirrorPort) || !IsValidPort(m_modulePort) || !m_endpoints[m_modulePort]->GetPort())
        return;
    const uint32_t protocol = m_configured[m_modulePort].inputProtocol;
    Reattach(m_modulePort, m_endpoints[m_mirrorPort]->GetPort(), protocol, &m_packetManager);
}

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

bool CCommManager::OpenRemainingPorts()
{
    bool opened = true;
    {
        std::lock_guard<std::recursive_mutex> control(m_controlLock);
        for (uint32_t port = 0; port < m_portCount; ++port) {
            const PortEntry& entry = m_configured[port];
            if (port != m_modulePort && entry.portType != ePortTypeNone && !(entry.portFlags & ePortFlagLazy))
                opened = OpenEndpoint(port) && opened;
        }
    }
    // The lazy opener can only be waited for while its thread runs.
    if (m_hThread) {
        m_lazyOpening = 1;
        (void)plat::SetEvent(m_lazyOpenEvent);
    }
    return opened;
}

bool CCommManager::CloseClientPorts()
{
    (void)plat::SetEvent(m_lazyStopEvent);
    const uint32_t limitMs = plat::IntervalMs("LazyOpenerStop", kLazyStopLimitMs);
    for (uint32_t waited = 0; m_hThread && m_lazyOpening && waited < limitMs; waited += kLazyStopStepMs)
        plat::Sleep(kLazyStopStepMs);
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    for (uint32_t port = 0; port < m_portCount; ++port) {
        if (port == m_modulePort || m_configured[port].portType == ePortTypeNone)
            continue;
        if (!CloseEndpoint(port))
            return false;
    }
    return true;
}

bool CCommManager::OpenModuleEndpoint(uint32_t port, const CommPortSettings& settings, const char* logFormat)
{
    if (!IsValidPort(port))
        return false;
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    CCommEndpoint& endpoint = *m_endpoints[port];
    if (endpoint.GetPort())
        return false;
    ApplySettings(endpoint.Current(), settings);
    endpoint.Current().portIndex = port;
    CReporter::LogInfo(logFormat, settings.portNumber, settings.baudIndex, settings.dataBitsIndex,
        settings.parityIndex, settings.stopBitsIndex);
    bool opened;
    {
        std::unique_lock<std::shared_mutex> guard(m_endpointLock);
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
    return OpenModuleEndpoint(m_modulePort, SettingsOf(m_configured[m_modulePort]), "CM:OpenOLIXPort %u %u %u %u %u");
}

bool CCommManager::OpenBootPort()
{
    if (!IsValidPort(m_bootPort))
        return false;
    CommPortSettings settings = SettingsOf(m_configured[m_bootPort]);
    settings.baudIndex = kBootBaudIndex;
    settings.parityIndex = 0;
    return OpenModuleEndpoint(m_bootPort, settings, "CM:OpenBootPort %u %u %u %u %u");
}

void CCommManager::LazyOpenPass(int32_t& attempts, uint32_t& waitMs)
{
    if (attempts-- <= 0) {
        CReporter::LogError("CCommManager timed out opening lazy ports.");
        waitMs = plat::INFINITE;
        return;
    }
    bool opened = true;
    {
        std::lock_guard<std::recursive_mutex> control(m_controlLock);
        for (uint32_t port = 0; port < m_portCount; ++port) {
            const PortEntry& entry = m_configured[port];
            if (port != m_modulePort && entry.portType != ePortTypeNone && (entry.portFlags & ePortFlagLazy))
                opened = OpenEndpoint(port) && opened;
        }
        if (opened)
            SetMode(m_mode, true);
    }
    waitMs = opened ? plat::INFINITE : plat::IntervalMs("LazyOpenRetry", kLazyRetryMs);
}

void CCommManager::Run()
{
    uint32_t waitMs = plat::INFINITE;
    int32_t attempts = 0;
    const plat::Handle events[2] = {m_lazyOpenEvent, m_lazyStopEvent};
    while (!m_bStop) {
        if (waitMs == plat::INFINITE)
            m_lazyOpening = 0;
        const uint32_t woken = plat::WaitForMultipleObjects(2, events, false, waitMs);
        if (m_bStop)
            break;
        if (woken == plat::WAIT_OBJECT_0 + 1) {
            waitMs = plat::INFINITE;
            continue;
        }
        if (woken == plat::WAIT_OBJECT_0)
            attempts = kLazyAttempts;
        LazyOpenPass(attempts, waitMs);
    }
    m_lazyOpening = 0;
}
