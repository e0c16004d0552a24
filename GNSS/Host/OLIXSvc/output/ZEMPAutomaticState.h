#pragma once
// What the automatic reports remember between module packets and fix epochs: the times of the
// last reports that go out once per time, the fix summary whose changes send the fix summary
// reports, the last health byte, and the ephemerides announced once a fix uses them.
#include "Host/OLIXSvc/receiver/SatellitePacketTable.h"

#include <cstdint>

// The facts whose change sends the fix summary reports.
struct ZEMPFixSummary {
    uint64_t satellites[6] = {}; // bit per satellite, by system
    uint32_t source = 0;
    uint32_t fixType = 0;
    uint8_t statusFlag = 0;
    uint16_t station = 0;
    uint8_t modeCode = 0;
    uint8_t health0 = 0;
    uint8_t health2 = 0;
    uint32_t versionFlag = 0;
    bool operator==(const ZEMPFixSummary&) const = default;
};

// The last correction's facts that count as a change as well.
struct ZEMPCorrectionSummary {
    uint16_t channel = 0;
    uint8_t flagBit = 0;
    bool operator==(const ZEMPCorrectionSummary&) const = default;
};

// New ephemerides waiting to be announced, per module system code and satellite, with the issue
// they carry.
struct ZEMPPendingEphemerides {
    static constexpr uint32_t kMostSatellites = 39;
    bool marked[eModuleSystemCount][kMostSatellites] = {};
    uint16_t issue[eModuleSystemCount][kMostSatellites] = {};
    bool changed = false;
};

struct ZEMPAutomaticState {
    uint32_t lastTimeOfWeek = 0;    // ms of the last 0x41 sent on a measurement
    uint32_t lastHostReadings = 0;  // ms of the last 0x53
    uint32_t lastMeasurement = 0;   // ms of the last measurement handled
    uint32_t lastSatReports = 0;    // measurement ms of the last satellite reports of an epoch
    uint32_t epochCounter = 0;      // fix epochs since the fix summary reports last went out regardless
    uint8_t lastHealthByte = 255;   // so that the first health packet reports the configuration status
    ZEMPFixSummary summary;
    ZEMPCorrectionSummary correction;
    ZEMPPendingEphemerides pending;
};
