// The band LU with partial pivoting of the implicit scheme and the static
// relaxation: solutions against known ones, and a singular matrix reported.
#include "numerics/bandMatrix.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

// Random band matrices, with pivots that need row interchanges (small diagonal)
// and without (a dominant diagonal, where the solve skips the room left for
// interchanges): the solution of A x = b against x, for several band widths and a
// full matrix.
TEST(bandMatrix, solvesWithAndWithoutRowInterchanges) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    struct widths {
        int n, kl, ku;
    };
    for (const double diagonal : {1e-3, 1e3})
        for (const widths w : {widths{1, 0, 0}, widths{9, 1, 1}, widths{40, 5, 2}, widths{40, 2, 7},
                               widths{12, 11, 11}}) {
            bandMatrix A;
            A.resize(w.n, w.kl, w.ku);
            std::vector<std::vector<double>> dense(w.n, std::vector<double>(w.n, 0.0));
            for (int i = 0; i < w.n; ++i)
                for (int j = std::max(0, i - w.kl); j <= std::min(w.n - 1, i + w.ku); ++j) {
                    dense[i][j] = (i == j ? diagonal : 1.0) * value(random);
                    A.at(i, j) = dense[i][j];
                }
            std::vector<double> x(w.n), b(w.n, 0.0);
            for (double& v : x)
                v = value(random);
            for (int i = 0; i < w.n; ++i)
                for (int j = 0; j < w.n; ++j)
                    b[i] += dense[i][j] * x[j];
            ASSERT_TRUE(A.factorise());
            A.solve(b.data());
            EXPECT_LT(distance(b, x), 1e-9) << diagonal << " " << w.n << " " << w.kl << " " << w.ku;
        }
}

TEST(bandMatrix, reportsASingularMatrix) {
    bandMatrix A;
    A.resize(3, 1, 1);
    A.at(0, 0) = 1.0;
    A.at(1, 0) = 2.0; // column 1 stays zero
    A.at(2, 2) = 1.0;
    EXPECT_FALSE(A.factorise());
}

} // namespace
