#pragma once
// The service library's exported entry points, as the platform's services manager or the host program
// call them: initialise, de-initialise, the service I/O controls and the two private ones.
#include <cstdint>

#define KRV_EXPORT extern "C" __attribute__((visibility("default")))

constexpr uint32_t IOCTL_SERVICE_START = 0x01040004;
constexpr uint32_t IOCTL_SERVICE_STOP = 0x01040008;
constexpr uint32_t IOCTL_SERVICE_REFRESH = 0x0104000C;
constexpr uint32_t IOCTL_SERVICE_STATUS = 0x01040020;
constexpr uint32_t IOCTL_READ_STATE_WORD = 0xF00F3400;
constexpr uint32_t IOCTL_POST_EVENT = 0xF00F3404;

// The state reported to the services manager: 0 off, 1 on, 2 starting, 3 shutting down, 4 unloading,
// 5 not initialised.
enum PlatformServiceStateValue : uint32_t {
    eServiceOff = 0,
    eServiceOn = 1,
    eServiceStarting = 2,
    eServiceShuttingDown = 3,
    eServiceUnloading = 4,
    eServiceUninitialized = 5,
};

constexpr uint32_t kDllProcessDetach = 0;
constexpr uint32_t kDllProcessAttach = 1;

KRV_EXPORT uint32_t DllMain(const void* module, uint32_t reason, void* reserved);
KRV_EXPORT uint32_t KRV_Init(uint32_t context);
KRV_EXPORT uint32_t KRV_Deinit(uint32_t deviceContext);
KRV_EXPORT uint32_t KRV_IOControl(uint32_t openContext, uint32_t code, uint8_t* in, uint32_t inSize, uint8_t* out,
                                  uint32_t outSize, uint32_t* returned);
KRV_EXPORT uint32_t KRV_Open(uint32_t, uint32_t, uint32_t);
KRV_EXPORT uint32_t KRV_Close(uint32_t);
KRV_EXPORT uint32_t KRV_Read(uint32_t, void*, uint32_t);
KRV_EXPORT uint32_t KRV_Write(uint32_t, const void*, uint32_t);
KRV_EXPORT uint32_t KRV_Seek(uint32_t, int32_t, uint32_t);

// The state reported to the services manager, for the host program and tests.
uint32_t PlatformServiceState();
