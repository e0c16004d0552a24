// olix-calib: runs a Motionfit calibration fit on samples from a CSV file and prints the model.
#include "SampleCsv.h"
#include "Platform/ProgramOptions.h"
#include "Sensor/Fusion/Motionfit.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>

namespace {

const char kUsage[] =
    "usage: olix-calib [--root DIR] accel|mag|magaccel FILE\n"
    "\n"
    "Fits a sensor calibration with libMotionfit to samples read from the CSV file FILE and prints\n"
    "the model (a11, b1, a22, a21, b2, a33, a31, a32, b3: calibrated = L*raw + b, L lower\n"
    "triangular) with the variance of each parameter.\n"
    "\n"
    "  accel     accelerometer sphere fit; rows x,y,z[,weight]\n"
    "  mag       magnetometer sphere fit; rows x,y,z[,weight]\n"
    "  magaccel  joint fit and magnetometer-to-accelerometer alignment; rows\n"
    "            mx,my,mz,ax,ay,az[,magweight,accelweight]; also prints the alignment quaternion\n"
    "            (w, x, y, z) and the magnetic dip angle\n"
    "\n"
    "A weight is the variance of the sample's readings (1 when left out). Blank lines, lines\n"
    "starting with '#' and a header line are skipped. Fits use at most the first 500 samples.\n"
    "The program reads only FILE: it touches no data root. It takes --root DIR like every program\n"
    "of the system, and needs none.\n"
    "Exit status: 0 when the fit succeeded, 1 when it failed, 2 on a usage or file error.\n";

// The row gives x, y and z from columns first to first+2. The weight comes from column weight when
// the row is that long, otherwise it is 1.0. For accel, 1,2,3 gets weight 1 and 1,2,3,0.5 gets
// 0.5.
SensorSample Sample(const std::vector<double>& row, std::size_t first, std::size_t weight) {
    return SensorSample{row[first], row[first + 1], row[first + 2], row.size() > weight ? row[weight] : 1.0, 0};
}

void PrintModel(const char* name, const double model[9], const double variance[9]) {
    static const char* const kNames[9] = {"a11", "b1", "a22", "a21", "b2", "a33", "a31", "a32", "b3"};
    std::printf("%s model:\n", name);
    // The names follow the order in which the library fills the nine-element model, as the usage
    // text describes.
    for (int k = 0; k < 9; ++k) std::printf("  %-3s = %.12g  (variance %.3g)\n", kNames[k], model[k], variance[k]);
}

// Status 2 is the usage or file error of the usage text; a failed fit returns 1 from main instead.
int Fail(const char* message) {
    std::fprintf(stderr, "olix-calib: %s\n", message);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // A non-negative result is an exit status to return at once; otherwise the remaining arguments
    // must be the mode and the file.
    if (const int exitCode = plat::TakeProgramOptions(argc, argv, "olix-calib", kUsage, 2, plat::RootUse::eOptional);
        exitCode >= 0)
        return exitCode;
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string mode = argv[1];
    const bool joint = mode == "magaccel";
    if (!joint && mode != "accel" && mode != "mag") return Fail("the fit is accel, mag or magaccel");

    std::ifstream file(argv[2], std::ios::binary);
    if (!file) return Fail("cannot read the sample file");
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::vector<double>> rows;
    std::string error;
    // accel and mag take rows of 3 or 4 numbers; magaccel takes 6 to 8.
    if (!olixcalib::ParseCsv(text.str(), joint ? 6 : 3, joint ? 8 : 4, rows, error)) return Fail(error.c_str());

    std::vector<SensorSample> first, second;
    for (const auto& row : rows) {
        first.push_back(Sample(row, 0, joint ? 6 : 3));
        // In a joint fit, a 7-column row carries only the magnetometer weight, so the
        // accelerometer sample gets 1.0.
        if (joint) second.push_back(Sample(row, 3, 7));
    }
    const int count = static_cast<int>(rows.size());
    const int result = joint    ? CalibrateMagAccelAndAlignNative(first.data(), second.data(), count)
                       : mode == "accel" ? CalibrateAccelNative(first.data(), count)
                                         : CalibrateMagNative(first.data(), count);
    // The line is printed before the result is checked, so a failed fit still shows both codes.
    std::printf("samples %d, result %d, last result %d\n", count, result, GetLastSensorCalibrationResultNative());
    if (result != 0) return 1;

    double qMag[4], models[3][9], variances[3][9], alignVariance[4], reserved[4], dip = 0.0;
    // Index 0 receives the magnetometer model and index 1 the accelerometer model, matching what
    // is printed below. Both calls are given the same dip variable.
    if (!GetCalibrationDataNative(qMag, nullptr, nullptr, models[0], models[1], models[2], &dip) ||
        !GetCalibrationCovNative(alignVariance, reserved, variances[0], variances[1], variances[2], &dip)) {
        return Fail("the library holds no calibration after a successful fit");
    }
    // accel prints only the accelerometer model, mag only the magnetometer model, and magaccel
    // both.
    if (mode != "accel") PrintModel("magnetometer", models[0], variances[0]);
    if (mode != "mag") PrintModel("accelerometer", models[1], variances[1]);
    if (joint) {
        std::printf("alignment quaternion (w, x, y, z) = (%.12g, %.12g, %.12g, %.12g)\n", qMag[0], qMag[1], qMag[2],
                    qMag[3]);
        // For example, a dip of 1 rad prints as 57.295780 deg.
        std::printf("dip angle = %.12g rad (%.6f deg)\n", dip, dip * 180.0 / std::numbers::pi);
    }
    ReleaseWrapper();
    return 0;
}
