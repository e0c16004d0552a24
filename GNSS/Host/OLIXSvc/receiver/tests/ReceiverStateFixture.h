#pragma once
// A receiver state store fed module frames as the module port delivers them: each packet is built,
// encoded into its wire frame by its class's codec, read back by the module frame parser and
// parsed into an object of the module-packet pool. At the end every pool object must be free again.
#include "Host/OLIXSvc/comms/OLIXPacketPool.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace receivertest {

using Bytes = std::vector<uint8_t>;

// The wire frame of a packet of `id` and `subId` whose record `fill` has set.
template <class Record>
Bytes EncodeFrame(uint32_t id, uint32_t subId, const std::function<void(Record&)>& fill);
// The frame of a packet whose record is left as its class builds it.
Bytes PlainFrame(uint32_t id, uint32_t subId);

class ReceiverStateTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The frame through the parser into a pool object; null when either refuses it.
    COLIXPacketBase* Receive(const Bytes& frame, double receiveTime = 0.0);

    // Receives the packet, stores it and gives back the receiver's own reference, as the state
    // manager does. Returns the pool object (which the store may now hold).
    template <class Record>
    COLIXPacketBase* Feed(uint32_t id, uint32_t subId, const std::function<void(Record&)>& fill = {},
        double receiveTime = 0.0)
    {
        COLIXPacketBase* packet = Receive(EncodeFrame<Record>(id, subId, fill), receiveTime);
        if (!packet) {
            ADD_FAILURE() << "frame " << id << "/" << subId << " was not received";
            return nullptr;
        }
        m_state->StorePacket(*packet);
        packet->Release();
        return packet;
    }

    // The number of pool objects held by anyone.
    uint32_t HeldPackets();

    olixtest::TempDataRoot m_root;
    LogCapture m_log;
    std::unique_ptr<COLIXPacketPool> m_pool;
    std::unique_ptr<CFileManager> m_files;
    std::unique_ptr<CReceiverState> m_state;
};

} // namespace receivertest
