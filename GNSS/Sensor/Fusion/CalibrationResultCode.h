#pragma once
// Outcomes of the calibration runs: the code a run keeps as the calibrator's last result, and what
// each calibration export returns to say which of its steps failed.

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

enum CalibrationRunResult : int {
    kRunSucceeded = 0,
    kMagFitFailed = 1,        // the magnetometer fit of a magnetometer or joint run
    kAccelFitFailed = 2,      // the accelerometer fit of an accelerometer or joint run
    kGyroRunFailed = 3,       // any failure of the gyroscope run
    kNoAccelModel = 5,        // the board alignment has no accelerometer model or no direction to align
    kAlignmentFitFailed = 6,  // the joint run's magnetometer-to-accelerometer alignment
};

} // namespace motionfit
