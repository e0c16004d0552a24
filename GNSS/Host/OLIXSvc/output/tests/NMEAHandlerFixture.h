#pragma once
// The NMEA handler over a receiver state store fed module frames, a recording communication manager
// (port 0 reads NMEA unless a case says otherwise), the ZEMP handler, and a file manager of its own
// that a case can close to let the options file be written out.
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"
#include "NMEASentenceText.h"
#include "ReceiverStateFixture.h"
#include "RecordingComm.h"
#include "SampleFrames.h"

#include <functional>
#include <memory>
#include <string>

namespace nmeatest {

class NMEAHandlerTest : public receivertest::ReceiverStateTest {
protected:
    static constexpr uint16_t kWeek = 2300;

    void SetUp() override
    {
        ReceiverStateTest::SetUp();
        m_comm.SetOutput(0, eProtocolNMEA);
        PositionFix& fix = m_fix->Fix();
        fix.source = eFixSourceOlix;
        fix.valid = 1;
        fix.latitude = 0.8;
        fix.longitude = -1.2;
        fix.usedCount = 1;
        fix.usedNumbers[0] = 7;
    }
    void TearDown() override
    {
        m_handler.reset();
        m_zemp.reset();
        m_optionFiles.reset();
        ReceiverStateTest::TearDown();
    }

    void MakeHandler()
    {
        m_handler.reset();
        if (!m_optionFiles)
            m_optionFiles = std::make_unique<CFileManager>();
        m_handler = std::make_unique<CNMEAOutputHandler>(&m_comm, m_optionFiles.get());
        m_zemp = std::make_unique<CZEMPOutputHandler>(&m_comm, nullptr);
    }
    // Lets the file writer finish what the handler queued.
    void SettleFiles()
    {
        m_handler.reset();
        m_optionFiles.reset();
    }

    // A module packet of `id`/`subId` whose record `fill` set, as the module port delivers it; the
    // store keeps it and the handler sees it; the receiver's own reference is given back.
    template <class Record>
    void Deliver(uint32_t id, uint32_t subId, const std::function<void(Record&)>& fill)
    {
        std::unique_ptr<COLIXPacketBase> made = CreateModulePacket(id);
        made->SetSubId(subId);
        fill(*RecordOf<Record>(*made));
        auto raw = std::make_unique<OLIXRawPacket>();
        ASSERT_TRUE(made->Encode(*raw));
        COLIXPacketBase* packet = Receive(receivertest::Bytes(raw->data, raw->data + raw->length));
        ASSERT_NE(packet, nullptr);
        m_state->StorePacket(*packet);
        m_handler->HandleOLIXPacket(packet, m_state.get(), m_zemp.get());
        packet->Release();
    }
    void Measurement(uint32_t msOfWeek)
    {
        Deliver<MeasurementRecord>(4, 1, [&](MeasurementRecord& r) {
            r.timeOfWeek = msOfWeek;
            r.channels[0].satelliteNumber = 7;
            r.channels[0].carried = true;
            r.channelCount = 1;
        });
    }
    // One selected fix at `timeOfWeek`, with the time base set to it, as the state manager runs it.
    uint32_t Epoch(double timeOfWeek)
    {
        m_fix->Fix().timeOfWeek = timeOfWeek;
        CTimeBase::GetInstance()->SetWeekTime(timeOfWeek, kWeek, 0.0);
        m_handler->SetCurrentFix(m_fix.get());
        const uint32_t sent = m_handler->OutputEpoch(m_state.get(), m_zemp.get());
        m_handler->ClearEpochFlag();
        return sent;
    }
    // The sentence names a port received since the last call.
    std::vector<std::string> Received(uint32_t port)
    {
        std::vector<std::string> names;
        for (const Fields& fields : SplitSentences(m_comm.Sent(port)))
            names.push_back(fields[0].substr(2));
        m_comm.ClearSent();
        return names;
    }
    // A set request from `source` with the payload of the request's set form.
    std::unique_ptr<CZEMPPacket> Request(uint32_t id, const olixtest::Bytes& payload, uint32_t source)
    {
        auto request = std::make_unique<CZEMPPacket>();
        EXPECT_TRUE(request->ParseFraming(*olixtest::ZEMPRecord(true, id, payload), true));
        request->SetSourcePort(source);
        return request;
    }

    RecordingComm m_comm{8};
    std::unique_ptr<CFileManager> m_optionFiles;
    std::unique_ptr<CNMEAOutputHandler> m_handler;
    std::unique_ptr<CZEMPOutputHandler> m_zemp;
    std::unique_ptr<CPositionFixPacket> m_fix = std::make_unique<CPositionFixPacket>();
};

} // namespace nmeatest
