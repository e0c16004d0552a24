#pragma once
// Drives the laser rangefinder on "MME1:": while at least one client wants range events it sets up
// the rangefinder's pointer, switches continuous measurement on and hands every measurement to the
// sensor manager; it switches measurement and pointer off again when the clients go, the data stop,
// the system suspends or a power override is asked for. The manager is told whether the rangefinder
// measures. After the service tells the host that the receiver resumed, the accessory USB port is
// reset before the rangefinder is opened again. The state number is published as "LaserState".
#include "Host/OLIXSvc/module-protocol/DevicePayloads.h"
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/sensors/SensorHostBase.h"
#include "Host/OLIXSvc/sensors/SensorManager.h"
#include "Platform/Handle.h"

#include <cstdint>

class CLaserHost : public CSensorHostBase {
public:
    enum State : int32_t {
        eIdle, eOpen, ePoll, ePointerWidth, ePointerPattern, ePointerSet, eMeasure, eRunning, eOverride,
        eMeasureOff, ePointerOff, eClose
    };
    enum CustomEvent : int32_t { eSetPointer = 1, ePowerOverrideOn, ePowerOverrideOff, eReceiverResumed, eSuspend };
    static constexpr uint8_t kPollId = 215;
    static constexpr uint8_t kMeasureId = 123;
    static constexpr uint8_t kPointerId = 124;
    static constexpr uint8_t kPointerConfigId = 125;
    static constexpr uint8_t kPointerWidthSubId = 8;
    static constexpr uint8_t kPointerPatternSubId = 9;
    static constexpr uint8_t kPowerOverrideSubId = 4;
    static constexpr uint8_t kDebugTextId = 34;
    static constexpr uint8_t kRangeId = 35;
    static constexpr uint32_t kNoMeasurement = 0xFFFFFFFF;
    static constexpr size_t kPatternCapacity = 128;

    // `devicePort` stands for the serial port in tests that script the rangefinder's bytes.
    explicit CLaserHost(CSensorManager* manager, CPort* devicePort = nullptr);
    ~CLaserHost() override;

    // Opens "MME1:" (230400 baud, 8 data bits, odd parity, 1 stop bit).
    bool HandleInit_Port();
    // "LaserPtrType" of HKLM "System\Receiver"; 1 when it cannot be read.
    static int32_t ReadPointerType();
    void SendPointerWidth(uint32_t width);
    void SendPointerPattern(const uint8_t* bytes, size_t length);
    void SendPowerOverride(bool on);
    // The service's word that the receiver resumed: the accessory's USB port is reset before the
    // rangefinder is opened again. The service's named event of a resume is for other programs; one
    // of them waiting on it could take its signal before this host.
    void ReceiverResumed();

    using CSensorHostBase::HandleOLIXPacket;

protected:
    int HandleOLIXPacket(CByteReader& reader, uint8_t id, uint8_t subId) override;
    int32_t StateMachine(int32_t state, bool entered, bool& enabled, bool timedOut, uint32_t& waitTimeoutMs) override;
    void HandleCustomEvent(int32_t type) override;

private:
    // Starts a frame with a payload in the command packet; SendBuilt ends and sends it.
    CByteWriter& BeginCommand(uint8_t id, uint8_t subId);
    void SendBuilt();
    // The step of the set-up and shut-down states: send on entry, then follow the answer.
    int32_t CommandStep(int32_t state, bool entered, int32_t next, uint8_t id, uint8_t subId);
    int32_t Running(bool timedOut, bool enabled, uint32_t& waitTimeoutMs);
    void PublishState(int32_t state);

    CSensorManager* m_pManager;
    RangeDataRecord m_RangeRecord{};
    DebugStringRecord m_DebugRecord{};
    int32_t m_PointerType = 1;
    uint8_t m_PointerPattern[kPatternCapacity] = {1, 0};
    int32_t m_PointerPatternLength = 2;
    uint32_t m_PointerWidth = 2000;
    uint8_t m_SetPointer = 0;
    int32_t m_PowerOverrideCount = 0;
    uint8_t m_UsbResetPending = 0;
    uint8_t m_Suspend = 0;
    plat::Handle m_hResumedEvent; // unnamed: no other program can take its signal
};

// Resets the accessory USB port through its host controller "HCD1:"; true when the reset was taken.
bool ResetAccessoryUsbPort();
