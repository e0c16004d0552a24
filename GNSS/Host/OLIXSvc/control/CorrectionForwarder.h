#pragma once
// Sends the correction data that client ports give to the module, through the running receiver
// state manager's command sender, within the corrections' share of the module line.
#include "Host/OLIXSvc/control/CorrectionLineShare.h"
#include "Host/OLIXSvc/control/CorrectionSink.h"

class CReceiverStateManagerWrapper;

class CCorrectionForwarder final : public CCorrectionSink {
public:
    // `receiver` may be given before it is built; it is used only once packets flow. The module
    // line's rate is that of "PORT0" in the port configuration.
    explicit CCorrectionForwarder(CReceiverStateManagerWrapper* receiver);

    void OnModulePacket(COLIXPacketBase&) override {}
    // One module command 120 per correction packet, its bytes exactly as received; a packet over the
    // corrections' share of the line is dropped, and the drops of a burst are logged once with their
    // count, as the receiver's refused requests are.
    void ForwardCorrections(CCorrectionsPacket& packet) override;
    // Passes the status word on when the settings carry it; 1.
    uint32_t NotifySettings(const CorrectionSettings& settings) override;

private:
    CReceiverStateManagerWrapper* m_receiver;
    CCorrectionLineShare m_lineShare;
};
