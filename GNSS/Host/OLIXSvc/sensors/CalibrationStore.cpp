/*
 * Builds one calibration record from the folder's record files, the factory record and the board
 * temperature. The constructor reads two settings and runs Scan, which fills the temperature
 * tables and the newest and magnetometer slots. HoldFactoryRecord can then enter the factory
 * record in the temperature table. Each GetCalibrationComposition call starts the composed slot
 * from the factory record or the identity, then overlays an accelerometer model chosen by
 * temperature and a magnetometer model chosen by rangefinder state. It then corrects the board
 * alignment and writes the result to the registry. The slot array and the m_valid flags are state
 * that every step reads and overwrites.
 */
#include "Host/OLIXSvc/sensors/CalibrationStore.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"

#include "Platform/PathMapper.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// This prefix starts every log line written while composing, so the helper methods log under
// GetCalibrationComposition's name.
#define COMPOSITION_LOG "CCalibrationStore::GetCalibrationComposition - "

// A temperature calibration is trusted this far (degrees) from the temperature it was made at.
constexpr double kTrustedSpan = 7.5;

// For example, stem "maa_" with temperature -5 gives "maa_-5.bin".
std::string TemperatureFileName(const char* stem, int temperature)
{
    return std::string(stem) + std::to_string(temperature) + ".bin";
}

plat::FileTime LastWriteTime(std::FILE* file)
{
    struct stat info {};
    if (fstat(fileno(file), &info) != 0)
        return 0;
    // The result counts 100-nanosecond ticks from plat::kFileTimeOf1970: seconds times 10,000,000
    // plus nanoseconds over 100, so 1 s and 500 ns give kFileTimeOf1970 + 10,000,005. A failed
    // fstat gives 0, and a file with time 0 can never become the newest in Scan.
    return plat::kFileTimeOf1970 + static_cast<plat::FileTime>(info.st_mtim.tv_sec) * 10000000u +
           static_cast<plat::FileTime>(info.st_mtim.tv_nsec) / 100u;
}

} // namespace

CCalibrationStore::CCalibrationStore()
{
    CConfigManager* config = CConfigManager::GetInstance();
    m_rangefinderCompensation = config->m_SensorLaserComp.Value() ? 1 : 0;
    // The locked index is the setting minus -20, so a locked temperature of 10 gives index 30. Any
    // index outside 0..70 leaves locking off in GetCalibrationComposition.
    m_lockedIndex = config->m_SensorLockCalTemp.Value() - kLowestTemperature;
    Scan();
}

bool CCalibrationStore::LoadRecordFile(const char* name, int slot, plat::FileTime* time)
{
    if (time)
        *time = 0;
    // The stream is closed through fclose on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(plat::OpenStream(std::string(kFolder) + name, "rb"),
                                                         &std::fclose);
    if (!file)
        return false;
    if (time)
        *time = LastWriteTime(file.get());
    uint8_t bytes[CalibrationRecord::kBytes];
    // At most one record's worth of bytes is read, and the tail of a longer file is ignored. The
    // count actually read lets FromBytes refuse a short file.
    const size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    CalibrationRecord record;
    if (!CalibrationRecord::FromBytes(bytes, got, record)) {
        CReporter::LogInfo("CCalibrationStore::LoadRecordFile - %s too short (%u bytes)", name,
                           static_cast<unsigned>(got));
        return false;
    }
    if (!record.IsSound()) {
        CReporter::LogInfo("CCalibrationStore::LoadRecordFile - %s damaged (not a number)", name);
        return false;
    }
    // A slot outside 0..eSlotCount-1, such as the -1 that Scan passes, only validates the file
    // without storing it.
    if (slot >= 0 && slot < eSlotCount)
        m_slots[slot] = record;
    return true;
}

void CCalibrationStore::Scan()
{
    // Everything is reset first, so a rescan drops files that have since vanished.
    m_temperatures.fill(eNoCalibration);
    m_rangefinderTemperatures.fill(eNoCalibration);
    m_valid.fill(0);
    m_temperatureFileCount = 0;
    plat::FileTime newest = 0;
    plat::FileTime newestLaser = 0;
    for (int i = 0; i < kTemperatures; ++i) {
        const int temperature = i + kLowestTemperature;
        const std::string name = TemperatureFileName("maa_", temperature);
        const std::string laserName = TemperatureFileName("maawl_", temperature);
        plat::FileTime time = 0;
        plat::FileTime laserTime = 0;
        // Each file is parsed in full here only to mark its table entry. The time is set even when
        // the parse fails, because LoadRecordFile fetches it before reading.
        m_temperatures[i] = LoadRecordFile(name.c_str(), -1, &time) ? eCalibrationFile : eNoCalibration;
        // Only the plain temperature files are counted, not the rangefinder ones.
        m_temperatureFileCount += m_temperatures[i] == eCalibrationFile;
        m_rangefinderTemperatures[i] = LoadRecordFile(laserName.c_str(), -1, &laserTime) ? eCalibrationFile : eNoCalibration;
        // The newest file wins, even when it cannot be used; a tie keeps the lower temperature.
        if (time > newest) {
            // The file is read a second time, now into its slot, and its validity flag may be 0
            // while `newest` still advances past it.
            m_valid[eSlotNewest] = LoadRecordFile(name.c_str(), eSlotNewest);
            newest = time;
        }
        if (laserTime > newestLaser) {
            m_valid[eSlotNewestLaser] = LoadRecordFile(laserName.c_str(), eSlotNewestLaser);
            newestLaser = laserTime;
        }
    }
    // The fast magnetometer files do not depend on temperature, so each is loaded once per scan.
    m_valid[eSlotMag] = LoadRecordFile("mag.bin", eSlotMag);
    m_valid[eSlotMagLaser] = LoadRecordFile("magwl.bin", eSlotMagLaser);
}

void CCalibrationStore::HoldFactoryRecord(const CalibrationRecord& record)
{
    m_slots[eSlotFactory] = record;
    m_valid[eSlotFactory] = 1;
    const float temperature = record.f[CalibrationRecord::kTemperature];
    // The test admits temperatures above -21 and below 51, and the cast truncates toward zero:
    // 12.9 gives index 32 and -20.5 gives index 0. The factory entry overrides a file entry at the
    // same temperature, so LoadNeighbour then uses the factory record there.
    if (temperature > kLowestTemperature - 1 && temperature < kLowestTemperature + kTemperatures)
        m_temperatures[static_cast<int>(temperature) - kLowestTemperature] = eFactoryCalibration;
}

int CCalibrationStore::FindNeighbour(int from, int step) const
{
    // The walk starts at `from` itself and moves by `step`, returning the first entry of either
    // kind. A start outside 0..70 returns -1 at once.
    for (int i = from; i >= 0 && i < kTemperatures; i += step)
        if (m_temperatures[i] != eNoCalibration)
            return i;
    return -1;
}

void CCalibrationStore::LoadNeighbour(int index, Slot slot)
{
    if (m_temperatures[index] == eCalibrationFile) {
        // A file neighbour is read from disk on every composition, and a failed read leaves its
        // slot flagged invalid.
        m_valid[slot] = LoadRecordFile(TemperatureFileName("maa_", index + kLowestTemperature).c_str(), slot);
    } else {
        // A factory entry copies the factory slot as it is and counts as valid.
        m_slots[slot] = m_slots[eSlotFactory];
        m_valid[slot] = 1;
    }
}

uint8_t CCalibrationStore::GetCalibrationComposition(float t, uint8_t rangefinderOn, const CalibrationRecord** composed,
                                                     float& referenceDip, uint8_t& rangefinderCompensated)
{
    uint8_t validity = 0;
    CalibrationRecord& out = m_slots[eSlotComposed];
    // Fields that no later step overwrites keep the factory values, or the identity when no
    // factory record is held.
    out = m_valid[eSlotFactory] ? m_slots[eSlotFactory] : CalibrationRecord::Identity();
    // This default reference dip stays unless a valid full magnetometer record supplies its own.
    referenceDip = -1.5708f;

    // The locked calibration is cleared and re-read on each call, so deleting its file ends
    // locking at the next composition.
    m_valid[eSlotLocked] = 0;
    if (m_lockedIndex >= 0 && m_lockedIndex < kTemperatures)
        m_valid[eSlotLocked] =
            LoadRecordFile(TemperatureFileName("maa_", m_lockedIndex + kLowestTemperature).c_str(), eSlotLocked);

    // A temperature that is not a number has no neighbours; one far outside the table searches from
    // the table's end.
    int lower = -1;
    int upper = -1;
    if (std::isfinite(t)) {
        // Clamping to ±1000 keeps the conversion to int in range, and truncation toward zero makes
        // 12.7 give 12 and -3.4 give -3.
        const int whole = static_cast<int>(std::clamp(t, -1000.0f, 1000.0f));
        // Lower searches down from the whole degree and upper searches up from the next degree, so
        // t = 12.7 starts them at indexes 32 and 33. For t = 80, lower starts at 70 and upper at
        // 101, which finds nothing.
        lower = FindNeighbour(std::min(whole - kLowestTemperature, kTemperatures - 1), -1);
        upper = FindNeighbour(std::max(whole - kLowestTemperature + 1, 0), +1);
    }
    m_valid[eSlotLower] = 0;
    m_valid[eSlotUpper] = 0;
    if (lower >= 0)
        LoadNeighbour(lower, eSlotLower);
    if (upper >= 0)
        LoadNeighbour(upper, eSlotUpper);

    // The order matters: the accelerometer model goes in first, then the magnetometer fields, and
    // then the alignment correction works on the finished record.
    ComposeAccelModel(t, lower, upper, validity);
    ComposeMagModel(rangefinderOn, referenceDip, rangefinderCompensated);
    CorrectBoardAlignment(out);

    uint8_t bytes[CalibrationRecord::kBytes];
    out.ToBytes(bytes);
    // The composed record is returned whether or not this registry write succeeds.
    CalRegWriteValue("AggSns", bytes, sizeof bytes);

    *composed = &out;
    return validity;
}

// The model is chosen by priority: the locked calibration first, then interpolation between both
// neighbours, then the single neighbour found, and otherwise the starting record's model stays.
void CCalibrationStore::ComposeAccelModel(float t, int lower, int upper, uint8_t& validity)
{
    CalibrationRecord& out = m_slots[eSlotComposed];
    // A missing neighbour (-1) comes to -21 here, but each value is used only in branches where
    // its neighbour exists.
    const double lowerTemperature = lower + kLowestTemperature;
    const double upperTemperature = upper + kLowestTemperature;
    // The lambda copies one slot's model and temperature and marks the source as 2, against 1 for
    // interpolation.
    auto takeFrom = [&](Slot slot) {
        out.CopyFrom(m_slots[slot], CalibrationRecord::kAccelModel, CalibrationRecord::kModelSize);
        out.f[CalibrationRecord::kTemperature] = m_slots[slot].f[CalibrationRecord::kTemperature];
        out.f[CalibrationRecord::kAccelSource] = 2.0f;
    };
    if (m_valid[eSlotLocked]) {
        CReporter::LogInfo(COMPOSITION_LOG "sel:%d curr:%f", m_lockedIndex + kLowestTemperature, t);
        takeFrom(eSlotLocked);
    } else if (lower >= 0 && upper >= 0) {
        CReporter::LogInfo(COMPOSITION_LOG "lo:%d hi:%d curr:%f", lower + kLowestTemperature,
                           upper + kLowestTemperature, t);
        // When either neighbour failed to load, `out` keeps the factory or identity model and
        // validity stays 0.
        if (m_valid[eSlotLower] && m_valid[eSlotUpper]) {
            InterpolateAccelModel(m_slots[eSlotLower], m_slots[eSlotUpper], t, out);
            out.f[CalibrationRecord::kTemperature] = t;
            out.f[CalibrationRecord::kAccelSource] = 1.0f;
            // With neighbours at 10 and 30, an interpolated model is trusted for t up to 17.5 or
            // from 22.5, but not at 20. It also needs a factory record to be held.
            if (m_valid[eSlotFactory] &&
                (t <= lowerTemperature + kTrustedSpan || t >= upperTemperature - kTrustedSpan))
                validity = 1;
        }
    } else if (lower >= 0) {
        CReporter::LogInfo(COMPOSITION_LOG "lo:%d curr:%f", lower + kLowestTemperature, t);
        takeFrom(eSlotLower);
        // Only the distance above the lower neighbour counts, so a lower neighbour at 10 trusts t
        // up to 17.5.
        validity = t <= lowerTemperature + kTrustedSpan;
    } else if (upper >= 0) {
        CReporter::LogInfo(COMPOSITION_LOG "hi:%d curr:%f", upper + kLowestTemperature, t);
        takeFrom(eSlotUpper);
        // A neighbour found only above at 30 trusts t from 22.5 upward.
        validity = t >= upperTemperature - kTrustedSpan;
    } else {
        CReporter::LogInfo(COMPOSITION_LOG "No calibration available!");
    }
}

// The full record supplies the alignment, the model and the dip. A valid fast record then replaces
// only the model, so it wins over the full one for the model.
void CCalibrationStore::ComposeMagModel(uint8_t rangefinderOn, float& referenceDip, uint8_t& rangefinderCompensated)
{
    CalibrationRecord& out = m_slots[eSlotComposed];
    const bool laser = m_rangefinderCompensation && rangefinderOn;
    // A laser variant is chosen only when compensation is configured, the rangefinder is on and
    // that variant loaded. With magwl.bin missing, for example, the fast choice falls back to
    // "mag.bin", whether or not that loaded.
    const Slot full = laser && m_valid[eSlotNewestLaser] ? eSlotNewestLaser : eSlotNewest;
    const Slot fast = laser && m_valid[eSlotMagLaser] ? eSlotMagLaser : eSlotMag;
    CReporter::LogInfo(COMPOSITION_LOG "magFull:%d magFast:%d", static_cast<int>(full), static_cast<int>(fast));
    // The flag is reset first, and whichever copy below runs last decides the value reported, so
    // the fast one decides when both apply.
    rangefinderCompensated = 0;
    if (m_valid[full]) {
        CReporter::LogInfo(COMPOSITION_LOG "Have Full sel.");
        out.CopyFrom(m_slots[full], CalibrationRecord::kMagAlignment, CalibrationRecord::kQuaternionSize);
        out.CopyFrom(m_slots[full], CalibrationRecord::kMagModel, CalibrationRecord::kModelSize);
        referenceDip = m_slots[full].f[CalibrationRecord::kReferenceDip];
        rangefinderCompensated = m_valid[eSlotNewestLaser];
    }
    if (m_valid[fast]) {
        CReporter::LogInfo(COMPOSITION_LOG "Have Fast sel.");
        out.CopyFrom(m_slots[fast], CalibrationRecord::kMagModel, CalibrationRecord::kModelSize);
        rangefinderCompensated = m_valid[eSlotMagLaser];
    }
}
