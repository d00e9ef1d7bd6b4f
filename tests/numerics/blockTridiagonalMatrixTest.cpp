// The block LU of the implicit scheme's Newton matrix: solutions against a dense
// solve, and a singular diagonal block refused by name.
#include "numerics/blockTridiagonalMatrix.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/tarvoError.h"
#include "numerics/bandMatrix.h"

namespace {

using dense = std::vector<std::vector<double>>;

// x = A^-1 b by Gaussian elimination with partial pivoting on the full matrix.
std::vector<double> denseSolve(dense A, std::vector<double> b) {
    const int n = int(b.size());
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int r = k + 1; r < n; ++r)
            if (std::fabs(A[r][k]) > std::fabs(A[p][k])) p = r;
        std::swap(A[k], A[p]);
        std::swap(b[k], b[p]);
        for (int r = k + 1; r < n; ++r) {
            const double f = A[r][k] / A[k][k];
            for (int c = k; c < n; ++c)
                A[r][c] -= f * A[k][c];
            b[r] -= f * b[k];
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        for (int c = k + 1; c < n; ++c)
            b[k] -= A[k][c] * b[c];
        b[k] /= A[k][k];
    }
    return b;
}

// Random blocks on and next to the diagonal, filled into both the block matrix and
// a dense copy. diagonal scales the diagonal entries: small ones need row
// interchanges inside the blocks, large ones none.
dense fill(blockTridiagonalMatrix& A, const std::vector<int>& start, double diagonal,
           std::mt19937& random) {
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    A.resize(start);
    const int n = start.back();
    dense M(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (A.inBlocks(i, j)) {
                M[i][j] = (i == j ? diagonal : 1.0) * value(random);
                A.at(i, j) = M[i][j];
            }
    return M;
}

TEST(blockTridiagonalMatrix, solvesAsADenseSolveDoes) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::vector<std::vector<int>> layouts = {
        {0, 1},                    // one unknown
        {0, 7},                    // one block
        {0, 3, 6},                 // two blocks
        {0, 5, 10, 15, 20, 25},    // a line of equal elements
        {0, 2, 9, 10, 14, 27, 30}, // blocks of different sizes, one of a single unknown
    };
    for (const double diagonal : {1e-3, 1.0, 1e3})
        for (const auto& start : layouts) {
            blockTridiagonalMatrix A;
            const dense M = fill(A, start, diagonal, random);
            const int n = start.back();
            std::vector<double> b(n);
            for (double& v : b)
                v = value(random);
            const std::vector<double> expected = denseSolve(M, b);
            double scale = 0.0;
            for (double v : expected)
                scale = std::max(scale, std::fabs(v));
            ASSERT_TRUE(A.factorise()) << diagonal << " " << n;
            EXPECT_EQ(A.singularBlock(), -1);
            A.solve(b.data());
            double worst = 0.0;
            for (int i = 0; i < n; ++i)
                worst = std::max(worst, std::fabs(b[i] - expected[i]));
            EXPECT_LT(worst, 1e-10 * scale) << "diagonal " << diagonal << ", " << n << " unknowns";
            // The factors serve further right-hand sides: solving A e_0 gives column 0 of A^-1.
            std::vector<double> e(n, 0.0), unit(n, 0.0);
            e[0] = unit[0] = 1.0;
            A.solve(e.data());
            std::vector<double> back(n, 0.0);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    back[i] += M[i][j] * e[j];
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(back[i], unit[i], 1e-9) << i;
        }
}

// A diagonal block whose Schur complement is singular is refused by name, and a
// solve with the refused factors is a fatal error, not NaNs. Here the whole matrix
// is regular (a permutation): the band LU, which interchanges rows across blocks,
// solves it, which is why the implicit scheme falls back to it.
TEST(blockTridiagonalMatrix, refusesASingularBlock) {
    blockTridiagonalMatrix A;
    A.resize({0, 2, 4, 6});
    // Blocks 0 and 2 regular, block 1 zero on the diagonal, coupled to its
    // neighbours: after the elimination of block 0 its Schur complement stays zero.
    const int n = 6;
    const double entries[][3] = {{0, 0, 1}, {1, 1, 1}, {2, 4, 1}, {3, 5, 1}, {4, 2, 1}, {5, 3, 1}};
    bandMatrix band;
    band.resize(n, 2, 2);
    for (const auto& e : entries) {
        A.at(int(e[0]), int(e[1])) = e[2];
        band.at(int(e[0]), int(e[1])) = e[2];
    }
    EXPECT_FALSE(A.factorise());
    EXPECT_EQ(A.singularBlock(), 1);
    std::vector<double> b = {1, 2, 3, 4, 5, 6};
    try {
        A.solve(b.data());
        ADD_FAILURE() << "a solve with singular factors returned";
    } catch (const tarvoError& error) {
        EXPECT_NE(std::string(error.what()).find("diagonal block 1 (unknowns 2 to 3) is singular"),
                  std::string::npos)
            << error.what();
    }
    ASSERT_TRUE(band.factorise());
    band.solve(b.data());
    const std::vector<double> x = {1, 2, 5, 6, 3, 4};
    for (int i = 0; i < n; ++i)
        EXPECT_DOUBLE_EQ(b[i], x[i]) << i;

    // A zero column inside a block is singular for any solver.
    A.clear();
    A.at(0, 0) = 1.0;
    A.at(2, 2) = 1.0;
    A.at(3, 3) = 1.0;
    A.at(4, 4) = 1.0;
    A.at(5, 5) = 1.0; // unknown 1 has no entry
    EXPECT_FALSE(A.factorise());
    EXPECT_EQ(A.singularBlock(), 0);
    A.at(1, 1) = std::nan("");
    EXPECT_FALSE(A.factorise()); // not finite is refused as well
}

// Without interchanges across blocks a tiny pivot of one block ruins the factors of
// a well-conditioned matrix; the check on a known solution refuses them, and the
// band LU solves it.
TEST(blockTridiagonalMatrix, refusesInaccurateFactors) {
    blockTridiagonalMatrix A;
    A.resize({0, 1, 2});
    bandMatrix band;
    band.resize(2, 1, 1);
    const double entries[2][2] = {{1e-14, 1.0}, {1.0, 1.0}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            A.at(i, j) = band.at(i, j) = entries[i][j];
    EXPECT_FALSE(A.factorise());
    EXPECT_EQ(A.singularBlock(), -1);
    EXPECT_GT(A.checkError(), A.m_checkTolerance);
    std::vector<double> b = {1.0, 3.0}; // x = (2, 1) to rounding
    try {
        A.solve(b.data());
        ADD_FAILURE() << "a solve with refused factors returned";
    } catch (const tarvoError& error) {
        EXPECT_NE(std::string(error.what()).find("miss a known solution"), std::string::npos)
            << error.what();
    }
    ASSERT_TRUE(band.factorise());
    band.solve(b.data());
    EXPECT_NEAR(b[0], 2.0, 1e-12);
    EXPECT_NEAR(b[1], 1.0, 1e-12);
    // With a pivot that is merely small the factors pass.
    A.clear();
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            A.at(i, j) = entries[i][j] + (i == 0 && j == 0 ? 1e-3 : 0.0);
    EXPECT_TRUE(A.factorise());
    EXPECT_LT(A.checkError(), 1e-12);
}

} // namespace
