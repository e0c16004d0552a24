#pragma once
// The stored sensor calibrations: the factory record, the temperature calibrations in "maa_%d.bin"
// (and "maawl_%d.bin", made with the rangefinder on) for whole temperatures from -20 to 50 degrees,
// and the fast magnetometer calibrations "mag.bin" and "magwl.bin". The store finds them and composes
// one record for a board temperature and rangefinder state, published as "AggSns".
#include "Host/OLIXSvc/sensors/CalibrationRecord.h"

#include "Platform/Clock.h"

#include <array>
#include <cstdint>

class CCalibrationStore {
public:
    static constexpr const char* kFolder = "\\windows\\OLIXData\\SnState\\";
    static constexpr int kLowestTemperature = -20;
    static constexpr int kTemperatures = 71; // -20 to 50 degrees

    enum Slot {
        eSlotMag,           // "mag.bin"
        eSlotMagLaser,      // "magwl.bin"
        eSlotFactory,
        eSlotNewest,        // the newest "maa_%d.bin"
        eSlotNewestLaser,   // the newest "maawl_%d.bin"
        eSlotLower,         // the calibration next below the temperature
        eSlotUpper,         // the calibration next above it
        eSlotComposed,
        eSlotLocked,
        eSlotCount
    };
    // Temperature table entries.
    enum : uint8_t { eNoCalibration = 0, eCalibrationFile = 1, eFactoryCalibration = 2 };

    // Reads SENSOR_LASER_COMP and SENSOR_LOCK_CAL_TEMP, then scans the folder.
    CCalibrationStore();
    virtual ~CCalibrationStore() = default;
    CCalibrationStore(const CCalibrationStore&) = delete;
    CCalibrationStore& operator=(const CCalibrationStore&) = delete;

    // Finds the temperature calibrations, the newest of each kind and the magnetometer files.
    void Scan();
    // Reads the folder's file `name`: true when it holds a sound record (its first 324 bytes), which
    // then goes into `slot` unless that is -1. `time`, when given, receives the last-write time (0 for
    // a missing file). A file too short or holding non-numbers is refused with a log line.
    bool LoadRecordFile(const char* name, int slot, plat::FileTime* time = nullptr);
    // The factory record joins the calibrations; its own temperature counts as a calibrated one.
    void HoldFactoryRecord(const CalibrationRecord& record);
    // Composes the record for board temperature `t` (degrees) and rangefinder state `rangefinderOn`:
    // returns 1 when the accelerometer model is trusted for `t` (a calibration within 7.5 degrees).
    uint8_t GetCalibrationComposition(float t, uint8_t rangefinderOn, const CalibrationRecord** composed,
                                      float& referenceDip, uint8_t& rangefinderCompensated);

    const CalibrationRecord& Record(Slot slot) const { return m_slots[slot]; }
    bool IsValid(Slot slot) const { return m_valid[slot] != 0; }
    uint8_t TemperatureEntry(int temperature) const { return m_temperatures[temperature - kLowestTemperature]; }
    uint8_t RangefinderTemperatureEntry(int temperature) const
    {
        return m_rangefinderTemperatures[temperature - kLowestTemperature];
    }
    int32_t TemperatureFileCount() const { return m_temperatureFileCount; }

private:
    // The temperature table index of the calibration next below (step -1) or above (+1) `from`, or -1.
    int FindNeighbour(int from, int step) const;
    // Fills `slot` from the neighbour at table index `index`: its file, or the factory record.
    void LoadNeighbour(int index, Slot slot);
    void ComposeAccelModel(float t, int lower, int upper, uint8_t& validity);
    void ComposeMagModel(uint8_t rangefinderOn, float& referenceDip, uint8_t& rangefinderCompensated);

    std::array<CalibrationRecord, eSlotCount> m_slots{};
    std::array<uint8_t, kTemperatures> m_temperatures{};
    std::array<uint8_t, kTemperatures> m_rangefinderTemperatures{};
    std::array<uint8_t, eSlotCount> m_valid{};
    int32_t m_temperatureFileCount = 0;
    uint8_t m_rangefinderCompensation = 1;
    int32_t m_lockedIndex = -1;
};
