/*
 * Checks Vector and Matrix against hand-worked numbers. The cases cover the size a Vector takes
 * from its two constructor arguments and how far assignment copies. They also cover writing a
 * result into one of the operands, and MultiplyVector leaving its output alone when the sizes do
 * not match.
 */
#include "Sensor/Fusion/Matrix.h"

#include <gtest/gtest.h>

namespace motionfit {
namespace {

TEST(Vector, SizeFollowsTheRequestWithinTheCapacity) {
    Vector full(9);
    EXPECT_EQ(full.Size(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(full[i], 0.0);
    EXPECT_EQ(Vector(4, 7).Size(), 4);
    // In both cases the size is the smaller of the two arguments.
    EXPECT_EQ(Vector(4, 2).Size(), 2);
}

TEST(Vector, AssignmentCopiesWhatFitsTheCapacity) {
    Vector source(9);
    for (int i = 0; i < 9; ++i) source[i] = i + 1;
    Vector small(4, 1);
    // small starts at size 1 and ends at 4, its first constructor argument, not the source's 9.
    small = source;
    ASSERT_EQ(small.Size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(small[i], i + 1);
}

TEST(Vector, SubtractMayWriteIntoItself) {
    Vector a(3), b(3);
    const double va[3] = {5, 7, 9}, vb[3] = {1, 2, 3};
    a.CopyFrom(va);
    b.CopyFrom(vb);
    a.Subtract(b, a);
    double out[3];
    a.CopyTo(out);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], 6);
}

TEST(Matrix, MultiplyVectorLeavesTheResultAloneOnASizeMismatch) {
    Matrix a(9, 4);
    Vector v(3), y(9);
    y[0] = 42;
    // a has 4 columns but v holds 3, so y keeps its value and its size.
    Matrix::MultiplyVector(a, v, y);
    EXPECT_EQ(y[0], 42);
    EXPECT_EQ(y.Size(), 9);
}

TEST(Matrix, ProductsAndScaledTranspose) {
    Matrix a(2, 3), b(3, 2), c(2, 2);
    const double av[6] = {1, 2, 3, 4, 5, 6}, bv[6] = {7, 8, 9, 10, 11, 12};
    for (int k = 0; k < 6; ++k) {
        a(k / 3, k % 3) = av[k];
        b(k / 2, k % 2) = bv[k];
    }
    Matrix::Multiply(a, b, c);
    // For example, c(0,0) = 1·7 + 2·9 + 3·11 = 58.
    EXPECT_EQ(c(0, 0), 58);
    EXPECT_EQ(c(0, 1), 64);
    EXPECT_EQ(c(1, 0), 139);
    EXPECT_EQ(c(1, 1), 154);

    Vector w(2);
    w[0] = 10;
    w[1] = -1;
    Matrix t(3, 2);
    // t(i,j) = a(j,i)·w[j]: t(2,0) = 3·10 and t(2,1) = 6·(-1).
    Matrix::TransposeScaled(a, w, t);
    ASSERT_EQ(t.Rows(), 3);
    ASSERT_EQ(t.Cols(), 2);
    EXPECT_EQ(t(2, 0), 30);
    EXPECT_EQ(t(2, 1), -6);

    Vector v(3), y(2);
    v[0] = 1;
    v[2] = -1;
    // v[1] is still 0, so y0 = 1 - 3 and y1 = 4 - 6.
    Matrix::MultiplyVector(a, v, y);
    EXPECT_EQ(y[0], -2);
    EXPECT_EQ(y[1], -2);
}

} // namespace
} // namespace motionfit
