#pragma once
// The service's own rules for the module's configuration packets: the defaults the start-up sends
// when no saved copy exists, and the checks that force every field into its allowed range before a
// configuration goes to the module (from the start-up or from a client command).
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"

#include <cstdint>

class COLIXPacketPool;

// What the defaults take from "Config.txt".
struct ModuleConfigSettings {
    bool beidouSbasEnable = true;    // BEIDOU_SBAS_ENABLE: configuration byte 345
    uint32_t glonassRtcm23Datum = 0; // GLONASS_RTCM23_DATUM: DGPS byte 7 is 1 for datum 1

    // The two settings as the configuration manager holds them.
    static ModuleConfigSettings FromConfigManager();
};

// Builds default configuration packets in objects taken from the module packet pool. Each result
// holds the one reference the pool gave, for the caller; null when the pool has no free object.
class CModuleConfigDefaults {
public:
    CModuleConfigDefaults(COLIXPacketPool& pool, const ModuleConfigSettings& settings)
        : m_pool(pool), m_settings(settings)
    {
    }

    // Full configuration (id 19, sub-ID 1).
    CConfigPacket* MakeDefaultConfig();
    // DGPS configuration (id 22, sub-ID 0): no station, every SBAS satellite byte 3.
    CDGPSConfigPacket* MakeDefaultDGPSConfig();
    // Satellite mask (id 26, sub-ID 0) of system index 0 to 5; null for any other system.
    CSVMaskPacket* MakeDefaultSVMask(uint32_t system);

private:
    COLIXPacketPool& m_pool;
    ModuleConfigSettings m_settings;
};

// The checks edit a packet in place. A field out of its closed range, or not a number at all, is
// replaced by the value the module is safe with; some fields are always set.
void ValidateConfig(CConfigPacket& config);
// Also marks the stored full configuration (byte 336 := 1) when there is one.
void ValidateDGPSConfig(CDGPSConfigPacket& dgps, CConfigPacket* storedConfig);
void ValidateFeatureConfig(CFeatureConfigPacket& features);
// `system` is the system index the mask is meant for; its count byte is set from it for 0 to 5.
void ValidateSVMask(CSVMaskPacket& mask, uint32_t system);

// The number of satellites a mask of system index 0 to 5 covers; 0 for any other system.
uint8_t SVMaskSatelliteCount(uint32_t system);
