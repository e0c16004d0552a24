#pragma once
// The ZEMP handler over a receiver state store fed module frames as the module port delivers them,
// with client ports that keep every frame, a platform with power readings, and selected fixes as
// the state manager hands them over. Frames are read back by the independent decoder.
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"
#include "Platform/ManualClock.h"
#include "ReceiverStateFixture.h"
#include "ZEMPPowerHost.h"
#include "ZEMPReportDecoder.h"
#include "ZEMPTestPorts.h"

#include <functional>
#include <memory>
#include <vector>

namespace zemptest {

using zempcheck::Bytes;

class ZEMPAutoTest : public receivertest::ReceiverStateTest {
protected:
    static constexpr uint32_t kPorts = 4;

    void SetUp() override
    {
        ReceiverStateTest::SetUp();
        m_handler = std::make_unique<CZEMPOutputHandler>(&m_ports, nullptr);
        m_handler->SetHostManager(&m_host);
        m_handler->SetNewerFraming(true);
        m_fix->Fix().source = eFixSourceOlix;
        m_fix->Fix().valid = 1;
    }
    void TearDown() override
    {
        m_handler.reset();
        ReceiverStateTest::TearDown();
    }

    // A module packet whose record `fill` set, received, stored and handed to the handler as the
    // state manager does; the receiver's own reference is given back.
    template <class Record>
    void Deliver(uint32_t id, uint32_t subId, const std::function<void(Record&)>& fill = {})
    {
        COLIXPacketBase* packet = Receive(receivertest::EncodeFrame<Record>(id, subId, fill));
        ASSERT_NE(packet, nullptr) << "frame " << id << "/" << subId;
        m_state->StorePacket(*packet);
        m_handler->HandleOLIXPacket(packet, m_state.get());
        packet->Release();
    }

    void Config(uint32_t reason = 0)
    {
        Deliver<ConfigRecord>(19, 1, [&](ConfigRecord& r) { r.reason = reason; });
    }
    void Selection(uint8_t status = 4)
    {
        Deliver<SVSelectionRecord>(14, 0, [&](SVSelectionRecord& r) {
            r.status = status;
            r.count = 1;
            r.satelliteNumbers[0] = 7;
        });
    }
    void Health(uint8_t byte0, uint8_t byte2 = 1)
    {
        Deliver<HealthRecord>(15, 0, [&](HealthRecord& r) {
            r.bytes[0] = byte0;
            r.bytes[2] = byte2;
        });
    }
    void NoFix(uint32_t ms)
    {
        Deliver<NoFixRecord>(2, 0, [&](NoFixRecord& r) { r.timeOfWeek = ms; });
    }
    // Port 0 without position and velocity reports of its own, and the configuration, selection
    // and health that the fix summary reports need.
    void SummaryOnPortZero()
    {
        m_handler->PortOptions(0).positionByte = 0;
        m_handler->PortOptions(0).velocityByte = 0;
        Config();
        Selection();
        Health(1);
    }
    // A full fix that uses GPS satellite 7 with ephemeris issue `issue`.
    void FullFix(uint32_t ms, uint8_t issue)
    {
        Deliver<FixRecord>(3, 1, [&](FixRecord& r) {
            r.timeOfWeek = ms;
            r.usedCount = 1;
            r.usedNumbers[0] = 7;
            r.usedSystems[0] = 0;
            r.usedEphemerisIssues[0] = issue;
        });
    }
    void Ephemeris(uint8_t satellite, uint16_t issue)
    {
        Deliver<NavRecord>(6, eModuleGps, [&](NavRecord& r) {
            r.satelliteNumber = satellite;
            r.gps.ephemerisSatellite = satellite;
            r.gps.orbit.perSatelliteWord = issue;
        });
    }
    // A complete measurement epoch at `ms` in state `state` with one GPS satellite.
    void Measurement(uint32_t ms, uint8_t state)
    {
        Deliver<MeasurementRecord>(4, 1, [&](MeasurementRecord& r) {
            r.timeOfWeek = ms;
            r.timeStatus = state;
            r.channelCount = 1;
            r.channels[0].satelliteNumber = 7;
            r.channels[0].carried = true;
        });
    }
    // One selected fix at `ms` as the state manager hands it over.
    void Epoch(uint32_t ms)
    {
        m_fix->Fix().timeOfWeek = ms / 1000.0;
        m_state->SetCurrentFix(*m_fix);
        m_handler->OutputEpoch(m_state.get());
    }

    // The newer-framing ids of the frames a port received since the last Forget.
    std::vector<uint32_t> Ids(uint32_t port)
    {
        std::vector<uint32_t> ids;
        for (const Bytes& frame : m_ports.Sent(port)) {
            const auto report = zempcheck::DecodeFrame(frame, 1, false);
            EXPECT_TRUE(report);
            ids.push_back(report ? report->id : 0);
        }
        return ids;
    }
    void Forget() { m_ports.Forget(); }

    plat::ManualClock m_clock; // GPS time stands where the last fix put it
    ZEMPTestPorts m_ports{kPorts};
    PowerReadingsHost m_host;
    std::unique_ptr<CZEMPOutputHandler> m_handler;
    std::unique_ptr<CPositionFixPacket> m_fix = std::make_unique<CPositionFixPacket>();
};

// Newer-framing ids of classic ids, for expectations.
inline std::vector<uint32_t> Newer(std::initializer_list<uint32_t> classic)
{
    std::vector<uint32_t> ids;
    for (uint32_t id : classic)
        ids.push_back(zempcheck::NewerId(id));
    return ids;
}

} // namespace zemptest
