#include "Sensor/Fusion/VectorAlignment.h"

#include <cmath>

namespace motionfit {
namespace {

// K's determinant below which its solution is not trusted: K is singular when the pairs differ by a
// half turn. Its entries are of order 1 for unit directions.
constexpr double kMinDeterminant = 1e-12;

// One solve of the attitude profile with the largest eigenvalue taken as 2 (both pairs consistent).
// Returns |det K|, a measure of how well the solve was conditioned (0 when it failed).
double SolveWithLargestEigenvalueTwo(Quaternion& q, const cv::Mat& b1, const cv::Mat& b2, const cv::Mat& r1,
                                   const cv::Mat& r2) {
    cv::Mat first, second, b;
    cv::gemm(b1, r1, 1.0, cv::noArray(), 0.0, first, cv::GEMM_2_T);
    cv::gemm(b2, r2, 1.0, cv::noArray(), 0.0, second, cv::GEMM_2_T);
    cv::add(first, second, b);
    const double sigma = b.at<double>(0, 0) + b.at<double>(1, 1) + b.at<double>(2, 2);
    cv::Mat bt, s, k;
    cv::transpose(b, bt);
    cv::add(b, bt, s);
    const cv::Mat z = Column(b.at<double>(1, 2) - b.at<double>(2, 1), b.at<double>(2, 0) - b.at<double>(0, 2),
                             b.at<double>(0, 1) - b.at<double>(1, 0));
    cv::subtract(cv::Mat::eye(3, 3, CV_64F) * (sigma + 2.0), s, k);
    cv::Mat y;
    const bool solved = cv::solve(k, z, y, cv::DECOMP_LU);
    const double w = 1.0 / std::sqrt(std::pow(cv::norm(y), 2) + 1.0);
    q.Set(w, y.at<double>(0) * w, y.at<double>(1) * w, y.at<double>(2) * w);
    return solved ? std::fabs(cv::determinant(k)) : 0.0;
}

cv::Mat Rotated(const Quaternion& q, const cv::Mat& v) {
    double out[3];
    Quaternion::Rotate(q, v.ptr<double>(), out);
    return Column(out[0], out[1], out[2]);
}

} // namespace

cv::Mat Column(double x, double y, double z) { return (cv::Mat_<double>(3, 1) << x, y, z); }

int SolveVectorAlignment(Quaternion& q, cv::Mat b1, cv::Mat b2, cv::Mat r1, cv::Mat r2) {
    if (SolveWithLargestEigenvalueTwo(q, b1, b2, r1, r2) > kMinDeterminant) return 1;
    // Near a half turn between the pairs: solve against the references turned a half turn about x, y
    // or z, keep the best conditioned of the three and turn it back. Two half turns about axes at an
    // angle α make a turn by 2α, so at least one of the three is far from another half turn.
    double best = 0.0;
    for (const Quaternion& flip : {Quaternion(0, 1, 0, 0), Quaternion(0, 0, 1, 0), Quaternion(0, 0, 0, 1)}) {
        Quaternion turned;
        const double conditioning =
            SolveWithLargestEigenvalueTwo(turned, b1, b2, Rotated(flip, r1), Rotated(flip, r2));
        if (conditioning > best) {
            best = conditioning;
            Quaternion::Multiply(flip.Conjugate(), turned, q);
        }
    }
    return 1;
}

int QuaternionFromRotationMatrix(cv::Mat r, Quaternion& q) {
    auto at = [&](int i, int j) { return r.at<double>(i, j); };
    const double t[4] = {(at(0, 0) + at(1, 1) + at(2, 2) + 1.0) / 4.0, (at(0, 0) - at(1, 1) - at(2, 2) + 1.0) / 4.0,
                         (-at(0, 0) + at(1, 1) - at(2, 2) + 1.0) / 4.0, (-at(0, 0) - at(1, 1) + at(2, 2) + 1.0) / 4.0};
    double c[4];
    for (int k = 0; k < 4; ++k) c[k] = std::sqrt(t[k] < 0.0 ? 0.0 : t[k]);
    auto largest = [&](int k) { return c[k] >= c[0] && c[k] >= c[1] && c[k] >= c[2] && c[k] >= c[3]; };
    // The largest component keeps its positive sign; the others take theirs from the matrix.
    if (largest(0)) {
        c[1] *= SignOf(at(2, 1) - at(1, 2));
        c[2] *= SignOf(at(0, 2) - at(2, 0));
        c[3] *= SignOf(at(1, 0) - at(0, 1));
    } else if (largest(1)) {
        c[0] *= SignOf(at(2, 1) - at(1, 2));
        c[2] *= SignOf(at(1, 0) + at(0, 1));
        c[3] *= SignOf(at(2, 0) + at(0, 2));
    } else if (largest(2)) {
        c[0] *= SignOf(at(0, 2) - at(2, 0));
        c[1] *= SignOf(at(1, 0) + at(0, 1));
        c[3] *= SignOf(at(2, 1) + at(1, 2));
    } else if (largest(3)) {
        c[0] *= SignOf(at(1, 0) - at(0, 1));
        c[1] *= SignOf(at(2, 0) + at(0, 2));
        c[2] *= SignOf(at(2, 1) + at(1, 2));
    } else {
        return 0;
    }
    const double n = Norm4(c[0], c[1], c[2], c[3]);
    q.Set(c[0] / n, c[1] / n, c[2] / n, c[3] / n);
    return 1;
}

} // namespace motionfit
