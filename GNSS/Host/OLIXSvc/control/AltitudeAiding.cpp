// The barometer's pressure into the altimeter, the quality of each fix into its calibration, and the
// calibrated height back to the module as altitude aiding while the client has it switched on.
#include "Host/OLIXSvc/control/ReceiverStateManager.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"

namespace {

// Index into each channel's signalMap that names the signal whose level is counted.
constexpr int kPrimaryL1 = 1;
constexpr uint16_t kStrongSignal = 400; // 40.0 dB-Hz in tenths
// With fewer strong satellites than this, averageSnr stays 0, while strongSatellites still reports
// the count.
constexpr uint32_t kMinStrongSatellites = 5;
// A fix at or above this PDOP still sets the fix quality but adds no GNSS height.
constexpr float kMaxAidingPdop = 4.0f;

struct SignalQuality {
    float averageSnr = 0.0f;
    uint32_t strongSatellites = 0;
};

// The primary signal levels above 40.0 dB-Hz of the satellites the fix used.
SignalQuality QualityOf(const FixRecord& fix, const MeasurementRecord& measurement)
{
    float sum = 0.0f;
    SignalQuality quality;
    // Clamped so that a usedCount larger than the record's arrays cannot index past them.
    const uint32_t used = std::min<uint32_t>(fix.usedCount, FixRecord::kSatelliteRoom);
    for (uint32_t i = 0; i < used; ++i) {
        // A channel or signal slot out of range is a damaged record, not a satellite.
        const uint8_t channel = fix.usedChannels[i];
        if (channel >= MeasurementRecord::kChannels)
            continue;
        const ChannelBlock& block = measurement.channels[channel];
        const int slot = block.signalMap[kPrimaryL1];
        // The channel must still hold the satellite the fix names, and the map must give a slot in
        // range; a negative slot means that signal is absent.
        if (block.satelliteNumber != fix.usedNumbers[i] || slot < 0 || slot >= ChannelBlock::kSlots)
            continue;
        const uint16_t level = block.signals[slot].signalLevel;
        // The test is strictly greater than, so a level of exactly 400 is not counted.
        if (level > kStrongSignal) {
            ++quality.strongSatellites;
            sum += level;
        }
    }
    if (quality.strongSatellites >= kMinStrongSatellites)
        quality.averageSnr = sum / (10.0f * static_cast<float>(quality.strongSatellites));
    return quality;
}

} // namespace

void CReceiverStateManager::HandleBarometer(const COLIXPacketBase& packet)
{
    const auto* reading = RecordOf<BarometerRecord>(packet);
    if (!reading)
        return;
    // A zero pressure is kept out of the altimeter but is still written to the status below.
    if (reading->pressure != 0.0f)
        m_altimeter.AddPressure(reading->pressure);
    AltimeterStatus& status = m_state->Altimeter();
    status.calibrated = m_altimeter.IsCalibrated() ? 1 : 0;
    status.pressure = reading->pressure;
    status.pressureTime = reading->timeOfWeek;
}

void CReceiverStateManager::TakeFixQuality(const COLIXPacketBase& fullFix)
{
    const auto* fix = RecordOf<FixRecord>(fullFix);
    const COLIXPacketBase* stored = m_state->Stored(eStoredMeasurement);
    const auto* measurement = stored ? RecordOf<MeasurementRecord>(*stored) : nullptr;
    // Nothing is taken when no measurement record is stored, or from a fix whose baroAided flag is
    // set.
    if (!fix || !measurement || fix->baroAided != 0)
        return;
    const SignalQuality quality = QualityOf(*fix, *measurement);
    const float pdop = fix->dilutions.pdop;
    // The fix quality is always passed on, even when the PDOP then keeps the height out.
    m_altimeter.SetFixQuality(quality.averageSnr, pdop, quality.strongSatellites);
    if (pdop < kMaxAidingPdop)
        m_altimeter.AddGnssHeight(fix->ellipsoidHeight, fix->velocity[2]);

    if (const auto* features = dynamic_cast<CFeatureConfigPacket*>(m_state->Stored(eStoredFeatureConfig))) {
        CReporter::LogInfo("Altimeter (%s): %.0f Pa (%.2f PDOP, %d SVs over 40.0 dBHz, %.2f Avg SNR)",
            features->GetRecord().barometerSwitch ? "enabled" : "disabled", m_state->Altimeter().pressure, pdop,
            static_cast<int>(quality.strongSatellites), quality.averageSnr);
    }
}

// Passing null skips the fix-quality step and only re-decides aiding from the altimeter's current
// state.
void CReceiverStateManager::UpdateAltimeter(COLIXPacketBase* fullFix)
{
    if (fullFix)
        TakeFixQuality(*fullFix);

    const uint32_t module = m_comm->GetModulePortIndex();
    AltimeterStatus& status = m_state->Altimeter();
    const bool calibrated = m_altimeter.IsCalibrated();
    const auto* features = dynamic_cast<CFeatureConfigPacket*>(m_state->Stored(eStoredFeatureConfig));
    if (calibrated && features && features->GetRecord().barometerSwitch != 0) {
        double height, verticalSpeed;
        float variance;
        m_altimeter.GetCalibratedAltitude(height, verticalSpeed, variance);
        // The aiding weight is the inverse variance plus 0.001, so a zero variance gives 1000
        // rather than a division by zero, and a variance of 0.999 gives 1.0.
        m_sender.SendAltitudeAiding(module, static_cast<float>(height), 1.0f / (variance + 0.001f), 1);
        status.altitude = static_cast<float>(height);
        status.values[0] = variance;
        status.values[1] = static_cast<float>(verticalSpeed);
        m_aidingActive = 1;
        CReporter::LogInfo("Calibrated altitude: %.2f", height);
    } else if (m_aidingActive) {
        // One withdrawal clears the module's aiding.
        m_sender.SendAltitudeAiding(module, 0.0f, 0.0f, 0);
        // Clearing the flag stops later uncalibrated updates from sending the withdrawal again.
        m_aidingActive = 0;
    }
    // Logged on every update that leaves aiding off, including the one that just withdrew it.
    if (!m_aidingActive)
        CReporter::LogInfo("Altimeter uncalibrated");
    status.calibrated = calibrated ? 1 : 0;
}
