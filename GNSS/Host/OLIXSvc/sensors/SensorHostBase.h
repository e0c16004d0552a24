#pragma once
// The common base of the sensor board host and the rangefinder host. Both devices speak the module
// framing over a serial port at 230400 baud. The base owns one thread that waits on a small table of
// events (enable, disable, stop, port data and up to five of the subclass's own), reads and frames
// the device's bytes, records its acknowledgements, hands every other packet to the subclass and
// steps the subclass's state machine after each wake-up.
#include "Host/OLIXSvc/comms/SerialHandler.h"
#include "Host/OLIXSvc/core/ThreadedClass.h"
#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "Platform/Handle.h"
#include "Sensor/Senslink/EngineSubscribers.h"

#include <cstdint>
#include <string_view>

class CSensorHostBase : public CThreadedClass {
public:
    static constexpr uint32_t kBaudRate = 230400;
    static constexpr uint32_t kAckTimeoutMs = 1000;
    static constexpr uint32_t kReadChunk = 4096;
    static constexpr int32_t kMaxHandles = 10;
    static constexpr uint8_t kAckId = 17;
    // Slots of the wait table.
    enum : int32_t { eEnableSlot = 0, eDisableSlot = 1, eStopSlot = 2, ePortDataSlot = 3, eFirstCustomSlot = 4 };

    struct Ack {
        uint8_t id = 0;
        uint8_t subId = 0;
        uint8_t status = 0;
        uint32_t reason = 0;
        uint8_t received = 0;
    };

    // Makes the events; the enable and disable events are named so that client processes can set them.
    // The host is enabled while a client wants `engine`. `devicePort` is the port the device is read
    // from and written to; null for the host's own serial port, which OpenDevicePort opens.
    CSensorHostBase(const char* threadName, const char* enableEventName, const char* disableEventName,
                    senslink::Engine engine, CPort* devicePort = nullptr);
    // A subclass stops the host in its own destructor, before the thread could step a machine that is
    // half gone.
    ~CSensorHostBase() override;

    // Starts the host afresh at state 0 (the first pass counts as entered); the thread is made once.
    bool StartHost();
    // Sets the stop event and waits for the thread. The device port and the device are left as they are.
    bool StopHost();

    // The thread body: wait, dispatch, then one state-machine step unless stopped. The enabled flag is
    // whether clients want the engine, read at the start and on every enable or disable event.
    void Run() override;
    // Reads everything waiting on the device port in chunks and dispatches the frames; returns 1.
    int HandleOLIXPacket();

    // Sends a module frame with this ID and sub-ID and no payload; the acknowledgement is awaited anew.
    void SendCommand(uint8_t id, uint8_t subId);
    // `timedOut` := more than 1000 ms since the last command went out. Returns 1 with `status` when the
    // held acknowledgement names this ID and sub-ID; an acknowledgement of another command is dropped.
    int CheckAck(uint8_t id, uint8_t subId, uint8_t& timedOut, uint8_t& status);
    // The device's answer to the command `id`/`subId`: 1 confirmed (a non-zero status), -1 refused or
    // not answered within 1000 ms of the send, 0 still awaited.
    int CheckAnswer(uint8_t id, uint8_t subId);
    // Whether the handheld is suspending, resuming or rebooting (by the system power state's name).
    int IsDeviceSuspendingOrResuming();

    const plat::Handle& StopEvent() const { return m_handles[eStopSlot]; }
    const plat::Handle& EnableEvent() const { return m_handles[eEnableSlot]; }
    const plat::Handle& DisableEvent() const { return m_handles[eDisableSlot]; }
    // The event that wakes the host for device data: the host's own while the serial port is closed.
    const plat::Handle& PortDataEvent() const { return m_handles[ePortDataSlot]; }
    int32_t HandleCount() const { return m_handleCount; }
    bool HasThread() const { return m_hThread != nullptr; }

    Ack m_Ack;
    int32_t m_CurrentState = 0;
    int32_t m_PreviousState = -1;

protected:
    // A packet other than an acknowledgement; the base ignores it.
    virtual int HandleOLIXPacket(CByteReader& reader, uint8_t id, uint8_t subId);
    // One step of the device's state machine; returns the next state.
    virtual int32_t StateMachine(int32_t state, bool entered, bool& enabled, bool timedOut, uint32_t& waitTimeoutMs);
    // A custom event of type `type` was set.
    virtual void HandleCustomEvent(int32_t type);

    // Adds an auto-reset event of `type` to the wait table, named unless `name` is empty, and returns
    // it; null once five are held.
    plat::Handle AddCustomEvent(int32_t type, std::string_view name);
    // Opens the host's serial port "<prefix><number>:" at 230400 baud and waits on its data event.
    bool OpenDevicePort(uint8_t number, const char* prefix, uint8_t dataBits, uint8_t parity, uint8_t stopBits);
    // Closes it and waits on the host's own port-data event again.
    void CloseDevicePort();
    // Hands a built frame to the device port.
    void WriteDevice(const uint8_t* data, uint32_t length);

    OLIXPacketOut m_CommandPacket;
    uint32_t m_LastCommandTick = 0;

private:
    void DispatchFrame(const OLIXRawPacket& frame);

    plat::Handle m_handles[kMaxHandles];
    int32_t m_customTypes[kMaxHandles] = {};
    plat::Handle m_ownPortDataEvent;
    int32_t m_handleCount = eFirstCustomSlot;
    senslink::EngineSubscribers m_subscribers;
    CSerialHandler m_serialPort;
    CPort* m_devicePort;
    OLIXPacketParser m_parser;
    uint8_t m_readBuffer[kReadChunk];
};
