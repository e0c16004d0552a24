/*
 * Tests the packed symmetric matrix. The cells (i, j) and (j, i) share one packed slot. The tests
 * cover in-place inversion, refusal of singular and indefinite input, the weighted normal matrix
 * AᵀWA and the matrix-vector product.
 */
#include "Sensor/Fusion/SymMatrix.h"

#include <gtest/gtest.h>

#include <random>

namespace motionfit {
namespace {

TEST(SymMatrix, PackedCellsAreShared) {
    // The expected slots fit a packing where row i starts at i(i+1)/2: (2, 1) gives 3 + 1 = 4, and
    // (3, 3) gives 6 + 3 = 9.
    EXPECT_EQ(SymMatrix::PackedIndex(2, 1), 4);
    EXPECT_EQ(SymMatrix::PackedIndex(1, 2), 4);
    EXPECT_EQ(SymMatrix::PackedIndex(3, 3), 9);
}

TEST(SymMatrix, InvertsATwoByTwoInPlace) {
    SymMatrix s(2);
    s(0, 0) = 4;
    s(1, 0) = 2;
    s(1, 1) = 3;
    // For [[4, 2], [2, 3]] the determinant is 8, so the inverse is [[3, −2], [−2, 4]]/8.
    ASSERT_EQ(s.InvertInPlace(), 1);
    EXPECT_EQ(s.GetForm(), SymMatrix::Symmetric);
    EXPECT_DOUBLE_EQ(s(0, 0), 0.375);
    EXPECT_DOUBLE_EQ(s(0, 1), -0.25);
    EXPECT_DOUBLE_EQ(s(1, 1), 0.5);
}

TEST(SymMatrix, RefusesSingularAndIndefiniteMatrices) {
    // Row and column 1 stay zero, so the matrix is singular and the inversion returns 0.
    SymMatrix zeroRow(3);
    zeroRow(0, 0) = 2;
    zeroRow(2, 2) = 1;
    EXPECT_EQ(zeroRow.InvertInPlace(), 0);

    // [[1, 2], [2, 1]] has eigenvalues 3 and −1. It is invertible but indefinite, and it is still
    // refused.
    SymMatrix indefinite(2);
    indefinite(0, 0) = 1;
    indefinite(1, 0) = 2;
    indefinite(1, 1) = 1;
    EXPECT_EQ(indefinite.InvertInPlace(), 0);
}

TEST(SymMatrix, InverseOfARandomNineByNineTimesTheMatrixIsTheIdentity) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Matrix a(20, 9);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 9; ++j) a(i, j) = uniform(rng);
    Vector w(20);
    // Positive weights and 20 random rows over 9 columns make AᵀWA positive definite.
    for (int i = 0; i < 20; ++i) w[i] = 0.5 + i;
    SymMatrix s(9), inverse(9);
    s.SetNormal(a, w);
    inverse.SetNormal(a, w);
    ASSERT_EQ(inverse.InvertInPlace(), 1);
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 9; ++j) {
            double sum = 0;
            for (int k = 0; k < 9; ++k) sum += s(i, k) * inverse(k, j);
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
        }
    }
}

TEST(SymMatrix, WeightedNormalMatrixAndProduct) {
    Matrix a(3, 2);
    a(0, 0) = 1;
    a(1, 1) = 1;
    a(2, 0) = 1;
    a(2, 1) = 1;
    Vector w(3);
    w[0] = 1;
    w[1] = 2;
    w[2] = 3;
    SymMatrix s(2);
    // The expected cells are w0 + w2 = 4, w2 = 3 and w1 + w2 = 5.
    s.SetNormal(a, w);
    EXPECT_EQ(s(0, 0), 4);
    EXPECT_EQ(s(0, 1), 3);
    EXPECT_EQ(s(1, 1), 5);

    Vector x(2), y(2);
    x[0] = 1;
    x[1] = -1;
    // y = (4 − 3, 3 − 5) = (1, −2).
    s.MultiplyVector(x, y);
    EXPECT_EQ(y[0], 1);
    EXPECT_EQ(y[1], -2);
}

} // namespace
} // namespace motionfit
