// Element kernels and the element loops of the cable's field evaluation against plain
// loops: the vector forms must give every value bitwise as the plain sums in their order,
// signed zeros included, for fixed sizes with and without remainders and for run-time
// sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cable/elementKernels.h"
#include "cableFixture.h"
#include "material/materialModel.h"
#include "numerics/basis.h"

using cableTest::cableFixture;
using cableTest::deck;

namespace {

/// Bitwise equality of two doubles (so +0 and -0 differ, and a NaN equals itself).
::testing::AssertionResult sameBits(double a, double b) {
    if (std::memcmp(&a, &b, sizeof a) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " differ in their bits";
}

/// Values of a fixed pseudo-random sequence in [-1, 1], with exact zeros of both signs.
std::vector<double> values(int n, unsigned seed) {
    std::vector<double> v(n);
    unsigned s = seed;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        v[i] = double(s >> 8) / double(1u << 24) * 2.0 - 1.0;
        if (i % 7 == 3) v[i] = 0.0;
        if (i % 11 == 5) v[i] = -0.0;
    }
    return v;
}

/// y = A x with A stored by columns, summed first term first or from +0.
std::vector<double> plainProduct(int R, int C, const std::vector<double>& At,
                                 const std::vector<double>& x, bool fromZero) {
    std::vector<double> y(R);
    for (int i = 0; i < R; ++i) {
        double s = fromZero ? 0.0 + At[i] * x[0] : At[i] * x[0];
        for (int j = 1; j < C; ++j)
            s += At[j * R + i] * x[j];
        y[i] = s;
    }
    return y;
}

template <int R, int C> void checkProducts(unsigned seed) {
    std::vector<double> At = values(R * C, seed), x = values(C, seed + 1), y(R);
    for (bool fromZero : {false, true}) {
        const std::vector<double> expected = plainProduct(R, C, At, x, fromZero);
        for (bool runTime : {false, true}) {
            if (runTime && fromZero)
                elementKernels::mvFromZero<0, 0>(R, C, At.data(), x.data(), y.data());
            else if (runTime)
                elementKernels::mv<0, 0>(R, C, At.data(), x.data(), y.data());
            else if (fromZero)
                elementKernels::mvFromZero<R, C>(R, C, At.data(), x.data(), y.data());
            else
                elementKernels::mv<R, C>(R, C, At.data(), x.data(), y.data());
            for (int i = 0; i < R; ++i)
                EXPECT_TRUE(sameBits(y[i], expected[i]))
                    << R << " x " << C << (fromZero ? " from zero" : "")
                    << (runTime ? " run-time sizes" : "") << ", row " << i;
        }
    }
}

} // namespace

TEST(elementKernels, productsAreThePlainSumsOfEverySize) {
    // Rows: a block of four alone, with a single rest, with a pair, with both, two blocks.
    checkProducts<4, 5>(1);
    checkProducts<5, 6>(2);
    checkProducts<6, 5>(3);
    checkProducts<7, 8>(4);
    checkProducts<8, 9>(5);
    checkProducts<11, 12>(6);
    checkProducts<2, 3>(7);
}

TEST(elementKernels, signedZerosFollowTheOrderOfTheSum) {
    // Negative entries times +0: every product is -0. First term first keeps -0, a sum
    // from +0 gives +0; the vector forms must do the same in every row.
    const int R = 6, C = 5;
    std::vector<double> At(R * C, -1.0), x(C, 0.0), y(R);
    elementKernels::mv<R, C>(R, C, At.data(), x.data(), y.data());
    for (double v : y)
        EXPECT_TRUE(std::signbit(v));
    elementKernels::mvFromZero<R, C>(R, C, At.data(), x.data(), y.data());
    for (double v : y)
        EXPECT_FALSE(std::signbit(v));
}

TEST(elementKernels, blocksVisitEveryIndexOnceWithTheirLaneWidth) {
    auto visit = [](auto blocks, int n) {
        std::vector<int> seen(n, 0);
        blocks([&](auto lane, int i) {
            const int width = int(sizeof(typename decltype(lane)::type) / sizeof(double));
            for (int k = 0; k < width; ++k)
                ++seen[i + k];
        });
        return seen;
    };
    for (int n : {0, 1, 3, 4, 6, 9}) {
        const std::vector<int> seen =
            visit([n](auto&& body) { elementKernels::blocksOf(n, body); }, n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(seen[i], 1) << "blocksOf(" << n << "), index " << i;
    }
    const std::vector<int> fixed =
        visit([](auto&& body) { elementKernels::blocks<6>(6, body); }, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fixed[i], 1) << "blocks<6>, index " << i;
}

TEST(elementKernels, lanesGiveTheScalarFormula) {
    const int n = 7;
    std::vector<double> a = values(n, 11), b = values(n, 12), c = values(n, 13), out(n);
    const double f = 0.37, g = -1.9;
    auto op = [&](auto& o, const auto& x, const auto& y, const auto& z) {
        o = x / g + (f * y - g * z);
    };
    elementKernels::lanes<n>(n, op, out.data(), a.data(), b.data(), c.data());
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(sameBits(out[i], a[i] / g + (f * b[i] - g * c[i]))) << i;
}

// ---- the cable's element loops against the whole-field formulas ----

namespace {

/// Plain transforms of one component over all elements (modes N, points nq).
void plainBwd(const cable& c, const double* modes, double* nodal) {
    for (const element& e : c.m_state.m_elements) {
        const basis& b = c.m_numLib.m_bases[e.m_polyOrder];
        const int n = e.m_polyOrder + 1, q = e.m_quadOrder;
        std::vector<double> x(modes, modes + n);
        const std::vector<double> y = plainProduct(q, n, b.m_vandermondeColumns, x, false);
        std::copy(y.begin(), y.end(), nodal);
        modes += n;
        nodal += q;
    }
}

void plainFwd(const cable& c, const double* nodal, double* modes) {
    for (const element& e : c.m_state.m_elements) {
        const basis& b = c.m_numLib.m_bases[e.m_polyOrder];
        const int n = e.m_polyOrder + 1, q = e.m_quadOrder;
        std::vector<double> x(nodal, nodal + q);
        const std::vector<double> y = plainProduct(n, q, b.m_fwdTransColumns, x, false);
        std::copy(y.begin(), y.end(), modes);
        modes += n;
        nodal += q;
    }
}

/// A bent, stretched, moving line: r(s) on a circle arc, its tangent stretched along the arc.
void arc(double s, double* r, double* q, double* v) {
    const double k = 0.15, stretch = 1.0 + 0.02 * std::sin(s);
    r[0] = std::sin(k * s) / k;
    r[1] = 0.1 * s;
    r[2] = (1.0 - std::cos(k * s)) / k;
    q[0] = stretch * std::cos(k * s);
    q[1] = stretch * 0.1;
    q[2] = stretch * std::sin(k * s);
    v[0] = 0.3 * std::cos(s);
    v[1] = -0.2;
    v[2] = 0.1 * s;
}

} // namespace

class cableElementLoops : public ::testing::TestWithParam<int> {};

TEST_P(cableElementLoops, strainTensionAndAddedMassAreTheWholeFieldFormulas) {
    // qPointsAdded 2: the fixed sizes of the kernels; 3: sizes given at run time.
    cableTest::setGlobals();
    deck input;
    input.nel = 3;
    input.xi = 5.0;
    input.extra = "cableType.CMn = 1.0;\ncableType.CMt = 0.4;\n";
    cableFixture f(input, GetParam());
    cable& c = f.c();
    f.load(arc);
    const int nq = f.nq(), d = f.dim(), N = c.m_state.m_nModes;
    ASSERT_EQ(d, 3);
    std::vector<double> lag = values(d * N, 21);
    std::copy(lag.begin(), lag.end(), c.m_state.m_lag.begin());

    c.getStrain();
    c.getTension(0.0);

    // Strain: |q| - 1 projected, unit tangent, strain rate t . lag at the points.
    const double* modes = c.m_state.m_q[c.m_state.m_k];
    std::vector<double> q(d * nq), lagNodal(d * nq), eps(nq), t(d * nq), rate(nq), m(N);
    for (int k = 0; k < d; ++k) {
        plainBwd(c, modes + (d + k) * N, q.data() + k * nq);
        plainBwd(c, lag.data() + k * N, lagNodal.data() + k * nq);
    }
    for (int j = 0; j < nq; ++j) {
        const double s =
            std::sqrt(q[j] * q[j] + q[nq + j] * q[nq + j] + q[2 * nq + j] * q[2 * nq + j]);
        for (int k = 0; k < d; ++k)
            t[k * nq + j] = q[k * nq + j] / s;
        rate[j] = t[j] * lagNodal[j] + t[nq + j] * lagNodal[nq + j] +
                  t[2 * nq + j] * lagNodal[2 * nq + j];
        eps[j] = s + -1.0;
    }
    plainFwd(c, eps.data(), m.data());
    plainBwd(c, m.data(), eps.data());
    for (int j = 0; j < nq; ++j) {
        EXPECT_TRUE(sameBits(c.m_strain[j], eps[j])) << "strain, point " << j;
        EXPECT_TRUE(sameBits(c.m_strainRate[j], rate[j])) << "strain rate, point " << j;
        for (int k = 0; k < d; ++k)
            EXPECT_TRUE(sameBits(c.m_tangent[k * nq + j], t[k * nq + j])) << "tangent " << j;
    }

    // Tension modes: the law at the points, times the tangent, projected.
    std::vector<double> T(nq), Tv(nq), TModes(N);
    c.m_material->getForce(nq, 0.0, eps.data(), rate.data(), T.data());
    for (int k = 0; k < d; ++k) {
        for (int j = 0; j < nq; ++j)
            Tv[j] = t[k * nq + j] * T[j];
        plainFwd(c, Tv.data(), TModes.data());
        for (int i = 0; i < N; ++i)
            EXPECT_TRUE(sameBits(c.m_tensionModes[k * N + i], TModes[i]))
                << "tension mode " << i << " of component " << k;
    }

    // Added-mass correction of a momentum rate.
    double* pDot = c.m_state.m_qDot[c.m_state.m_kDot] + 2 * d * N;
    const std::vector<double> rateModes = values(d * N, 31);
    std::copy(rateModes.begin(), rateModes.end(), pDot);
    std::vector<double> fp(d * nq), expected(d * N);
    for (int k = 0; k < d; ++k)
        plainBwd(c, rateModes.data() + k * N, fp.data() + k * nq);
    const double gamma0 = c.m_scales.m_massScale * c.m_gamma0;
    const double an = c.m_area * c.m_CMn / gamma0, ad = (c.m_CMt - c.m_CMn) * c.m_area / gamma0;
    for (int j = 0; j < nq; ++j) {
        const double rho = c.m_fluid.m_density[j];
        const double ft = t[j] * fp[j] + t[nq + j] * fp[nq + j] + t[2 * nq + j] * fp[2 * nq + j];
        const double g = 1.0 + rho * an, h = rho * ad;
        const double tangential = ft * h / (h + g);
        for (int k = 0; k < d; ++k)
            fp[k * nq + j] = (fp[k * nq + j] - t[k * nq + j] * tangential) / g;
    }
    for (int k = 0; k < d; ++k)
        plainFwd(c, fp.data() + k * nq, expected.data() + k * N);
    c.correctForAddedMass();
    for (int i = 0; i < d * N; ++i)
        EXPECT_TRUE(sameBits(pDot[i], expected[i])) << "corrected momentum rate mode " << i;
}

INSTANTIATE_TEST_SUITE_P(pointsPerElement, cableElementLoops, ::testing::Values(2, 3));
