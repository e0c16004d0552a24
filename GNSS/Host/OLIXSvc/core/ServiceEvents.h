#pragma once
// The vocabulary of the receiver state machine: the messages of "VQM:MSGQUEUE", the receiver states
// and activity modes, and the records the service sends to the LED and module-line drivers.
#include <array>
#include <cstdint>

constexpr char kServiceQueueName[] = "VQM:MSGQUEUE";
constexpr uint32_t kServiceQueueDepth = 20;

// One 2-byte message of "VQM:MSGQUEUE".
struct ServiceEventMessage {
    uint8_t event;
    uint8_t parameter;
};
static_assert(sizeof(ServiceEventMessage) == 2);

enum ServiceEvent : uint8_t {
    VQM_EventRxInit = 1,  // parameter 0 initialise, 1 uninitialise
    VQM_EventRxStart = 2, // parameter: client 0..3 asking for a running receiver
    VQM_EventRxStop = 3,  // parameter: client 0..3 withdrawing its request
    VQM_EventPower = 5,   // parameter 0 suspend, 1 resume
    VQM_EventRxReset = 6,
    VQM_EventRxError = 7,
    VQM_EventInvalidateFlash = 8,
    VQM_EventValidateFlash = 9, // parameter: the new validate-flash flag
    VQM_EventInvalidateFlash2 = 10,
    VQM_EventInvalidateFlash3 = 11,
};

enum ReceiverResetKind : uint8_t {
    VQM_RxResetHard = 0,
    VQM_RxResetSoft = 1,
    VQM_RxResetFatal = 2,
};

constexpr uint32_t kRunClients = 4;

enum ReceiverState : uint32_t {
    eUninitialized = 0,
    eOff = 1,
    eHostRun = 2,
    eUnusedState = 3, // never entered; every event is ignored in it
    eError = 4,
    eSuspended = 5,
    eSuspendError = 6,
};

enum ActivityMode : uint32_t {
    eActivityNone = 0,
    eActivityIdle = 1,
    eActivityTransition = 2,
    eActivityBooting = 4,
    eActivityUpgrading = 5,
};

// LED codes and the LED state recorded after sending them.
enum LedCode : uint8_t { eLedIdle = 0, eLedRunning = 1, eLedTracking = 2, eLedError = 3, eLedBusy = 4 };
enum LedState : uint32_t { eLedStateNone = 0, eLedStateIdle = 1, eLedStateBusy = 2, eLedStateRunning = 3, eLedStateError = 5 };

// The 40-byte request of the LED driver and of the "LedNotifications" queue: {u32 4, u32 1, u8 code,
// 31 zero bytes}.
constexpr uint32_t kLedRecordSize = 40;
using LedRecord = std::array<uint8_t, kLedRecordSize>;
LedRecord MakeLedRecord(uint8_t code);

constexpr uint32_t IOCTL_LED_SET = 0x00223000;
constexpr uint32_t IOCTL_GNSS_SET_IO = 0x00222540;

// I/O functions of the module-line driver "GNS1:".
enum GnssIoFunction : uint32_t { ePowerControl = 0, eSecondModuleLine = 1 };

// Sends {function, value} to "GNS1:"; nothing when the device cannot be opened, the debugger line
// "Failed to SetGNSSIO\r\n" when it refuses.
void SetGNSSIO(uint32_t function, uint32_t value);
// Sends one LED record to "LED1:"; failures are ignored.
void SendLedCode(uint8_t code);
