// The calibration store over a temporary SnState folder whose files the tests make from known sensor
// errors: the composition by temperature, the lock, the magnetometer choice, the board alignment, the
// newest-file rule, refused files and the published "AggSns" value.
#include "CalibrationFiles.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"
#include "Host/OLIXSvc/sensors/CalibrationStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

using olixtest::SensorErrors;

namespace {

// Accelerometer errors for the 10 and 30 degree files; the composition at 30 degrees must undo
// kAccelAt30 exactly, and at 25 degrees it must lie between the two models.
const SensorErrors kAccelAt10{{1.02, 0.98, 1.01}, {0.01, -0.02, 0.015}, {0.05, -0.03, 0.02}};
const SensorErrors kAccelAt30{{1.04, 0.96, 1.03}, {0.02, -0.01, 0.005}, {0.09, -0.01, 0.06}};
// "Full" magnetometer errors go into the maa_ and maawl_ temperature files and "Fast" ones into
// mag.bin and magwl.bin; each Laser variant is written only to the file kept for the rangefinder
// measuring, so the chosen model shows which file was read.
const SensorErrors kMagFull{{1.2, 0.9, 1.1}, {0.05, 0.0, -0.03}, {0.2, -0.1, 0.3}};
const SensorErrors kMagFullLaser{{1.3, 0.8, 1.0}, {0.0, 0.02, 0.01}, {0.4, -0.2, 0.1}};
const SensorErrors kMagFast{{1.1, 1.0, 0.9}, {0.0, 0.0, 0.0}, {0.1, 0.1, 0.1}};
const SensorErrors kMagFastLaser{{0.9, 1.1, 1.2}, {0.01, 0.01, 0.01}, {-0.1, 0.2, 0.0}};

// Each test gets a fresh temporary data root, SnState folder and log capture. root is declared
// before folder because members are built in declaration order and folder's constructor uses
// root.Path().
class CalibrationStoreTest : public ::testing::Test {
protected:
    void SetUp() override { WriteConfig(""); }
    void TearDown() override { CConfigManager::DeleteInstance(); }

    // The configuration instance is dropped before Config.txt is rewritten, so no instance made
    // from the earlier text outlives the new file; SetUp passes an empty text, which leaves every
    // setting at its default.
    void WriteConfig(const std::string& text)
    {
        CConfigManager::DeleteInstance();
        std::ofstream(root.Path() / "windows" / "OLIXData" / "Config.txt") << text;
    }
    // A factory record made at 0 degrees with identity models.
    static CalibrationRecord Factory(float temperature = 0)
    {
        // Identity models; only the temperature is changed, and it places the record in the
        // temperature table as its factory entry.
        CalibrationRecord record = CalibrationRecord::Identity();
        record.f[CalibrationRecord::kTemperature] = temperature;
        return record;
    }

    olixtest::TempDataRoot root;
    olixtest::SnStateFolder folder{root};
    LogCapture log;
};

// One asked temperature with its expected log tail, returned validity, kAccelSource value and
// composed temperature. Source 1 with the asked temperature marks an interpolation between two
// neighbours; source 2 with a neighbour's temperature marks a single neighbour copied.
struct CompositionCase {
    float t;
    const char* logLine;
    uint8_t validity;
    float accelSource;
    float temperature;
};

// Files for 10 and 30 degrees and a factory record made at 0 degrees.
TEST_F(CalibrationStoreTest, ComposesTheAccelerometerModelFromTheNeighbouringTemperatures)
{
    folder.Write("maa_10.bin", olixtest::TemperatureRecord(10, kAccelAt10, kMagFull, 1.0f));
    folder.Write("maa_30.bin", olixtest::TemperatureRecord(30, kAccelAt30, kMagFull, 1.0f));
    CCalibrationStore store;
    store.HoldFactoryRecord(Factory(0));
    // The factory record takes entry 0 but is not a file, so the file count stays 2.
    ASSERT_EQ(store.TemperatureEntry(0), CCalibrationStore::eFactoryCalibration);
    ASSERT_EQ(store.TemperatureEntry(10), CCalibrationStore::eCalibrationFile);
    ASSERT_EQ(store.TemperatureFileCount(), 2);

    // The validity follows the distance to the nearest neighbour: 25 is 5 from 30 and gives 1, 20
    // is 10 from both and gives 0, 35 is 5 from 30 and gives 1, and 60 is 30 away and gives 0.
    const CompositionCase cases[] = {
        {25.0f, "lo:10 hi:30 curr:25.000000", 1, 1.0f, 25.0f},   // within 7.5 of 30
        {20.0f, "lo:10 hi:30 curr:20.000000", 0, 1.0f, 20.0f},   // 7.5 away from neither
        {-0.5f, "lo:0 hi:10 curr:-0.500000", 1, 1.0f, -0.5f},    // truncates to 0: factory below, 10 above
        {60.0f, "lo:30 curr:60.000000", 0, 2.0f, 30.0f},         // search from 50 down; nothing above
        {35.0f, "lo:30 curr:35.000000", 1, 2.0f, 30.0f},
        {-45.0f, "hi:0 curr:-45.000000", 0, 2.0f, 0.0f},         // search from -20 up finds the factory
        {-3.0f, "hi:0 curr:-3.000000", 1, 2.0f, 0.0f},
    };
    for (const CompositionCase& c : cases) {
        SCOPED_TRACE(c.t);
        const CalibrationRecord* composed = nullptr;
        float dip = 0;
        // Preset to a value the call must overwrite.
        uint8_t compensated = 9;
        EXPECT_EQ(store.GetCalibrationComposition(c.t, 0, &composed, dip, compensated), c.validity);
        ASSERT_NE(composed, nullptr);
        EXPECT_TRUE(log.Contains(std::string("CCalibrationStore::GetCalibrationComposition - ") + c.logLine))
            << c.logLine;
        EXPECT_EQ(composed->f[CalibrationRecord::kAccelSource], c.accelSource);
        EXPECT_FLOAT_EQ(composed->f[CalibrationRecord::kTemperature], c.temperature);
    }

    // At 25 degrees the model lies three quarters of the way from the 10 to the 30 degree files.
    const CalibrationRecord* composed = nullptr;
    float dip = 0;
    uint8_t compensated = 0;
    store.GetCalibrationComposition(25.0f, 0, &composed, dip, compensated);
    // The weight of the 30 degree model is (25 - 10) / (30 - 10) = 0.75, so the 10 degree model
    // gets the remaining 0.25.
    const auto low = olixtest::ModelFor(kAccelAt10);
    const auto high = olixtest::ModelFor(kAccelAt30);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(composed->f[CalibrationRecord::kAccelModel + i], 0.75 * high[i] + 0.25 * low[i], 1e-6) << i;

    // At 30 degrees the composed model undoes that temperature's sensor errors.
    store.GetCalibrationComposition(30.0f, 0, &composed, dip, compensated);
    // Any vector will do, because the model is affine; the 1e-5 tolerance absorbs float rounding
    // of the stored model.
    const std::array<double, 3> gravity{0.3, -0.5, 0.81};
    const auto calibrated = olixtest::ApplyModel(*composed, CalibrationRecord::kAccelModel,
                                                 olixtest::RawReading(kAccelAt30, gravity));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(calibrated[i], gravity[i], 1e-5) << i;
}

// With no files and no factory record, the base is the identity record, the dip is -1.5708 (about
// -π/2), and nothing is compensated.
TEST_F(CalibrationStoreTest, WithoutAnyCalibrationTheFactoryOrIdentityRecordStands)
{
    CCalibrationStore store;
    const CalibrationRecord* composed = nullptr;
    float dip = 0;
    uint8_t compensated = 9;
    EXPECT_EQ(store.GetCalibrationComposition(20.0f, 1, &composed, dip, compensated), 0);
    EXPECT_EQ(composed->f, CalibrationRecord::Identity().f);
    EXPECT_FLOAT_EQ(dip, -1.5708f);
    EXPECT_EQ(compensated, 0);
    EXPECT_TRUE(log.Contains("CCalibrationStore::GetCalibrationComposition - No calibration available!"));

    // A factory record made outside the table is held but is no neighbour.
    CalibrationRecord factory = Factory(60);
    // A non-identity value, so that the comparison below proves the held factory record, and not
    // the identity, is returned.
    factory.f[CalibrationRecord::kAccelModel] = 1.5f;
    store.HoldFactoryRecord(factory);
    // 49 still gets validity 0, because a record made at 60 lies outside the table and is never
    // chosen as a neighbour.
    EXPECT_EQ(store.GetCalibrationComposition(49.0f, 0, &composed, dip, compensated), 0);
    EXPECT_EQ(composed->f, factory.f);
}

TEST_F(CalibrationStoreTest, ALockedTemperatureAlwaysSuppliesTheAccelerometerModel)
{
    folder.Write("maa_10.bin", olixtest::TemperatureRecord(10, kAccelAt10, kMagFull, 1.0f));
    // Holds kAccelAt30 errors under 25 degrees, so a locked composition can be told apart from an
    // interpolated one.
    folder.Write("maa_25.bin", olixtest::TemperatureRecord(25, kAccelAt30, kMagFull, 1.0f));
    struct Lock {
        const char* setting;
        bool locked;
    };
    // 25 names a file and locks onto it; -21 and 51 lie outside the table's range and leave the
    // normal interpolation between 10 and 25 in place.
    for (const Lock& lock : {Lock{"25", true}, Lock{"-21", false}, Lock{"51", false}}) {
        SCOPED_TRACE(lock.setting);
        WriteConfig(std::string("SENSOR_LOCK_CAL_TEMP = ") + lock.setting + "\n");
        CCalibrationStore store;
        store.HoldFactoryRecord(Factory(0));
        const CalibrationRecord* composed = nullptr;
        float dip = 0;
        uint8_t compensated = 0;
        // The log capture keeps lines from earlier iterations, so counts are taken before the call
        // and only their growth is checked.
        const size_t lockedLines = log.CountContaining("sel:25 curr:11.000000");
        const size_t interpolatedLines = log.CountContaining("lo:10 hi:25 curr:11.000000");
        const uint8_t validity = store.GetCalibrationComposition(11.0f, 0, &composed, dip, compensated);
        if (lock.locked) {
            const auto expected = olixtest::ModelFor(kAccelAt30);
            for (size_t i = 0; i < 9; ++i)
                EXPECT_FLOAT_EQ(composed->f[CalibrationRecord::kAccelModel + i], expected[i]) << i;
            EXPECT_FLOAT_EQ(composed->f[CalibrationRecord::kTemperature], 25.0f);
        }
        EXPECT_EQ(composed->f[CalibrationRecord::kAccelSource], lock.locked ? 2.0f : 1.0f);
        // Locked at 25 while the board reads 11, 14 degrees away, so the selection is not trusted.
        EXPECT_EQ(validity, lock.locked ? 0 : 1);
        EXPECT_EQ(log.CountContaining("sel:25 curr:11.000000") - lockedLines, lock.locked ? 1u : 0u);
        EXPECT_EQ(log.CountContaining("lo:10 hi:25 curr:11.000000") - interpolatedLines, lock.locked ? 0u : 1u);
    }
}

TEST_F(CalibrationStoreTest, TheRangefinderStateChoosesTheMagnetometerCalibration)
{
    struct MagCase {
        const char* config;
        uint8_t rangefinderOn;
        bool fastLaserFile;
        const SensorErrors* model;
        float dip;
        const SensorErrors* alignmentFrom;
        const char* choice;
    };
    // Cases: measuring with magwl.bin uses the fast laser model and compensates; measuring without
    // it falls back to mag.bin, yet the dip and alignment still come from maawl_10; not measuring,
    // or SENSOR_LASER_COMP = 0, uses mag.bin and maa_10.
    const MagCase cases[] = {
        {"", 1, true, &kMagFastLaser, 1.1f, &kMagFullLaser, "magFull:4 magFast:1"},
        {"", 1, false, &kMagFast, 1.1f, &kMagFullLaser, "magFull:4 magFast:0"},
        {"", 0, true, &kMagFast, 1.0f, &kMagFull, "magFull:3 magFast:0"},
        {"SENSOR_LASER_COMP = 0\n", 1, true, &kMagFast, 1.0f, &kMagFull, "magFull:3 magFast:0"},
    };
    for (const MagCase& c : cases) {
        SCOPED_TRACE(c.choice);
        WriteConfig(c.config);
        // The folder is cleared so that a magwl.bin written in an earlier case cannot remain for a
        // case that expects it absent.
        std::filesystem::remove_all(folder.Path());
        std::filesystem::create_directories(folder.Path());
        CalibrationRecord laserFull = olixtest::TemperatureRecord(10, kAccelAt10, kMagFullLaser, 1.1f);
        // 0.2 here against 0.1 from TemperatureRecord shows which full file supplied the
        // magnetometer alignment.
        laserFull.f[CalibrationRecord::kMagAlignment + 3] = 0.2f;
        folder.Write("maa_10.bin", olixtest::TemperatureRecord(10, kAccelAt10, kMagFull, 1.0f));
        folder.Write("maawl_10.bin", laserFull);
        // Only the magnetometer model of the fast files is read, so their temperature and
        // accelerometer errors are left empty.
        folder.Write("mag.bin", olixtest::TemperatureRecord(0, {}, kMagFast, 0));
        if (c.fastLaserFile)
            folder.Write("magwl.bin", olixtest::TemperatureRecord(0, {}, kMagFastLaser, 0));

        CCalibrationStore store;
        const CalibrationRecord* composed = nullptr;
        float dip = 0;
        uint8_t compensated = 9;
        const size_t choices = log.CountContaining(c.choice);
        const size_t fullLines = log.CountContaining("Have Full sel.");
        const size_t fastLines = log.CountContaining("Have Fast sel.");
        store.GetCalibrationComposition(10.0f, c.rangefinderOn, &composed, dip, compensated);
        const auto model = olixtest::ModelFor(*c.model);
        for (size_t i = 0; i < 9; ++i)
            EXPECT_FLOAT_EQ(composed->f[CalibrationRecord::kMagModel + i], model[i]) << i;
        EXPECT_FLOAT_EQ(dip, c.dip);
        EXPECT_FLOAT_EQ(composed->f[CalibrationRecord::kMagAlignment + 3], c.alignmentFrom == &kMagFullLaser ? 0.2f : 0.1f);
        EXPECT_EQ(compensated, c.fastLaserFile ? 1 : 0);
        EXPECT_EQ(log.CountContaining(c.choice), choices + 1);
        EXPECT_EQ(log.CountContaining("Have Full sel."), fullLines + 1);
        EXPECT_EQ(log.CountContaining("Have Fast sel."), fastLines + 1);
    }
}

TEST_F(CalibrationStoreTest, ABoardMountedTurnedIsRotatedByAQuarterTurnAboutZ)
{
    const double s = 1 / std::sqrt(2.0);
    struct AlignmentCase {
        std::array<float, 4> in;
        std::array<double, 4> out;
    };
    // Both turned cases fit out = s·(w−z, x+y, y−x, w+z) for in = (w, x, y, z): the first gives
    // s·(0, 1, 0, 1), and the second gives s·(0.8+0.5, 0.3−0.2, −0.2−0.3, −0.5+0.8).
    const AlignmentCase cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, {0.0, s, 0.0, s}},                  // z = 0.5: turned
        {{0.8f, 0.3f, -0.2f, -0.5f}, {1.3 * s, 0.1 * s, -0.5 * s, 0.3 * s}}, // z = -0.5: turned
        {{0.9f, 0.1f, 0.1f, 0.4f}, {0.9, 0.1, 0.1, 0.4}},              // z = 0.4: left alone
    };
    // One store is reused, and each HoldFactoryRecord replaces the record composed at 0 degrees.
    CCalibrationStore store;
    for (const AlignmentCase& c : cases) {
        CalibrationRecord factory = Factory(0);
        std::copy(c.in.begin(), c.in.end(), &factory.f[CalibrationRecord::kBoardAlignment]);
        store.HoldFactoryRecord(factory);
        const CalibrationRecord* composed = nullptr;
        float dip = 0;
        uint8_t compensated = 0;
        store.GetCalibrationComposition(0.0f, 0, &composed, dip, compensated);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(composed->f[CalibrationRecord::kBoardAlignment + i], c.out[i], 1e-6) << c.in[3] << " " << i;
    }
}

TEST_F(CalibrationStoreTest, TheNewestTemperatureFileOfEachKindIsKept)
{
    struct NewestCase {
        int age10, age30;
        size_t bytes30;
        bool valid;
        float temperature;
    };
    // Ages are seconds before one shared "now", so the smaller age is the newer file.
    const NewestCase cases[] = {
        {100, 50, CalibrationRecord::kBytes, true, 30},  // 30 is newer
        {50, 100, CalibrationRecord::kBytes, true, 10},
        {100, 100, CalibrationRecord::kBytes, true, 10}, // a tie keeps the lower temperature
        {100, 50, 300, false, 0},                        // the newest cannot be used: none
    };
    for (const NewestCase& c : cases) {
        SCOPED_TRACE(c.age30);
        folder.Write("maa_10.bin", olixtest::TemperatureRecord(10, kAccelAt10, kMagFull, 1.0f), c.age10);
        folder.Write("maa_30.bin", olixtest::TemperatureRecord(30, kAccelAt30, kMagFull, 1.0f), c.age30, c.bytes30);
        // The laser file at 30 is always whole and written with the 30 degree file's age, so the
        // laser slot is valid in every case; only temperature 30 has a rangefinder entry.
        folder.Write("maawl_30.bin", olixtest::TemperatureRecord(30, kAccelAt30, kMagFull, 1.0f), c.age30);
        CCalibrationStore store;
        // A newest file that is too short leaves the slot empty; the older whole file is not taken
        // in its place.
        EXPECT_EQ(store.IsValid(CCalibrationStore::eSlotNewest), c.valid);
        if (c.valid) {
            EXPECT_EQ(store.Record(CCalibrationStore::eSlotNewest).f[CalibrationRecord::kTemperature], c.temperature);
        }
        EXPECT_TRUE(store.IsValid(CCalibrationStore::eSlotNewestLaser));
        EXPECT_EQ(store.RangefinderTemperatureEntry(30), 1);
        EXPECT_EQ(store.RangefinderTemperatureEntry(10), 0);
    }
}

// A file too short for a record, or holding non-numbers where the system reads, is refused with a log
// line and never read past its end.
TEST_F(CalibrationStoreTest, ShortOrDamagedFilesAreRefused)
{
    CalibrationRecord damaged = olixtest::TemperatureRecord(30, kAccelAt30, kMagFull, 1.0f);
    damaged.f[CalibrationRecord::kAccelModel + 4] = NAN;
    CalibrationRecord infinite = olixtest::TemperatureRecord(40, kAccelAt30, kMagFull, 1.0f);
    // An infinite temperature is refused under the same "not a number" line as a NaN model value.
    infinite.f[CalibrationRecord::kTemperature] = INFINITY;
    folder.Write("maa_10.bin", olixtest::TemperatureRecord(10, kAccelAt10, kMagFull, 1.0f), 100,
                 CalibrationRecord::kBytes - 1);
    folder.Write("maa_30.bin", damaged);
    folder.Write("maa_40.bin", infinite);
    // A zero-byte mag.bin leaves the magnetometer slot empty.
    folder.Write("mag.bin", olixtest::TemperatureRecord(0, {}, kMagFast, 0), 100, 0);

    CCalibrationStore store;
    EXPECT_EQ(store.TemperatureFileCount(), 0);
    EXPECT_FALSE(store.IsValid(CCalibrationStore::eSlotMag));
    EXPECT_TRUE(log.Contains("CCalibrationStore::LoadRecordFile - maa_10.bin too short (323 bytes)"));
    EXPECT_TRUE(log.Contains("CCalibrationStore::LoadRecordFile - maa_30.bin damaged (not a number)"));
    EXPECT_TRUE(log.Contains("CCalibrationStore::LoadRecordFile - maa_40.bin damaged (not a number)"));
    EXPECT_TRUE(log.Contains("CCalibrationStore::LoadRecordFile - mag.bin too short (0 bytes)"));

    const CalibrationRecord* composed = nullptr;
    float dip = 0;
    uint8_t compensated = 0;
    // Every file is refused and no factory record is held, so only the identity remains.
    EXPECT_EQ(store.GetCalibrationComposition(30.0f, 0, &composed, dip, compensated), 0);
    EXPECT_EQ(composed->f, CalibrationRecord::Identity().f);
}

// Two records made at one temperature give no line to interpolate on; the lower one is taken rather
// than a division by zero.
TEST_F(CalibrationStoreTest, NeighboursOfOneTemperatureGiveAFiniteModel)
{
    folder.Write("maa_10.bin", olixtest::TemperatureRecord(10, kAccelAt10, kMagFull, 1.0f));
    // The file named for 20 holds a record made at 10, so the two records of this test share one
    // temperature.
    folder.Write("maa_20.bin", olixtest::TemperatureRecord(10, kAccelAt30, kMagFull, 1.0f));
    CCalibrationStore store;
    const CalibrationRecord* composed = nullptr;
    float dip = 0;
    uint8_t compensated = 0;
    store.GetCalibrationComposition(15.0f, 0, &composed, dip, compensated);
    const auto lower = olixtest::ModelFor(kAccelAt10);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(composed->f[CalibrationRecord::kAccelModel + i], lower[i]) << i;
}

// A board temperature that is not a number has no neighbours: the base record stands, never a model
// interpolated to non-numbers.
TEST_F(CalibrationStoreTest, ATemperatureThatIsNotANumberFindsNoCalibration)
{
    folder.Write("maa_10.bin", olixtest::TemperatureRecord(10, kAccelAt10, kMagFull, 1.0f));
    folder.Write("maa_30.bin", olixtest::TemperatureRecord(30, kAccelAt30, kMagFull, 1.0f));
    CCalibrationStore store;
    store.HoldFactoryRecord(Factory(0));
    const CalibrationRecord* composed = nullptr;
    float dip = 0;
    uint8_t compensated = 0;
    // Files at 10 and 30 and a factory record at 0 exist, yet none is a neighbour of NaN.
    EXPECT_EQ(store.GetCalibrationComposition(NAN, 0, &composed, dip, compensated), 0);
    EXPECT_TRUE(log.Contains("No calibration available!"));
    EXPECT_TRUE(composed->IsSound());
    // The factory record's identity model, not an interpolated one.
    EXPECT_EQ(composed->f[CalibrationRecord::kAccelModel], 1.0f);
}

TEST_F(CalibrationStoreTest, EachCompositionIsPublishedAsAggSns)
{
    folder.Write("maa_10.bin", olixtest::TemperatureRecord(10, kAccelAt10, kMagFull, 1.0f));
    folder.Write("maa_30.bin", olixtest::TemperatureRecord(30, kAccelAt30, kMagFull, 1.0f));
    CCalibrationStore store;
    // Both temperatures lie between the 10 and 30 degree files, so each composition is an
    // interpolation whose temperature equals the one asked for.
    for (float t : {12.5f, 27.0f}) {
        const CalibrationRecord* composed = nullptr;
        float dip = 0;
        uint8_t compensated = 0;
        store.GetCalibrationComposition(t, 0, &composed, dip, compensated);
        uint8_t expected[CalibrationRecord::kBytes];
        composed->ToBytes(expected);
        // Larger than a record, so a stored value of the wrong length would show up in count
        // rather than fail the read.
        uint8_t stored[400] = {};
        uint16_t count = 0;
        ASSERT_EQ(CalRegReadValue("AggSns", stored, sizeof stored, &count), 1);
        ASSERT_EQ(count, CalibrationRecord::kBytes);
        EXPECT_EQ(std::memcmp(stored, expected, sizeof expected), 0);
        // Float 79 is the composition's temperature, little-endian.
        float temperature;
        // Byte offset 316 = 79 × 4.
        std::memcpy(&temperature, stored + 316, 4);
        EXPECT_EQ(temperature, t);
    }
}

} // namespace
