#pragma once
// Outcome of a calibration run, kept as the calibrator's last result.

namespace motionfit {

enum CalibrationResultCode : int {
    kCalibrationOk = 0,
    kTooFewSamples = 1,      // also: a sample count the fit cannot take
    kSingular = 2,           // a residual without variance, a singular normal matrix or a degenerate sample set
    kNoConvergence = 3,      // no convergence within the iteration limit
    kResidualTooLarge = 4,   // the converged fit misses its residual check
    kGyroScaleFailed = 5,    // the gyroscope scale factorisation failed
    kNoCalibrationRun = 8,   // no calibration run since the state was created
};

} // namespace motionfit
