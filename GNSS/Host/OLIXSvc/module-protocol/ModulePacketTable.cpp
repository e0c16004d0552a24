/*
 * Lists the module packet classes by numeric ID. Each entry holds the class name, a pool figure
 * and two functions: one that makes a new packet and one that resets an existing packet in place.
 * Lookups scan the table for the first matching ID, and creating a packet for an unlisted ID falls
 * back to a plain COLIXPacketBase.
 */
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"

#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/FixPackets.h"
#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"
#include "Host/OLIXSvc/module-protocol/MonitorPackets.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"

namespace {

template <class Packet>
std::unique_ptr<COLIXPacketBase> Create()
{
    return std::make_unique<Packet>();
}

template <class Packet>
void Rebuild(COLIXPacketBase& packet)
{
    // The packet must really be a Packet, since the static_cast does not check. Destroying and
    // rebuilding in the same storage returns it to its freshly constructed state without a new
    // allocation.
    auto* object = static_cast<Packet*>(&packet);
    std::destroy_at(object);
    std::construct_at(object);
}

// #name turns the class name into text, so the listed name always matches the class.
#define OLIX_PACKET_CLASS(id, name, pool) {id, #name, pool, &Create<name>, &Rebuild<name>}

// IDs 31 and 35 have no entry, so FindModulePacketClass returns null for them.
const ModulePacketClass kClasses[] = {
    OLIX_PACKET_CLASS(2, CNoFixPacket, 10),
    OLIX_PACKET_CLASS(3, CFixPacket, 10),
    OLIX_PACKET_CLASS(4, CMeasurementPacket, 10),
    OLIX_PACKET_CLASS(5, CAlmanacPacket, 176),
    OLIX_PACKET_CLASS(6, CNavPacket, 176),
    OLIX_PACKET_CLASS(7, CUTCPacket, 10),
    OLIX_PACKET_CLASS(8, CIonoPacket, 10),
    OLIX_PACKET_CLASS(9, CGPSMessagePacket, 10),
    OLIX_PACKET_CLASS(10, CAlmanacHealthPacket, 10),
    OLIX_PACKET_CLASS(11, CRawNavPacket, 10),
    OLIX_PACKET_CLASS(12, CWAASMessagePacket, 10),
    OLIX_PACKET_CLASS(13, CWAASIonoPacket, 10),
    OLIX_PACKET_CLASS(14, CSVSelectionPacket, 10),
    OLIX_PACKET_CLASS(15, CHealthPacket, 10),
    OLIX_PACKET_CLASS(16, CTrackStatusPacket, 10),
    OLIX_PACKET_CLASS(17, CAckPacket, 10),
    OLIX_PACKET_CLASS(18, CPlatformPacket, 10),
    OLIX_PACKET_CLASS(19, CConfigPacket, 10),
    OLIX_PACKET_CLASS(20, CLastCorrectionPacket, 10),
    OLIX_PACKET_CLASS(21, CExtCorrectionPacket, 10),
    OLIX_PACKET_CLASS(22, CDGPSConfigPacket, 10),
    OLIX_PACKET_CLASS(23, CFeatureConfigPacket, 10),
    OLIX_PACKET_CLASS(24, CBarometerPacket, 10),
    OLIX_PACKET_CLASS(25, C2DAltitudePacket, 10),
    OLIX_PACKET_CLASS(26, CSVMaskPacket, 20),
    OLIX_PACKET_CLASS(27, CErrorPacket, 20),
    OLIX_PACKET_CLASS(28, CRFPowerPacket, 10),
    OLIX_PACKET_CLASS(29, CPerformancePacket, 2),
    OLIX_PACKET_CLASS(30, CGalSysDataPacket, 10),
    OLIX_PACKET_CLASS(34, CDebugStringPacket, 40),
    OLIX_PACKET_CLASS(36, CRTKNoFixPacket, 10),
    OLIX_PACKET_CLASS(37, CRTKFixPacket, 10),
    OLIX_PACKET_CLASS(38, CAntennaConfigPacket, 10),
    OLIX_PACKET_CLASS(250, CFileTransferPacket, 10),
    OLIX_PACKET_CLASS(251, CMonitorCommandPacket, 10),
    OLIX_PACKET_CLASS(252, CMonitorReportPacket, 2),
};

#undef OLIX_PACKET_CLASS

} // namespace

std::span<const ModulePacketClass> ModulePacketClasses()
{
    return kClasses;
}

const ModulePacketClass* FindModulePacketClass(uint32_t id)
{
    for (const ModulePacketClass& entry : kClasses)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

std::unique_ptr<COLIXPacketBase> CreateModulePacket(uint32_t id)
{
    const ModulePacketClass* entry = FindModulePacketClass(id);
    // An unknown ID still yields a packet, a bare base object, never null.
    return entry ? entry->create() : std::make_unique<COLIXPacketBase>();
}
