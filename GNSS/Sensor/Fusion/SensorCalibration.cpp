/*
 * Applies one sensor's calibration: Apply uses the lower-triangular model directly, and
 * ApplyAligned uses the 3 × 4 matrix that BuildAlignedMatrix makes from model parameters and a
 * quaternion. Both need SetParameters to have marked the model valid. Building the matrix is a
 * separate call, so aligned holds whatever was last built.
 */
#include "Sensor/Fusion/SensorCalibration.h"

namespace motionfit {

CSensorCalibration::CSensorCalibration() {
    // Only the diagonal is set here, so the model's scale starts as the identity.
    model[kA11] = 1.0;
    model[kA22] = 1.0;
    model[kA33] = 1.0;
}

int CSensorCalibration::Apply(const SensorSample* in, SensorSample* out) const {
    if (!modelValid) return 0;
    const double x = in->x, y = in->y, z = in->z;
    // Each output uses only raw axes up to its own: x from x, y from x and y, z from all three.
    // With the identity scale and b = (1, 2, 3), raw (0, 0, 0) gives (1, 2, 3).
    out->x = model[kA11] * x + model[kB1];
    out->y = model[kA21] * x + model[kA22] * y + model[kB2];
    out->z = model[kA31] * x + model[kA32] * y + model[kA33] * z + model[kB3];
    out->weight = in->weight;
    out->time = in->time;
    return 1;
}

int CSensorCalibration::ApplyAligned(const SensorSample* in, SensorSample* out) const {
    if (!modelValid) return 0;
    const double v[3] = {in->x, in->y, in->z};
    double r[3];
    for (int row = 0; row < 3; ++row) {
        // Column 3 holds the offset, multiplied by the implied 1.
        r[row] = aligned(row, 0) * v[0] + aligned(row, 1) * v[1] + aligned(row, 2) * v[2] + aligned(row, 3);
    }
    out->x = r[0];
    out->y = r[1];
    out->z = r[2];
    out->weight = in->weight;
    out->time = in->time;
    return 1;
}

void CSensorCalibration::SetParameters(const double p[kModelSize]) {
    model.CopyFrom(p);
    modelValid = true;
}

void CSensorCalibration::SetAlignment(double w, double x, double y, double z) {
    alignment.Set(w, x, y, z);
    alignmentSet = true;
}

void CSensorCalibration::BuildAlignedMatrix(const double p[kModelSize], const Quaternion& q) {
    // New matrices start at zero, so the cells of model34 above the diagonal stay 0.
    Matrix rotation(3, 3);
    double r[3][3];
    Quaternion::RotationMatrix(q, r);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) rotation(i, j) = r[i][j];
    }
    Matrix model34(3, 4);
    model34(0, 0) = p[kA11];
    model34(0, 3) = p[kB1];
    model34(1, 0) = p[kA21];
    model34(1, 1) = p[kA22];
    model34(1, 3) = p[kB2];
    model34(2, 0) = p[kA31];
    model34(2, 1) = p[kA32];
    model34(2, 2) = p[kA33];
    model34(2, 3) = p[kB3];
    // The product holds R·L in columns 0 to 2 and R·b in column 3.
    Matrix::Multiply(rotation, model34, aligned);
}

} // namespace motionfit
