#pragma once
// Ids of the commands the service sends to the module: 101 to 127 carry data or settings to it,
// 201 to 220 ask it for data or act on it. Only the ids the service itself names are listed;
// client commands pass others through as they are.
#include <cstdint>

enum OLIXCommandId : uint8_t {
    eOLIXSendUTC = 101,
    eOLIXSendIono = 102,
    eOLIXSendAlmanac = 103,
    eOLIXSendAlmanacHealth = 104,
    eOLIXSendConfig = 107,
    eOLIXSendDGPSConfig = 108,
    eOLIXSendFeatureConfig = 109,
    eOLIXAltitudeAiding = 110,
    eOLIXStartupMode = 114,
    eOLIXForceTrack = 115,
    eOLIXSendSVMask = 116,
    eOLIXDiagConfig = 117,
    eOLIXAidingData = 118,
    eOLIXCorrectionData = 120,
    eOLIXSendNav = 121,
    eOLIXSendAntennaConfig = 127,
    eOLIXRequestHealth = 201,
    eOLIXRequestUTC = 202,
    eOLIXRequestIono = 203,
    eOLIXRequestAlmanac = 204,
    eOLIXRequestAlmanacHealth = 205,
    eOLIXRequestNav = 206,
    eOLIXRequestPlatform = 207,
    eOLIXRequestConfig = 208,
    eOLIXRequestDGPSConfig = 209,
    eOLIXReset = 210,
    eOLIXCommand211 = 211,
    eOLIXKeepAlive = 215,
};
