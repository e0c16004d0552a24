#include "Host/OLIXSvc/control/CorrectionForwarder.h"

#include "Host/OLIXSvc/control/ReceiverStateManagerWrapper.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"

void CCorrectionForwarder::ForwardCorrections(CCorrectionsPacket& packet)
{
    const OLIXRawPacket& raw = packet.GetRecord();
    const uint32_t count = raw.length < OLIXRawPacket::kDataCapacity ? raw.length : OLIXRawPacket::kDataCapacity;
    const bool dropped = !m_lineShare.Take(count);
    if (dropped && !m_dropping)
        CReporter::LogError("Corrections dropped: over their share of the module line");
    m_dropping = dropped;
    if (!dropped)
        m_receiver->GetManager().CommandSender().SendCorrectionData(raw.data, count);
}

uint32_t CCorrectionForwarder::NotifySettings(const CorrectionSettings& settings)
{
    if (settings.flags & CorrectionSettings::kStatusWordFlag)
        CPellowHostManager::GetInstance()->SetStatusWord(static_cast<uint32_t>(settings.statusWord));
    return 1;
}
