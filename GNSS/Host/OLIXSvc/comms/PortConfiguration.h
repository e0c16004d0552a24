#pragma once
// The port configuration: "PortConfig.txt" in "\Windows\OLIXData\", read once into a singleton. It
// gives the eight ports their device names, types, protocols and serial settings; keys PORT1..PORT7
// are port indices 0..6 and PORT0 (the GNSS module's port and boot port) is index 7.
#include "Host/OLIXSvc/comms/PortConfigItem.h"
#include "Host/OLIXSvc/core/ConfigFile.h"

#include <memory>

class PortConfiguration : public CConfigFile {
public:
    static constexpr uint32_t kPort0Index = 7; // "PORT0", the GNSS module's port

    // The singleton, created and loaded on first use.
    static PortConfiguration* GetInstance();
    static void DeleteInstance();

    // The settings of port `index` (0..7); null for any other index.
    const PortEntry* Entry(uint32_t index) const;
    // The values that an item whose key the file lacks keeps, in port-index order.
    static const PortEntry& DefaultEntry(uint32_t index);

private:
    PortConfiguration();

    // In file order, which is port-index order: PORT1..PORT7, then PORT0.
    std::unique_ptr<CPortConfigItem> m_items[kPortCount];
};
