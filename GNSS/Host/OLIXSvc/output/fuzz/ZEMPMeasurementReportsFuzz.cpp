// A measurement epoch made of fuzz data (every field, counts and indices included, at any value)
// through every measurement report in both framings. Six control bytes lead: measurement mode,
// signal selector, page, first index, system count and system. Each report must decode with its
// own framing, and the pool must be free again afterwards.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/output/ZEMPPacketPool.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/output/ZEMPReports.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Every frame ends with its trailer and fits the out-packet.
void Check(OLIXPacketOut* packet, bool newer)
{
    if (!packet)
        return;
    const uint8_t* frame = packet->GetData();
    const uint32_t length = packet->GetLength();
    if (length < 4 || length > CByteWriter::kCapacity || frame[0] != (newer ? 0x80 : 0x10) ||
        frame[length - 2] != (newer ? 0x80 : 0x10) || frame[length - 1] != (newer ? 0x01 : 0x03))
        std::abort();
    packet->References().Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kControls = 6;
    if (size < kControls || size > kControls + sizeof(MeasurementRecord))
        return 0;
    static CZEMPPacketPool pool;
    static bool newerFraming = true;
    static CZEMPReports reports(pool, newerFraming);
    static auto options = [] {
        auto fresh = std::make_unique<ZEMPPortOptions>();
        fresh->Reset();
        return fresh;
    }();
    auto epoch = std::make_unique<MeasurementRecord>();
    std::memset(epoch.get(), 0, sizeof *epoch);
    std::memcpy(epoch.get(), data + kControls, size - kControls);
    epoch->timeStatus = 5; // every generator builds
    options->measurementMode = static_cast<uint8_t>(1 + data[0] % 3);
    for (bool newer : {false, true}) {
        newerFraming = newer;
        Check(reports.GenSignalLevels_0x47(data[1] & 1, epoch.get()), newer);
        for (uint32_t entry = 0; entry <= MeasurementRecord::kChannels; ++entry)
            Check(reports.GenSatTracking_0x5C(entry, epoch.get()), newer);
        Check(reports.GenMeasRecord_0x6F01(epoch.get(), *options), newer);
        Check(reports.GenMeasAux_0x6F10(epoch.get(), *options), newer);
        Check(reports.GenGNSSMeasHeader_0x6F20(epoch.get(), data[2], *options, data[3], data[4]), newer);
        Check(reports.GenGNSSMeasBlock_0x6F21(epoch.get(), *options, data[2], data[3], data[4], data[5]), newer);
        for (uint8_t system = 0; system < 6; ++system)
            Check(reports.GenGNSSMeasBlock_0x6F21(epoch.get(), *options, 0, 0, 44, system), newer);
        Check(reports.GenGNSSMeasFooter_0x6F22(epoch.get()), newer);
    }
    OLIXPacketOut* held[CZEMPPacketPool::kSize];
    for (OLIXPacketOut*& packet : held)
        if (!pool.GetFreePacket(packet))
            std::abort(); // a report kept a packet
    for (OLIXPacketOut* packet : held)
        packet->References().Release();
    return 0;
}
