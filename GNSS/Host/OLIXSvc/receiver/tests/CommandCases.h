#pragma once
// Every command builder as the tests call it: the frame it must send, written here by hand from the
// frame and payload layouts, and the response it awaits. The frame tests run them against
// in-memory ports, the transcript against the virtual module.
#include "CommandFrame.h"

#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/FixPackets.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/receiver/OLIXOutputHandler.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>

namespace olixtest::frames {

// The port the builders are given: the module port.
inline constexpr uint32_t kCommandPort = 7;

// Stored packets with a few distinctive fields, among them 0x80 bytes that go out doubled and
// record fields that no payload carries.
struct Stored {
    Stored()
    {
        UTCRecord& u = utc.GetRecord();
        u.bytes0[0] = 0xAA;
        u.value8 = 0x01020304;
        u.referenceTime = 1.0f;
        u.leapSeconds = 18;
        u.referenceWeek = 2300;
        u.leapChangeWeek = -1;
        u.byte26 = 7;

        iono.GetRecord().coefficients[0] = 0x04030201;
        iono.GetRecord().coefficients[7] = 0x80;
        iono.GetRecord().byte32 = 0x80;

        AlmanacRecord& g = gpsAlmanac.GetRecord();
        g.satelliteNumber = 12;
        g.systemIndex = 0;
        g.kepler.eccentricity = 0.5f;
        g.kepler.week = 2300;
        g.kepler.health = 0x0180;

        // Stored under a stale sub-ID: the record's system index (GLONASS) decides the layout.
        AlmanacRecord& r = glonassAlmanac.GetRecord();
        r.satelliteNumber = 5;
        r.systemIndex = 2;
        r.glonass.values2[0] = 1.0;
        r.glonass.word66 = 0x0102;
        r.glonass.byte68 = 3;
        r.glonass.byte69 = 4;
        r.glonass.byte70 = 5;
        r.glonass.byte71 = -1;

        AlmanacHealthRecord& h = health.GetRecord();
        h.byte0 = 1;
        for (uint8_t i = 0; i < AlmanacHealthRecord::kGpsSatellites; ++i)
            h.health[i] = static_cast<uint8_t>(i + 1);
        h.lastByte = 0x80;

        ConfigRecord& c = config.GetRecord();
        c.positionMode = 1;
        c.dgpsMode = 2;
        c.operatingParameter = 3;
        c.Byte<78>() = 0x44;
        c.Byte<90>() = 0x80;
        c.byte91 = 0x55;
        c.bytes92to95[0] = 9;
        c.bytes92to95[1] = 10;
        c.bytes92to95[2] = 11;
        c.bytes92to95[3] = 12;
        c.wordSettingA = 0x1FF;
        c.settingTable[0][3] = 7;
        c.settingTable[6][25] = 9;
        c.doubleSetting = 2.0;
        c.wordSettingB = 0x102;
        c.shortSettings[0] = 1;
        c.shortSettings[1] = -1;
        c.correctionAgeLimits[0] = 60;
        c.correctionAgeLimits[1] = 99;
        c.correctionAgeLimits[7] = 30;
        c.bytes317to319[0] = 0x11;
        c.bytes317to319[1] = 0x12;
        c.bytes317to319[2] = 0x13;
        c.byte336 = 0x21;
        c.elevationMask = 0.25f;
        c.signalMask = 1.0f;
        c.floatSettings9to12[3] = -2.0f;
        c.byte345 = 0x31;
        config.SetSubId(1);

        DGPSConfigRecord& d = dgps.GetRecord();
        d.stationId = -2;
        d.source = 3;
        d.byte7 = 4;
        d.field8 = 0xBEEF;
        d.byte10 = 5;
        d.sbasSatellites[0] = 1;
        d.sbasSatellites[38] = 0x80;
        d.byte50 = 6;
        d.byte51 = 7;

        feature.GetRecord().egpsSwitch = 1;

        mask.GetRecord().system = 2;
        mask.GetRecord().count = 3;
        mask.GetRecord().masks[0] = 1;
        mask.GetRecord().masks[2] = 1;

        antenna.GetRecord().antennaValue = -1;
        antenna.GetRecord().antennaByte = -3;

        FixRecord& f = fix.GetRecord();
        f.latitude = 1.0;
        f.longitude = -0.5;
        f.altitude = 99.0;
        f.ellipsoidHeight = 100.25;
        f.clockDrift = 0.5f;
    }

    CUTCPacket utc;
    CIonoPacket iono;
    CAlmanacPacket gpsAlmanac;
    CAlmanacPacket glonassAlmanac;
    CAlmanacHealthPacket health;
    CConfigPacket config;
    CDGPSConfigPacket dgps;
    CFeatureConfigPacket feature;
    CSVMaskPacket mask;
    CAntennaConfigPacket antenna;
    CFixPacket fix;
};

struct CommandCase {
    const char* name;
    void (*build)(COLIXOutputHandler&, Stored&);
    uint8_t id;
    uint8_t subId;
    Bytes payload;
    uint8_t awaitedId = 0; // 0: awaits nothing
    uint8_t awaitedSubId = 0;
    uint32_t measRate = 0; // OLIX_MEAS_RATE written to the configuration file; 0: none written
    bool answerable = true; // no module packet of the awaited kind exists
};

// Every builder, some in several forms.
std::span<const CommandCase> CommandCases();

void PrintTo(const CommandCase& c, std::ostream* out);

// Writes OLIX_MEAS_RATE into the configuration file under the data root `root`.
void WriteMeasurementRate(const std::filesystem::path& root, uint32_t rate);

} // namespace olixtest::frames
