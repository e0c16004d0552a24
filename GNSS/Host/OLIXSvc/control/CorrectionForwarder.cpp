/*
 * Forwards client correction bytes to the module through the receiver manager's command sender,
 * limited by a line share sized from the configured PORT0 settings; status words from correction
 * settings go to the host manager.
 */
#include "Host/OLIXSvc/control/CorrectionForwarder.h"

#include "Host/OLIXSvc/comms/PortConfiguration.h"
#include "Host/OLIXSvc/control/ReceiverStateManagerWrapper.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"

namespace {

// What the module line carries at the configured settings of "PORT0"; a line configured without a
// rate is reckoned at the default's.
double ModuleLineBytesPerSecond()
{
    // A missing PORT0 entry, or one whose baud index gives rate 0, falls back to the default PORT0
    // entry.
    const PortEntry* configured = PortConfiguration::GetInstance()->Entry(PortConfiguration::kPort0Index);
    if (configured && BaudRateOf(configured->baudIndex) != 0)
        return CCorrectionLineShare::LineBytesPerSecond(*configured);
    return CCorrectionLineShare::LineBytesPerSecond(PortConfiguration::DefaultEntry(PortConfiguration::kPort0Index));
}

} // namespace

CCorrectionForwarder::CCorrectionForwarder(CReceiverStateManagerWrapper* receiver)
    : m_receiver(receiver), m_lineShare(ModuleLineBytesPerSecond())
{
}

void CCorrectionForwarder::ForwardCorrections(CCorrectionsPacket& packet)
{
    const OLIXRawPacket& raw = packet.GetRecord();
    // Clamps the stated length to the buffer capacity, so a larger length field never sends bytes
    // past the packet's data.
    const uint32_t count = raw.length < OLIXRawPacket::kDataCapacity ? raw.length : OLIXRawPacket::kDataCapacity;
    CReceiverStateManager& manager = m_receiver->GetManager();
    // The share is charged before sending; a refused packet is not sent and is recorded against
    // its source port and id.
    if (m_lineShare.Take(count))
        manager.CommandSender().SendCorrectionData(raw.data, count);
    else
        manager.Refusals().Refuse(packet.GetSourcePort(), packet.GetId(),
            "Corrections dropped: over their share of the module line");
}

uint32_t CCorrectionForwarder::NotifySettings(const CorrectionSettings& settings)
{
    if (settings.flags & CorrectionSettings::kStatusWordFlag)
        CPellowHostManager::GetInstance()->SetStatusWord(static_cast<uint32_t>(settings.statusWord));
    // Returns 1 whether or not a status word was present.
    return 1;
}
