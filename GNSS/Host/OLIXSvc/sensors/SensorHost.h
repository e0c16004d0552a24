#pragma once
// Drives the inertial sensor board on "IUA4:": while at least one client wants sensor events and a
// factory calibration is held, the board's sample stream is switched on; every data packet is
// time-stamped and handed to the sensor manager. The board's factory tables are loaded when the
// service tells the host that the receiver reached its initial off state, the stored calibrations are cleared when a different board
// is fitted, and the calibration is reloaded on request. While the port is open the host holds a run
// request on the receiver as client 3.
#include "Host/OLIXSvc/core/GPSWeekTime.h"
#include "Host/OLIXSvc/module-protocol/DevicePayloads.h"
#include "Host/OLIXSvc/sensors/SensorHostBase.h"
#include "Host/OLIXSvc/sensors/SensorManager.h"
#include "Platform/Handle.h"

#include <cstdint>
#include <optional>

class CSensorHost : public CSensorHostBase {
public:
    enum State : int32_t { eIdle, eOpen, ePoll, eSensorsOn, eRunning, eSensorsOff, eClose };
    enum CustomEvent : int32_t { eCalibrationChange = 1, eInitialOffState = 2 };
    static constexpr uint8_t kPollId = 215;
    static constexpr uint8_t kSensorConfigId = 122;
    static constexpr uint8_t kSensorDataId = 31;
    static constexpr uint8_t kSensorConfigReportId = 32;
    static constexpr uint8_t kSensorCalibrationReportId = 33;
    static constexpr uint8_t kClientId = 3; // the host's run request on the receiver
    static constexpr uint16_t kTableCapacity = 350;
    static constexpr uint16_t kFactoryTableMinimum = 324;
    static constexpr uint16_t kAlignmentTableMinimum = 136;
    // The board's tick counts 16 bits of milliseconds.
    static constexpr int32_t kTickCycle = 65536;

    // `devicePort` stands for the serial port in tests that script the board's bytes.
    explicit CSensorHost(CSensorManager* manager, CPort* devicePort = nullptr);
    ~CSensorHost() override;

    // Asks for a running receiver, then opens "IUA4:" (230400 baud, 8 data bits, odd parity, 1 stop).
    bool HandleInit_Port();
    // Switches the board's sample stream on or off; the board's answer to it is awaited anew.
    int SendSensorConfig(uint8_t enable);
    // The service's word that the receiver reached its initial off state: the host thread loads the
    // board's tables. The service's named event of that state is for other programs; one of them
    // waiting on it could take its signal before this host.
    void ReceiverInitialOff();

    using CSensorHostBase::HandleOLIXPacket;

    int64_t LastSampleTime() const { return m_LastSampleTime; }
    // Whether the last packet taken was timed by the board's tick rather than in plain milliseconds.
    bool TimedByTick() const { return !m_TimeSync; }

protected:
    int HandleOLIXPacket(CByteReader& reader, uint8_t id, uint8_t subId) override;
    int32_t StateMachine(int32_t state, bool entered, bool& enabled, bool timedOut, uint32_t& waitTimeoutMs) override;
    void HandleCustomEvent(int32_t type) override;

private:
    // The packet time of the first sample's time word: plain milliseconds as sent, a tick as
    // milliseconds of the GPS week; nothing (and a log line) for a tick beyond 16 bits.
    std::optional<int64_t> PacketTime(int32_t timeWord);
    // Reads the board's tables and clears the stored calibrations of another board.
    void ReadBoardTables();
    void ApplyBoardTables();
    void PostRunRequest(uint8_t event);

    CSensorManager* m_pManager;
    SensorDataRecord m_SampleRecord{};
    uint8_t m_FactoryTable[kTableCapacity] = {};
    uint16_t m_FactoryTableLength = 0;
    uint8_t m_AlignmentTable[kTableCapacity] = {};
    uint16_t m_AlignmentTableLength = 0;
    uint8_t m_TimeSync = 0;
    CGPSWeekTime m_TimeBase;
    int32_t m_BaseTick = 0;
    int32_t m_LastTick = 0;
    int64_t m_LastSampleTime = 0;
    uint8_t m_HasFactoryCalibration = 0;
    plat::Handle m_hMessageQueue;
    plat::Handle m_hInitialOffEvent; // unnamed: no other program can take its signal
};
