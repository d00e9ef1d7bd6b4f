// Jacobi polynomials against the explicit sum formula, GLL rules against
// reference tables and their exactness degree, the differentiation matrix and
// the Legendre mass matrix.
#include "numerics/legendreLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testUtils.h"

namespace {

// The product form allows a double n. For n = 4, k = 2 the factors are 3/1 and 4/2, giving 6; for
// k = 0 the loop is empty and the result is 1.
double binomial(double n, int k) {
    double r = 1.0;
    for (int i = 1; i <= k; ++i)
        r *= (n - k + i) / i;
    return r;
}

// P_n^(a,b)(x) = sum_s C(n+a, n-s) C(n+b, s) ((x-1)/2)^s ((x+1)/2)^(n-s), and its derivative.
double explicitJacobi(int n, int a, int b, double x) {
    // At x = 1 the terms with s > 0 vanish and the s = 0 term relies on std::pow(0, 0) being 1,
    // which leaves C(n+a, n). At x = -1 the s = n term remains in the same way.
    double r = 0.0;
    for (int s = 0; s <= n; ++s)
        r += binomial(n + a, n - s) * binomial(n + b, s) * std::pow((x - 1) / 2, s) *
             std::pow((x + 1) / 2, n - s);
    return r;
}
double explicitJacobiDer(int n, int a, int b, double x) {
    double r = 0.0;
    for (int s = 0; s <= n; ++s) {
        const double c = binomial(n + a, n - s) * binomial(n + b, s);
        // Product rule on the two powers. The guards drop terms whose factor is zero; at the end
        // points these would otherwise be 0 times an infinite 0^-1, which is NaN.
        if (s > 0) r += c * s / 2 * std::pow((x - 1) / 2, s - 1) * std::pow((x + 1) / 2, n - s);
        if (n - s > 0)
            r += c * (n - s) / 2 * std::pow((x - 1) / 2, s) * std::pow((x + 1) / 2, n - s - 1);
    }
    return r;
}

struct jacobiCase {
    int alpha;
    int beta;
};

class legendreLibJacobi : public ::testing::TestWithParam<jacobiCase> {};

} // namespace

TEST_P(legendreLibJacobi, valuesAndDerivativesMatchExplicitFormula) {
    const jacobiCase c = GetParam();
    const std::vector<double> x = {-1.0, -0.73, -0.2, 0.0, 0.41, 0.9, 1.0};
    const int m = static_cast<int>(x.size());
    const int nMax = 9;
    // The fill value -7 makes an entry that the table versions leave unwritten show up as a
    // mismatch.
    std::vector<double> table((nMax + 1) * m, -7.0), derTable((nMax + 1) * m, -7.0);
    legendreLib::jacobiPn(nMax, c.alpha, c.beta, m, x.data(), table.data());
    legendreLib::jacobiDer(nMax, c.alpha, c.beta, m, x.data(), derTable.data());
    for (int n = 0; n <= nMax; ++n)
        for (int i = 0; i < m; ++i) {
            const double p = explicitJacobi(n, c.alpha, c.beta, x[i]);
            const double dp = explicitJacobiDer(n, c.alpha, c.beta, x[i]);
            double single = 0.0, singleDer = 0.0;
            // The single-point overloads are checked against the explicit sum, and the tables
            // below against the single values, so both forms are tied to the same reference.
            legendreLib::jacobiPn(n, c.alpha, c.beta, x[i], single);
            legendreLib::jacobiDer(n, c.alpha, c.beta, x[i], singleDer);
            EXPECT_TRUE(tarvoTest::near(single, p, 1e-12, 1e-12)) << "n=" << n << " x=" << x[i];
            EXPECT_TRUE(tarvoTest::near(singleDer, dp, 1e-11, 1e-12)) << "n=" << n << " x=" << x[i];
            // Degree-major table: degree n at point i is entry n*m + i.
            EXPECT_DOUBLE_EQ(table[n * m + i], single);
            EXPECT_DOUBLE_EQ(derTable[n * m + i], singleDer);
        }
    // Standard normalisation: P_n^(a,b)(1) = C(n+a, n).
    double at1 = 0.0;
    legendreLib::jacobiPn(6, c.alpha, c.beta, 1.0, at1);
    EXPECT_NEAR(at1, binomial(6 + c.alpha, 6), 1e-10);
}

// The pairs with alpha different from beta would expose swapped parameters, which {0, 0} and {1,
// 1} cannot.
INSTANTIATE_TEST_SUITE_P(families, legendreLibJacobi,
                         ::testing::Values(jacobiCase{0, 0}, jacobiCase{1, 1}, jacobiCase{2, 0},
                                           jacobiCase{0, 3}, jacobiCase{1, 2}));

TEST(legendreLib, legendreClosedFormsAndEndValues) {
    for (double x : {-1.0, -0.5, 0.3, 1.0}) {
        // d0 starts at 5 so that the later check for 0 proves that the derivative of degree 0 is
        // written and not skipped.
        double p2 = 0, p3 = 0, p4 = 0, d2 = 0, p0 = 0, d0 = 5.0, p1 = 0;
        legendreLib::jacobiPn(0, 0, 0, x, p0);
        legendreLib::jacobiPn(1, 0, 0, x, p1);
        legendreLib::jacobiPn(2, 0, 0, x, p2);
        legendreLib::jacobiPn(3, 0, 0, x, p3);
        legendreLib::jacobiPn(4, 0, 0, x, p4);
        legendreLib::jacobiDer(0, 0, 0, x, d0);
        legendreLib::jacobiDer(2, 0, 0, x, d2);
        EXPECT_EQ(p0, 1.0);
        EXPECT_EQ(p1, x);
        EXPECT_NEAR(p2, (3 * x * x - 1) / 2, 1e-15);
        EXPECT_NEAR(p3, (5 * x * x * x - 3 * x) / 2, 1e-15);
        EXPECT_NEAR(p4, (35 * std::pow(x, 4) - 30 * x * x + 3) / 8, 1e-15);
        EXPECT_EQ(d0, 0.0);
        EXPECT_NEAR(d2, 3 * x, 1e-15);
    }
    // The end values are 1 and (-1)^n for each degree; basisTest.cpp relies on the same signs for
    // its end-value vectors.
    for (int n = 0; n <= 12; ++n) {
        double up = 0, down = 0;
        legendreLib::jacobiPn(n, 0, 0, 1.0, up);
        legendreLib::jacobiPn(n, 0, 0, -1.0, down);
        EXPECT_NEAR(up, 1.0, 1e-13);
        EXPECT_NEAR(down, n % 2 ? -1.0 : 1.0, 1e-13);
    }
    // A negative degree must return without writing to the output.
    double untouched = 42.0;
    legendreLib::jacobiPn(-1, 0, 0, 0.5, untouched);
    EXPECT_EQ(untouched, 42.0);
}

TEST(legendreLib, rootsAreAscendingZerosAndTruncateParameters) {
    for (int n : {1, 2, 5, 12, 30}) {
        std::vector<double> r(n);
        legendreLib::jacobiRoots(n, 1.0, 1.0, r.data());
        for (int k = 0; k < n; ++k) {
            // The tolerance grows with the size of the polynomial: P_n^(1,1)(1) is C(n+1, n) = n +
            // 1, so n = 30 allows 3.1e-8.
            EXPECT_NEAR(explicitJacobi(n, 1, 1, r[k]), 0.0, 1e-9 * binomial(n + 1, n));
            if (k > 0) {
                // The strict comparison rules out a root found twice as well as a wrong order.
                EXPECT_LT(r[k - 1], r[k]);
            }
        }
    }
    // alpha = 1.9, beta = 0.2 act as 1 and 0.
    std::vector<double> truncated(4), exact(4);
    legendreLib::jacobiRoots(4, 1.9, 0.2, truncated.data());
    legendreLib::jacobiRoots(4, 1.0, 0.0, exact.data());
    // Exact equality is meant: once the parameters are cut to integers, both calls must do the
    // same arithmetic.
    EXPECT_EQ(truncated, exact);
    double sentinel = 3.0;
    // With zero roots requested the output must stay untouched.
    legendreLib::jacobiRoots(0, 1.0, 1.0, &sentinel);
    EXPECT_EQ(sentinel, 3.0);
}

namespace {

struct gllCase {
    int Q;
    std::vector<double> points;
    std::vector<double> weights;
};

class legendreLibGll : public ::testing::TestWithParam<gllCase> {};

} // namespace

TEST_P(legendreLibGll, pointsAndWeightsMatchReference) {
    const gllCase c = GetParam();
    std::vector<double> z(c.Q), w(c.Q);
    // Console output is captured because computing the rule must also be silent.
    tarvoTest::coutCapture console;
    legendreLib::gllQuadrature(c.Q, z.data(), w.data());
    EXPECT_EQ(console.str(), "");
    double sum = 0.0;
    for (int i = 0; i < c.Q; ++i) {
        EXPECT_NEAR(z[i], c.points[i], 2e-15) << "point " << i;
        EXPECT_NEAR(w[i], c.weights[i], 2e-15) << "weight " << i;
        sum += w[i];
    }
    EXPECT_NEAR(sum, 2.0, 1e-14);
    // The end points must be exactly -1 and 1, not merely near, since values at the first and last
    // point serve as element end values.
    EXPECT_EQ(z.front(), -1.0);
    EXPECT_EQ(z.back(), 1.0);
}

// The rules up to Q = 5 have closed forms; Q = 14 compares a larger rule with tabulated decimals.
INSTANTIATE_TEST_SUITE_P(
    references, legendreLibGll,
    ::testing::Values(
        gllCase{2, {-1, 1}, {1, 1}}, gllCase{3, {-1, 0, 1}, {1.0 / 3, 4.0 / 3, 1.0 / 3}},
        gllCase{4,
                {-1, -1 / std::sqrt(5.0), 1 / std::sqrt(5.0), 1},
                {1.0 / 6, 5.0 / 6, 5.0 / 6, 1.0 / 6}},
        gllCase{5,
                {-1, -std::sqrt(3.0 / 7), 0, std::sqrt(3.0 / 7), 1},
                {0.1, 49.0 / 90, 32.0 / 45, 49.0 / 90, 0.1}},
        gllCase{14,
                {-1.0, -0.959935045267260901355, -0.867801053830347251, -0.728868599091326140585,
                 -0.550639402928647055317, -0.342724013342712845044, -0.116331868883703867659,
                 0.116331868883703867659, 0.342724013342712845044, 0.550639402928647055317,
                 0.728868599091326140585, 0.867801053830347251, 0.959935045267260901355, 1.0},
                {0.010989010989010989011, 0.0668372844976812846341, 0.116586655898711651541,
                 0.160021851762952142413, 0.19482614937341611864, 0.219126253009770754871,
                 0.23161279446845705889, 0.23161279446845705889, 0.219126253009770754871,
                 0.19482614937341611864, 0.160021851762952142413, 0.116586655898711651541,
                 0.0668372844976812846341, 0.010989010989010989011}}),
    [](const ::testing::TestParamInfo<gllCase>& info) {
        return "Q" + std::to_string(info.param.Q);
    });

TEST(legendreLib, gllRuleIsExactToDegree2QMinus3Only) {
    for (int Q : {2, 3, 4, 5, 8, 14, 20}) {
        std::vector<double> z(Q), w(Q);
        legendreLib::gllQuadrature(Q, z.data(), w.data());
        // For Q = 4 this runs to degree 5. Odd powers integrate to 0 and even ones to 2/(k+1), so
        // k = 0 also checks that the weights sum to 2.
        for (int k = 0; k <= 2 * Q - 3; ++k) {
            double integral = 0.0;
            for (int i = 0; i < Q; ++i)
                integral += w[i] * std::pow(z[i], k);
            const double exact = (k % 2) ? 0.0 : 2.0 / (k + 1);
            EXPECT_NEAR(integral, exact, 1e-13) << "Q=" << Q << " degree " << k;
        }
        // Degree 2Q-2 is not exact: the rule gives 2/(Q-1) for the square of P_{Q-1}
        // instead of 2/(2Q-1).
        double squared = 0.0;
        // For Q = 3, P_2 is 1, -1/2, 1 at the points, and 1/3 + 4/3 * 1/4 + 1/3 = 1 = 2/(Q-1),
        // whereas the true integral is 2/5.
        for (int i = 0; i < Q; ++i) {
            double p = 0.0;
            legendreLib::jacobiPn(Q - 1, 0, 0, z[i], p);
            squared += w[i] * p * p;
        }
        EXPECT_NEAR(squared, 2.0 / (Q - 1), 1e-13) << "Q=" << Q;
    }
}

TEST(legendreLib, differentiationMatrixIsExactOnDegreeQMinus1) {
    for (int Q : {2, 3, 5, 9}) {
        std::vector<double> z(Q), w(Q), D(Q * Q, -1.0);
        legendreLib::gllQuadrature(Q, z.data(), w.data());
        legendreLib::gllDiff(Q, z.data(), D.data());
        // The corner entries have a closed form: for Q = 3 they are -1.5 and 1.5, the end weights
        // of the one-sided three-point derivative.
        EXPECT_DOUBLE_EQ(D[0], -Q * (Q - 1) / 4.0);
        EXPECT_DOUBLE_EQ(D[Q * Q - 1], Q * (Q - 1) / 4.0);
        for (int i = 0; i < Q; ++i) {
            double rowSum = 0.0, derivative = 0.0;
            for (int j = 0; j < Q; ++j) {
                // A row sum is the derivative of the constant 1, so it must vanish in every row.
                rowSum += D[i * Q + j];
                // f = x^(Q-1) + x: the highest degree the points resolve.
                derivative += D[i * Q + j] * (std::pow(z[j], Q - 1) + z[j]);
            }
            EXPECT_NEAR(rowSum, 0.0, 1e-12) << "Q=" << Q << " row " << i;
            // For Q = 2 the function is 2x and the expected value is 1 * z^0 + 1 = 2 at both
            // points.
            EXPECT_NEAR(derivative, (Q - 1) * std::pow(z[i], Q - 2) + 1.0, 1e-12)
                << "Q=" << Q << " row " << i;
        }
    }
}

TEST(legendreLib, massMatrixWritesOnlyTheDiagonal) {
    // The 7s must survive off the diagonal: these functions do not clear the matrix, so a caller
    // that needs the zeros has to set them beforehand.
    std::vector<double> M(9, 7.0), inv(9, 7.0);
    legendreLib::massMatrix(2, M.data());
    legendreLib::inverseMassMatrix(2, inv.data());
    const std::vector<double> expected = {2, 7, 7, 7, 2.0 / 3, 7, 7, 7, 2.0 / 5};
    const std::vector<double> expectedInv = {0.5, 7, 7, 7, 1.5, 7, 7, 7, 2.5};
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(M[i], expected[i]);
        EXPECT_DOUBLE_EQ(inv[i], expectedInv[i]);
    }
    // The determinant is the product of the diagonal, 2 * 2/3 * 2/5 = 8/15. Order -1 has no
    // factors, so the empty product 1 is expected.
    EXPECT_DOUBLE_EQ(legendreLib::determinantOfMassMatrix(2), 8.0 / 15);
    EXPECT_EQ(legendreLib::determinantOfMassMatrix(-1), 1.0);
}
