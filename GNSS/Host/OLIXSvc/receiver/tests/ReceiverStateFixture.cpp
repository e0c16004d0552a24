/*
 * Builds module frames for the receiver-state tests and gives each test a fresh pool, file manager
 * and receiver state. EncodeFrame and PlainFrame create a packet by id from the module packet
 * table, set its sub-ID, fill its record if asked, and encode it. Receive passes those bytes
 * through the frame parser and the pool. SetUp resets the time base, then builds the pool, the
 * file manager and the state in that order, since each takes the one before. TearDown destroys the
 * state first, so its references are returned before the pool is checked.
 */
#include "ReceiverStateFixture.h"

#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"

namespace receivertest {

namespace {

// A failed encode gives empty bytes, which Receive then turns into null.
Bytes Encode(COLIXPacketBase& packet)
{
    auto out = std::make_unique<OLIXRawPacket>();
    if (!packet.Encode(*out))
        return {};
    return Bytes(out->data, out->data + out->length);
}

} // namespace

template <class Record>
Bytes EncodeFrame(uint32_t id, uint32_t subId, const std::function<void(Record&)>& fill)
{
    std::unique_ptr<COLIXPacketBase> packet = CreateModulePacket(id);
    packet->SetSubId(subId);
    // RecordOf gives null when the packet for `id` has no record of this type, and the frame is
    // then empty.
    Record* record = RecordOf<Record>(*packet);
    if (!record)
        return {};
    // An empty `fill` leaves the record as the packet class built it.
    if (fill)
        fill(*record);
    return Encode(*packet);
}

Bytes PlainFrame(uint32_t id, uint32_t subId)
{
    std::unique_ptr<COLIXPacketBase> packet = CreateModulePacket(id);
    packet->SetSubId(subId);
    return Encode(*packet);
}

// The template is defined only in this file, so every record type the tests use must be
// instantiated here, or linking fails.
#define RECEIVERTEST_RECORD(Record) \
    template Bytes EncodeFrame<Record>(uint32_t, uint32_t, const std::function<void(Record&)>&);
RECEIVERTEST_RECORD(NoFixRecord)
RECEIVERTEST_RECORD(FixRecord)
RECEIVERTEST_RECORD(RTKNoFixRecord)
RECEIVERTEST_RECORD(RTKFixRecord)
RECEIVERTEST_RECORD(MeasurementRecord)
RECEIVERTEST_RECORD(AlmanacRecord)
RECEIVERTEST_RECORD(NavRecord)
RECEIVERTEST_RECORD(UTCRecord)
RECEIVERTEST_RECORD(IonoRecord)
RECEIVERTEST_RECORD(GPSMessageRecord)
RECEIVERTEST_RECORD(AlmanacHealthRecord)
RECEIVERTEST_RECORD(RawNavRecord)
RECEIVERTEST_RECORD(WAASMessageRecord)
RECEIVERTEST_RECORD(WAASIonoRecord)
RECEIVERTEST_RECORD(GalSysDataRecord)
RECEIVERTEST_RECORD(PlatformRecord)
RECEIVERTEST_RECORD(ConfigRecord)
RECEIVERTEST_RECORD(DGPSConfigRecord)
RECEIVERTEST_RECORD(FeatureConfigRecord)
RECEIVERTEST_RECORD(SVMaskRecord)
RECEIVERTEST_RECORD(AntennaConfigRecord)
RECEIVERTEST_RECORD(SVSelectionRecord)
RECEIVERTEST_RECORD(HealthRecord)
RECEIVERTEST_RECORD(LastCorrectionRecord)
RECEIVERTEST_RECORD(ExtCorrectionRecord)
RECEIVERTEST_RECORD(RFPowerRecord)
#undef RECEIVERTEST_RECORD

void ReceiverStateTest::SetUp()
{
    CTimeBase::DeleteInstance(); // a fresh clock at week 0 for each case
    m_pool = std::make_unique<COLIXPacketPool>();
    m_files = std::make_unique<CFileManager>();
    m_files->SetModulePacketPool(m_pool.get());
    m_state = std::make_unique<CReceiverState>(*m_files, *CPellowHostManager::GetInstance());
}

void ReceiverStateTest::TearDown()
{
    // Destroying the state first returns its references, so the held count checks only leaks.
    m_state.reset();
    EXPECT_EQ(HeldPackets(), 0u) << "the store kept a reference";
    m_files->CloseAll();
}

COLIXPacketBase* ReceiverStateTest::Receive(const Bytes& frame, double receiveTime)
{
    OLIXPacketParser parser;
    uint32_t consumed = 0;
    const OLIXRawPacket* raw = nullptr;
    // The parser may consume bytes without producing a packet. The loop feeds what is left until a
    // packet appears or the frame is used up, and a damaged frame gives null.
    while (!raw && consumed < frame.size())
        raw = parser.ParseData(frame.data() + consumed, static_cast<uint32_t>(frame.size() - consumed), &consumed);
    if (!raw)
        return nullptr;
    // The pool may refuse the parsed frame and return null. The receive time is set only on a
    // packet it accepts.
    COLIXPacketBase* packet = m_pool->ParsePacket(*raw);
    if (packet)
        packet->SetReceiveTime(receiveTime);
    return packet;
}

uint32_t ReceiverStateTest::HeldPackets()
{
    uint32_t held = 0;
    // Counts every pool object that is not free, whoever holds it.
    m_pool->ForEach([&](COLIXPacketBase& packet) { held += !packet.IsFree(); });
    return held;
}

} // namespace receivertest
