/*
 * Creates the port-configuration singleton under a mutex. Its constructor makes one item per key
 * with that port's defaults, registers each with the config file in key order, and loads the file.
 */
#include "Host/OLIXSvc/comms/PortConfiguration.h"

#include "Host/OLIXSvc/wire/PacketKind.h"

#include <mutex>

namespace {

std::mutex g_instanceLock;
PortConfiguration* g_instance = nullptr;

// Position in this array is the port index, so PORT0 comes last, at index 7.
constexpr const char* kKeys[kPortCount] = {"PORT1", "PORT2", "PORT3", "PORT4", "PORT5", "PORT6", "PORT7", "PORT0"};

// In port-index order (PORT1..PORT7, PORT0): number, baud, data, parity, stop, flow, type, input,
// output, index, prefix, flags.
constexpr PortEntry kDefaults[kPortCount] = {
    {3, 9, 3, 0, 0, eFlowNone, ePortTypeGPSer2, eProtocolZEMP, eProtocolZEMP, 0, "COM", 0x42},
    {2, 9, 3, 0, 0, eFlowNone, ePortTypeGPSer2, eProtocolNone, eProtocolNMEA, 1, "COM", 0x40},
    {4, 9, 3, 0, 0, eFlowNone, ePortTypeGPSer2, eProtocolRTCM, eProtocolNone, 2, "COM", 0x40},
    {5, 9, 3, 0, 0, eFlowNone, ePortTypeGPSer2, eProtocolNone, eProtocolNMEA, 3, "GNP", 0x240},
    {1, 9, 3, 0, 0, eFlowNone, ePortTypeNone, eProtocolNone, eProtocolNone, 4, "OLIX", 0x400},
    {2, 9, 3, 0, 0, eFlowNone, ePortTypeNone, eProtocolNone, eProtocolNone, 5, "COM", 0},
    {3, 9, 3, 0, 0, eFlowNone, ePortTypeNone, eProtocolNone, eProtocolNone, 6, "COM", 0},
    {2, 12, 3, 1, 0, eFlowNone, ePortTypeSerial, eProtocolOLIX, eProtocolOLIX, 7, "IUA", 0x101},
};

} // namespace

// Load's result is not checked, so construction completes whatever the file holds.
PortConfiguration::PortConfiguration() : CConfigFile("\\Windows\\OLIXData\\", "PortConfig.txt", "1.04")
{
    for (uint32_t i = 0; i < kPortCount; ++i) {
        // The first entry, for example, is COM3: baud index 9 (38400), data-bits index 3 (8 bits),
        // no parity, one stop bit, ZEMP in and out.
        m_items[i] = std::make_unique<CPortConfigItem>(kKeys[i], kDefaults[i]);
        Register(*m_items[i]);
    }
    (void)Load();
}

PortConfiguration* PortConfiguration::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = new PortConfiguration;
    return g_instance;
}

void PortConfiguration::DeleteInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

const PortEntry* PortConfiguration::Entry(uint32_t index) const
{
    // Any index of eight or more gives null.
    return index < kPortCount ? &m_items[index]->Entry() : nullptr;
}

const PortEntry& PortConfiguration::DefaultEntry(uint32_t index)
{
    // An index out of range gives PORT1's defaults at index 0, never an out-of-bounds read.
    return kDefaults[index < kPortCount ? index : 0];
}
