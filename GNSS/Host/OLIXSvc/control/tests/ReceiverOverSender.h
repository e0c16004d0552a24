#pragma once
// The receiver state over the real command sender on in-memory ports, with no module and no
// manager: for the parts of receiver control that are tested one at a time.
#include "RecordingHost.h"

#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/receiver/tests/SenderFixture.h"

#include <functional>
#include <memory>

namespace controltest {

class ReceiverOverSender : public olixtest::SenderFixture {
protected:
    // `senderRuns` false: the command sender's thread waits, so nothing is sent.
    void SetUpReceiver(bool senderRuns)
    {
        SenderFixture::SetUp();
        Start(senderRuns);
        files = std::make_unique<CFileManager>();
        state = std::make_unique<CReceiverState>(*files, host);
    }
    // For the derived fixture's TearDown, once what it built over the state is gone.
    void TearDown() override
    {
        if (state)
            state->ReleaseAll();
        state.reset();
        files.reset();
        SenderFixture::TearDown();
    }

    // Stores a module packet of `id`/`subId` from the port's pool, after `fill` has set it.
    void StoreModulePacket(uint32_t id, uint32_t subId, const std::function<void(COLIXPacketBase&)>& fill = {})
    {
        COLIXPacketBase* packet = comm->GetPacketManager().OLIXPool().GetFreePacket(id, subId);
        ASSERT_NE(packet, nullptr);
        if (fill)
            fill(*packet);
        state->StorePacket(*packet);
        packet->Release();
    }

    RecordingHost host;
    std::unique_ptr<CFileManager> files;
    std::unique_ptr<CReceiverState> state;
};

} // namespace controltest
