// Dense inversion and elimination, the pivot rule, the fatal stops, and the
// vector, component, cross-product and matrix-vector kernels on small fixtures.
#include "numerics/matrixOp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/mMatrix.h"
#include "testUtils.h"

namespace {

// The matrix and its inverse are stored row by row. The name becomes the suffix of the generated
// test, so it has to be unique and hold only letters, digits and underscores.
struct inverseCase {
    std::string name;
    int n;
    std::vector<double> matrix;
    std::vector<double> inverse;
};

class matrixOpInvert : public ::testing::TestWithParam<inverseCase> {};

} // namespace

TEST_P(matrixOpInvert, givesTheKnownInverse) {
    const inverseCase c = GetParam();
    // invert replaces its argument by the result, so it gets a copy and the fixture stays
    // constant.
    std::vector<double> a = c.matrix;
    matrixOp::invert(a, c.n);
    for (int i = 0; i < c.n * c.n; ++i)
        EXPECT_NEAR(a[i], c.inverse[i], 1e-14) << "entry " << i;
}

// rowExchange has a zero in its first diagonal place and cannot start without a swap. In
// laterPivot, subtracting row 0 from row 1 leaves (0, 0, 1), so the pivot of column 1 has to come
// from row 2. For longerVector the determinant is 4*6 - 7*2 = 10, which gives 6/10, -7/10, -2/10
// and 4/10.
INSTANTIATE_TEST_SUITE_P(
    matrices, matrixOpInvert,
    ::testing::Values(
        inverseCase{"identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        inverseCase{"rowExchange", 2, {0, 1, 1, 0}, {0, 1, 1, 0}},
        inverseCase{"diagonal", 2, {2, 0, 0, 4}, {0.5, 0, 0, 0.25}},
        // Needs a pivot in the second column after elimination: [[1,1,0],[1,1,1],[0,1,1]].
        inverseCase{"laterPivot", 3, {1, 1, 0, 1, 1, 1, 0, 1, 1}, {0, 1, -1, 1, -1, 1, -1, 1, 0}},
        // The extra entries beyond n*n stay as they are.
        inverseCase{"longerVector", 2, {4, 7, 2, 6, 9}, {0.6, -0.7, -0.2, 0.4, 9}}),
    [](const ::testing::TestParamInfo<inverseCase>& info) { return info.param.name; });

// The entries 1 / (1 + i + j) alone form a positive definite matrix, so the 2 added on the
// diagonal lifts every eigenvalue above 2. This keeps rounding small enough for the 1e-14
// tolerance.
TEST(matrixOp, invertReproducesIdentityOnAWellConditionedMatrix) {
    const int n = 6;
    std::vector<double> A(n * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            A[i * n + j] = 1.0 / (1 + i + j) + (i == j ? 2.0 : 0.0);
    // A has to stay intact, because the check multiplies the original matrix by its inverse.
    std::vector<double> inv = A;
    matrixOp::invert(inv, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int l = 0; l < n; ++l)
                s += A[i * n + l] * inv[l * n + j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
        }
}

TEST(matrixOp, invertStopsOnASingularMatrix) {
    // After eliminating column 0, column 1 has only 1e-13 left below the diagonal.
    std::vector<double> a = {1, 2, 1, 2 + 1e-13};
    // Subtracting row 0 from row 1 leaves about (0, 1e-13). That is nonzero but under the 1e-12
    // limit which the pivot test pins for pivotI, so it counts as singular.
    TARVO_EXPECT_FATAL(matrixOp::invert(a, 2),
                       "^Matrix is singular! Cannot reduce\\. Exiting\\.\n$");
    // Column 0 is zero in both rows, so here the first pivot already fails, before any
    // elimination.
    std::vector<double> zeroColumn = {0, 1, 0, 1};
    TARVO_EXPECT_FATAL(matrixOp::invert(zeroColumn, 2), "Matrix is singular! Cannot reduce");
}

// A[0] is 0, so a row exchange is needed before the first division. The exact solution is (21/13,
// 16/13, 33/13); the test checks the residual rather than these fractions.
TEST(matrixOp, solveAxbSolvesAGeneralSystem) {
    std::vector<double> A = {0, 2, 1, 1, -1, 3, 2, 1, 1};
    std::vector<double> b = {5, 8, 7};
    std::vector<double> x(3, 0.0);
    // The residual is taken from copies, so it stays valid even if the solver eliminates in place
    // in A and b.
    const std::vector<double> A0 = A, b0 = b;
    // The mMatrix objects are views on the vectors: what the solver writes through mx is read from
    // x below, so the vectors must outlive the views.
    mMatrix mA(3, 3, A), mb(3, 1, b), mx(3, 1, x);
    matrixOp::solveAxb(mA, mb, mx);
    for (int i = 0; i < 3; ++i) {
        double r = 0.0;
        for (int j = 0; j < 3; ++j)
            r += A0[i * 3 + j] * x[j];
        EXPECT_NEAR(r, b0[i], 1e-14);
    }
}

TEST(mMatrix, pivotPicksTheFirstOfEqualMagnitudesAbove1em12) {
    std::vector<double> column = {1, -3, 3};
    mMatrix m(3, 1, column);
    int col = 0;
    double maxAbs = 0.0;
    // -3 and 3 tie in magnitude; row 1 comes first and wins, and maxAbs receives the magnitude
    // without the sign.
    EXPECT_EQ(m.pivotI(col, maxAbs), 1);
    EXPECT_EQ(maxAbs, 3.0);

    // Search starts at row col; entries at or below 1e-12 never qualify.
    std::vector<double> square = {9, 9, 9, 1e-12, 9, -1e-12};
    // With col = 1 the search sees only rows 1 and 2 of that column, 1e-12 and -1e-12; the 9 in
    // row 0 lies above the start. No row exceeds the limit, so the result is -1 and maxAbs falls
    // from the earlier 3 to the limit itself.
    mMatrix s(3, 2, square);
    col = 1;
    EXPECT_EQ(s.pivotI(col, maxAbs), -1);
    EXPECT_EQ(maxAbs, 1e-12);
}

TEST(mMatrix, rowOperationsTransposeAndPrint) {
    // The tenth value lies beyond the 3 x 3 view; finding 100 unchanged after each step shows that
    // no operation writes past the matrix.
    std::vector<double> v = {1, 2, 3, 4, 5, 6, 7, 8, 9, 100};
    mMatrix m(3, 3, v);
    m.swap_row(0, 2, 1); // columns 1..2 only
    EXPECT_EQ(v, (std::vector<double>{1, 8, 9, 4, 5, 6, 7, 2, 3, 100}));
    // Row 1 loses twice row 0 from column 0 on: 4 - 2*1 = 2, 5 - 2*8 = -11, 6 - 2*9 = -12.
    m.subtractScaledRow(1, 0, 2.0, 0);
    EXPECT_EQ(v, (std::vector<double>{1, 8, 9, 2, -11, -12, 7, 2, 3, 100}));
    m.transpose();
    EXPECT_EQ(v, (std::vector<double>{1, 2, 7, 8, -11, 2, 9, -12, 3, 100}));
    EXPECT_EQ(m(2, 1), -12.0);

    std::vector<double> small = {1, 2.5, -3, 4};
    mMatrix p(2, 2, small);
    tarvoTest::coutCapture console;
    mMatrix::print(p);
    EXPECT_EQ(console.str(), " Printing 2 by 2 matrix \n-----\n\t1\t2.5\n\t-3\t4\n\n");
}

TEST(mMatrix, viewOfTooShortVectorIsFatal) {
    std::vector<double> v(5);
    TARVO_EXPECT_FATAL(mMatrix(2, 3, v, 0),
                       "^FATAL ERROR: Wrong size of double vector X\\.\n cannot assign matrix of "
                       "size : 2 x 3 to vector of size 5\n$");
    // The offset counts: starting at entry 2 leaves 3 of the 5 values for a matrix of 4, and the
    // message reports those 3.
    TARVO_EXPECT_FATAL(mMatrix(2, 2, v, 2), "to vector of size 3\n$");
}

TEST(matrixOp, matrixVectorKernels) {
    // A is 2 x 3.
    const std::vector<double> A = {1, 2, 3, 4, 5, 6};
    const std::vector<double> x = {1, -1, 2, 0.5, 0, 1};
    std::vector<double> y(2, 9.0);
    // Row 0 gives 1 - 2 + 6 = 5 and row 1 gives 4 - 5 + 12 = 11. The 9s in y show that MV
    // overwrites its output, while MVadd further down adds to it: 10 - 5 and 22 - 11.
    matrixOp::MV(2, 3, A.data(), x.data(), y.data());
    EXPECT_EQ(y, (std::vector<double>{5, 11}));
    matrixOp::MV(2, 3, 2.0, A.data(), x.data(), y.data());
    EXPECT_EQ(y, (std::vector<double>{10, 22}));
    matrixOp::MVadd(2, 3, -1.0, A.data(), x.data(), y.data());
    EXPECT_EQ(y, (std::vector<double>{5, 11}));

    std::vector<double> yb(4, 9.0);
    // The same A is applied to each of the two blocks of three in x, and the results are stored
    // one after the other. The second block (0.5, 0, 1) gives 3.5 and 8, halved to 1.75 and 4.
    matrixOp::blockMV(2, 2, 3, 0.5, A.data(), x.data(), yb.data());
    EXPECT_EQ(yb, (std::vector<double>{2.5, 5.5, 1.75, 4.0}));

    // MTV with A read as 2 x 3 (n = 2 rows, m = 3 columns): A^T (1, -1).
    std::vector<double> yt(3, 9.0);
    // The length of the result comes first in the argument list, then the number of rows; only the
    // first two entries of x are used.
    matrixOp::MTV(3, 2, A.data(), x.data(), yt.data());
    EXPECT_EQ(yt, (std::vector<double>{-3, -3, -3}));
}

TEST(matrixOp, matrixMatrixOuterAndTranspose) {
    const std::vector<double> A = {1, 2, 3, 4, 5, 6}; // 2 x 3
    std::vector<double> gram(4, 9.0);
    // MM takes its second factor row by row as if transposed, so entry (i, j) is the dot product
    // of two rows: 1*4 + 2*5 + 3*6 = 32. An ordinary product with A read as 3 x 2 would start with
    // 22 instead of 14.
    matrixOp::MM(2, 3, 2, A.data(), A.data(), gram.data());
    EXPECT_EQ(gram, (std::vector<double>{14, 32, 32, 77}));
    std::vector<double> row(2, 9.0);
    const std::vector<double> r = {1, 0, -1};
    matrixOp::MM(1, 3, 2, r.data(), A.data(), row.data());
    EXPECT_EQ(row, (std::vector<double>{-2, -2}));

    std::vector<double> outer(6);
    const std::vector<double> a = {1, 2}, b = {3, 4, 5};
    matrixOp::OP(2, 3, a.data(), b.data(), outer.data());
    EXPECT_EQ(outer, (std::vector<double>{3, 4, 5, 6, 8, 10}));

    std::vector<double> T(6);
    matrixOp::transposeTo(A.data(), T.data(), 2, 3);
    EXPECT_EQ(T, (std::vector<double>{1, 4, 2, 5, 3, 6}));
}

TEST(matrixOp, crossProductsAgreeWithCrossMatrix) {
    const double a[3] = {1.5, -2, 0.5}, b[3] = {0.25, 3, -1};
    double M[9], viaMatrix[3], direct[3];
    matrixOp::crossMat(a, M);
    EXPECT_EQ(M[0], 0.0);
    EXPECT_EQ(M[4], 0.0);
    EXPECT_EQ(M[8], 0.0);
    matrixOp::MV(3, 3, M, b, viaMatrix);
    matrixOp::crossProduct(a, b, direct, 1);
    // The products are 0.5, 1.625 and 5, all exact in binary.
    const double expected[3] = {-2 * -1 - 0.5 * 3, 0.5 * 0.25 - 1.5 * -1, 1.5 * 3 - -2 * 0.25};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(direct[i], expected[i]);
        EXPECT_DOUBLE_EQ(viaMatrix[i], expected[i]);
    }
    double accumulated[3] = {1, 1, 1};
    matrixOp::crossProductAdd(a, b, accumulated, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(accumulated[i], 1 + expected[i]);

    // Two points, component-major (stride 2): point 1 is e_x x e_y = e_z.
    const std::vector<double> A = {a[0], 1, a[1], 0, a[2], 0};
    const std::vector<double> B = {b[0], 0, b[1], 1, b[2], 0};
    std::vector<double> C(6, 0.0);
    // With stride 2, component k of point i sits at 2*k + i, so each point's components are two
    // entries apart.
    matrixOp::crossProductAll(2, A.data(), B.data(), C.data(), 2);
    EXPECT_EQ(C, (std::vector<double>{expected[0], 0, expected[1], 0, expected[2], 1}));
    matrixOp::crossProductAllAdd(2, A.data(), B.data(), C.data(), 2);
    EXPECT_EQ(C, (std::vector<double>{2 * expected[0], 0, 2 * expected[1], 0, 2 * expected[2], 2}));
}

TEST(matrixOp, componentAndDimensionKernels) {
    const std::vector<double> a = {1, 2, 3, 4, 5, 6}, s = {2, 4};
    std::vector<double> r(6, 0.0), c(2, 0.0);
    // dim 1 scalar product is the component product.
    matrixOp::scalarProd(1, 2, a.data(), a.data(), c.data());
    matrixOp::componentMultiply(2, a.data(), a.data(), r.data());
    EXPECT_EQ(c, (std::vector<double>{r[0], r[1]}));
    // Components are stored one after the other, so point 0 is (1, 3, 5) and point 1 is (2, 4, 6).
    matrixOp::scalarProd(3, 2, a.data(), a.data(), c.data());
    EXPECT_EQ(c, (std::vector<double>{1 + 9 + 25, 4 + 16 + 36}));

    // s holds one factor per point, reused for all three components: 1*2, 2*4, 3*2, 4*4 and so on.
    matrixOp::componentMultiply(3, 2, a.data(), s.data(), r.data());
    EXPECT_EQ(r, (std::vector<double>{2, 8, 6, 16, 10, 24}));
    matrixOp::componentDivide(3, 2, s.data(), r.data());
    EXPECT_EQ(r, a);
    // With two components only four entries are written; the 5 and 6 are left from the call
    // before.
    matrixOp::componentDivide(2, 2, a.data(), s.data(), r.data());
    EXPECT_EQ(r, (std::vector<double>{0.5, 0.5, 1.5, 1, 5, 6}));
    matrixOp::componentMultiply(2, 2, s.data(), r.data());
    EXPECT_EQ(r, (std::vector<double>{1, 2, 3, 4, 5, 6}));

    std::vector<double> z = {1, 1};
    matrixOp::componentMultiplyAndAdd(2, a.data(), s.data(), z.data());
    EXPECT_EQ(z, (std::vector<double>{3, 9}));
    // The first array is divided by the second and added to z: 3 + 2/1 = 5 and 9 + 4/2 = 11.
    matrixOp::componentDivideAndAdd(2, s.data(), a.data(), z.data());
    EXPECT_EQ(z, (std::vector<double>{5, 11}));
    matrixOp::componentDivide(2, s.data(), z.data());
    EXPECT_EQ(z, (std::vector<double>{2.5, 2.75}));
    matrixOp::componentMultiply(2, s.data(), z.data());
    EXPECT_EQ(z, (std::vector<double>{5, 11}));
    matrixOp::componentDivide(2, z.data(), s.data(), c.data());
    EXPECT_EQ(c, (std::vector<double>{2.5, 2.75}));

    const std::vector<double> v = {3, -1, 4, 0, 12, 0}; // two points, three components
    std::vector<double> n(2);
    // Point 0 is (3, 4, 12), so the norm falls from 13 to 5 to 3 as components drop out. Point 1
    // is (-1, 0, 0) and gives 1 each time, which shows that the one-dimensional norm drops the
    // sign.
    matrixOp::l2Norm3D(2, v.data(), n.data());
    EXPECT_EQ(n, (std::vector<double>{13, 1}));
    matrixOp::l2Norm2D(2, v.data(), n.data());
    EXPECT_EQ(n, (std::vector<double>{5, 1}));
    matrixOp::l2Norm1D(2, v.data(), n.data());
    EXPECT_EQ(n, (std::vector<double>{3, 1}));
    EXPECT_EQ(matrixOp::l2Norm, &matrixOp::l2Norm3D);
}

TEST(matrixOp, vectorUpdatesAndReductions) {
    const std::vector<double> x = {1, -2, 3.5};
    std::vector<double> y = {1, 1, 1}, z(3);
    matrixOp::axpy(3, 2.0, x.data(), y.data());
    EXPECT_EQ(y, (std::vector<double>{3, -3, 8}));
    matrixOp::axpyz(3, -1.0, x.data(), y.data(), z.data());
    EXPECT_EQ(z, (std::vector<double>{2, -1, 4.5}));
    matrixOp::axy(3, 0.5, x.data(), z.data());
    EXPECT_EQ(z, (std::vector<double>{0.5, -1, 1.75}));
    matrixOp::scale(3, 4.0, z.data());
    EXPECT_EQ(z, (std::vector<double>{2, -4, 7}));
    matrixOp::addConstant(3, 1.0, z.data());
    EXPECT_EQ(z, (std::vector<double>{3, -3, 8}));
    EXPECT_EQ(matrixOp::dot(3, x.data(), z.data()), 3 + 6 + 28);
    EXPECT_EQ(matrixOp::sum(3, x.data()), 2.5);
    EXPECT_EQ(matrixOp::max(3, x.data()), 3.5);
    EXPECT_EQ(matrixOp::min(3, x.data()), -2.0);
    // With a length of 1 the -2 in second place must not be seen.
    EXPECT_EQ(matrixOp::min(1, x.data()), 1.0);

    const std::vector<double> t = {0, 1, 2, 3}, line = {1, 3, 5, 7};
    EXPECT_DOUBLE_EQ(matrixOp::leastSquaresTrend(4, t.data(), line.data()), 2.0);
    double slope = 0, intercept = 0;
    const std::vector<double> noisy = {1.1, 2.9, 5.2, 6.8};
    // The means are 1.5 and 4, the sums of products 9.7 and 5, so the slope is 9.7 / 5 = 1.94 and
    // the intercept 4 - 1.94*1.5 = 1.09.
    matrixOp::leastSquaresP1(4, t.data(), noisy.data(), slope, intercept);
    EXPECT_NEAR(slope, 1.94, 1e-14);
    EXPECT_NEAR(intercept, 1.09, 1e-14);
}

TEST(matrixOp, projectToDimKeepsTheRunsCoordinates) {
    std::vector<std::string> s = {"x", "y", "z"};
    // In two dimensions the middle entry goes and the third moves up; one dimension keeps just the
    // first.
    matrixOp::projectToDim(2, s);
    EXPECT_EQ(s, (std::vector<std::string>{"x", "z"}));
    std::vector<double> d = {1.5, 2.5, 3.5};
    matrixOp::projectToDim(1, d);
    EXPECT_EQ(d, (std::vector<double>{1.5}));
    std::vector<int> i = {1, 2, 3};
    matrixOp::projectToDim(3, i);
    EXPECT_EQ(i, (std::vector<int>{1, 2, 3}));
    // Shorter vectors are reduced as far as they reach, never read past their end.
    std::vector<double> one = {4.0};
    matrixOp::projectToDim(2, one);
    EXPECT_EQ(one, (std::vector<double>{4.0}));
    std::vector<int> none;
    matrixOp::projectToDim(1, none);
    EXPECT_TRUE(none.empty());
}
