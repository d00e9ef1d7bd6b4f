// The catenary start against an independently solved elastic catenary (closed-form
// end relations with an own Newton iteration, shape by integrating the line
// equations), its messages, and the grid search against the plain double loop.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "elasticCatenaryReference.h"
#include "initial/catenaryQuasiStaticState.h"
#include "testUtils.h"

namespace {

// The bench line: 350 m chain of 110 kg/m, diameter 0.14 m, EA 5e8 N, anchor on the
// seabed at 100 m depth, fairlead 320 m away and 90 m above the anchor.
const double benchW = (110.0 - 1000.0 * 0.0153938) * 9.81;
const double benchEA = 5e8;

std::string escapeRegex(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// Arc lengths of a mesh of nel equal elements with np points each (element
// boundaries twice), like the points of a cable.
std::vector<double> meshPoints(double L, int nel, int np) {
    std::vector<double> s;
    for (int e = 0; e < nel; ++e)
        for (int j = 0; j < np; ++j)
            s.push_back(L * (e + 0.5 * (1.0 - std::cos(M_PI * j / (np - 1)))) / nel);
    return s;
}

// Solved state: grid start, then Newton.
void solveState(catenaryQuasiStaticState& st) {
    st.m_unknowns = st.preconditioner({st.m_span, st.m_rise});
    st.solve();
}

double residualAt(const catenaryQuasiStaticState& st) {
    double out[4];
    st.evaluateCatenary(st.m_unknowns.data(), out);
    return std::hypot(out[0] - st.m_span, out[1] - st.m_rise);
}

struct shapeCase {
    const char* name;
    double L;
    double seabed;
    std::vector<double> start;
    std::vector<double> end;
    bool grounded;
};

class catenaryShape : public ::testing::TestWithParam<shapeCase> {};

// Tensions, touchdown, lift-off, every position and tangent of the line against
// the reference, for grounded and suspended lines in 3D.
TEST_P(catenaryShape, matchesIndependentElasticCatenary) {
    const shapeCase& c = GetParam();
    catenaryQuasiStaticState st(3, 9.81, benchEA, benchW, c.L, c.seabed, c.start, c.end);
    solveState(st);
    EXPECT_LE(residualAt(st), 1e-10);

    catenaryReference::line ref{benchW,    benchEA,   c.L,
                                st.m_span, st.m_rise, std::fmax(0.0, c.start[2] - c.seabed),
                                c.grounded};
    const auto sol =
        catenaryReference::solve(ref, st.m_unknowns[0] * 1.05, st.m_unknowns[1] * 0.95);
    ASSERT_TRUE(sol.touch <= sol.liftOff && sol.liftOff <= c.L) << "reference root";
    ASSERT_LT(sol.iterations, 200);
    EXPECT_TRUE(tarvoTest::near(st.m_unknowns[0], sol.H, 0.0, 1e-8));
    EXPECT_TRUE(tarvoTest::near(st.m_unknowns[1], sol.V, 0.0, 1e-8));
    EXPECT_EQ(st.fullySuspended(), !c.grounded);
    if (c.grounded) {
        EXPECT_TRUE(tarvoTest::near(st.m_unknowns[2], sol.touch, 1e-6));
        EXPECT_TRUE(tarvoTest::near(c.L - st.m_unknowns[3], sol.liftOff, 1e-6));
    }

    const std::vector<double> s = meshPoints(c.L, 7, 6);
    const int n = static_cast<int>(s.size());
    std::vector<double> r(3 * n), q(3 * n), v(3 * n, 1.0);
    st.setSolution(s, r, q, v);
    std::vector<double> x, z;
    catenaryReference::shape(ref, sol, s, x, z);
    const double dx = (c.end[0] - c.start[0]) / st.m_span;
    const double dy = (c.end[1] - c.start[1]) / st.m_span;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE("s = " + std::to_string(s[i]));
        EXPECT_TRUE(tarvoTest::near(r[i], c.start[0] + dx * x[i], 1e-6));
        EXPECT_TRUE(tarvoTest::near(r[n + i], c.start[1] + dy * x[i], 1e-6));
        EXPECT_TRUE(tarvoTest::near(r[2 * n + i], c.start[2] + z[i], 1e-6));
        EXPECT_GE(r[2 * n + i], c.seabed - 1e-9);
        EXPECT_EQ(v[i], 0.0);
        EXPECT_EQ(v[2 * n + i], 0.0);
    }
    // the last point is the end
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(tarvoTest::near(r[k * n + n - 1], c.end[k], 1e-7));

    // q = dr/ds on every branch (central differences away from the kinks), and q
    // continuous across touchdown and lift-off
    const double h = 1e-3;
    std::vector<double> probe;
    for (double t = 0.5; t < c.L - 0.5; t += 7.3)
        probe.push_back(t);
    for (double t : probe) {
        const std::vector<double> sp = {t - h, t, t + h};
        std::vector<double> rp(9), qp(9), vp(9);
        st.setSolution(sp, rp, qp, vp);
        for (int k = 0; k < 3; ++k) {
            const bool kink = std::fabs(t - st.m_unknowns[2]) < 2 * h ||
                              std::fabs(t - (c.L - st.m_unknowns[3])) < 2 * h;
            if (kink) continue;
            EXPECT_TRUE(tarvoTest::near((rp[3 * k + 2] - rp[3 * k]) / (2 * h), qp[3 * k + 1], 1e-7))
                << "component " << k << " at s = " << t;
        }
    }
    for (double kink : {st.m_unknowns[2], c.L - st.m_unknowns[3]}) {
        if (kink <= 0.0 || kink >= c.L) continue;
        const std::vector<double> sp = {kink - 1e-9, kink + 1e-9};
        std::vector<double> rp(6), qp(6), vp(6);
        st.setSolution(sp, rp, qp, vp);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(tarvoTest::near(qp[2 * k], qp[2 * k + 1], 1e-7)) << "at s = " << kink;
            EXPECT_TRUE(tarvoTest::near(rp[2 * k], rp[2 * k + 1], 1e-7)) << "at s = " << kink;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    catenaryQuasiStaticState, catenaryShape,
    ::testing::Values(
        shapeCase{"benchLine", 350.0, -100.0, {0, 0, -100}, {320, 0, -10}, true},
        shapeCase{
            "benchLineDiagonal", 350.0, -100.0, {10, 20, -100}, {10 + 192, 20 + 256, -10}, true},
        shapeCase{"startAboveSeabed", 350.0, -100.0, {0, 0, -70}, {300, 0, -10}, true},
        shapeCase{"endBelowStart", 300.0, -100.0, {0, 0, -20}, {250, 0, -90}, true},
        shapeCase{"suspendedSag", 105.0, -1e32, {0, 0, 0}, {100, 0, 0}, false},
        shapeCase{"suspendedTaut", 200.0, -1e32, {5, -3, -50}, {120, 150, 20}, false}),
    [](const ::testing::TestParamInfo<shapeCase>& info) { return std::string(info.param.name); });

// The figures of the bench case: H, V, fairlead tension, suspended and grounded length.
TEST(catenaryQuasiStaticState, benchLineHasTheReferenceTensions) {
    catenaryQuasiStaticState st(3, 9.81, benchEA, benchW, 350.0, -100.0, {0, 0, -100},
                                {320, 0, -10});
    solveState(st);
    const std::vector<double>& u = st.m_unknowns;
    EXPECT_TRUE(tarvoTest::near(u[0], 141280.0, 0.5));
    EXPECT_TRUE(tarvoTest::near(u[1], 174828.0, 0.5));
    EXPECT_TRUE(tarvoTest::near(std::hypot(u[0], u[1]), 224777.0, 0.5));
    EXPECT_TRUE(tarvoTest::near(u[3], 188.374, 5e-4));
    EXPECT_EQ(u[2], 0.0);
    EXPECT_TRUE(tarvoTest::near(350.0 - u[3], 161.626, 5e-4));
    EXPECT_TRUE(tarvoTest::near(std::atan2(u[1], u[0]) * 180.0 / M_PI, 51.06, 5e-3));
}

// A start on the seabed: the first part lies on it, stretched by H, along the span.
TEST(catenaryQuasiStaticState, groundedPartLiesOnSeabedStretchedByH) {
    catenaryQuasiStaticState st(3, 9.81, benchEA, benchW, 350.0, -100.0, {0, 0, -100},
                                {192, 256, -10});
    solveState(st);
    const double H = st.m_unknowns[0];
    const std::vector<double> s = {0.0, 20.0, 80.0, 150.0};
    std::vector<double> r(12), q(12), v(12);
    st.setSolution(s, r, q, v);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[8 + i], -100.0);
        EXPECT_EQ(q[8 + i], 0.0);
        EXPECT_TRUE(tarvoTest::near(q[i], (1.0 + H / benchEA) * 0.6, 1e-15));
        EXPECT_TRUE(tarvoTest::near(q[4 + i], (1.0 + H / benchEA) * 0.8, 1e-15));
        EXPECT_TRUE(tarvoTest::near(r[i], 0.6 * (1.0 + H / benchEA) * s[i], 1e-12));
        EXPECT_TRUE(tarvoTest::near(r[4 + i], 0.8 * (1.0 + H / benchEA) * s[i], 1e-12));
    }
}

// Symmetric sag between ends at one height: the vertex is at mid-length, V is half
// the line weight.
TEST(catenaryQuasiStaticState, suspendedSagIsSymmetric) {
    catenaryQuasiStaticState st(3, 9.81, benchEA, benchW, 105.0, -1e32, {0, 0, 0}, {100, 0, 0});
    solveState(st);
    EXPECT_LE(residualAt(st), 1e-10);
    EXPECT_TRUE(tarvoTest::near(st.m_unknowns[3], 52.5, 1e-7));
    EXPECT_TRUE(tarvoTest::near(st.m_unknowns[1], benchW * 52.5, 1e-4));
    const std::vector<double> s = {10.0, 30.0, 75.0, 95.0};
    std::vector<double> r(12), q(12), v(12);
    st.setSolution(s, r, q, v);
    EXPECT_TRUE(tarvoTest::near(r[0] + r[3], 100.0, 1e-9));
    EXPECT_TRUE(tarvoTest::near(r[1] + r[2], 100.0, 1e-9));
    EXPECT_TRUE(tarvoTest::near(r[8], r[11], 1e-9));
    EXPECT_TRUE(tarvoTest::near(r[9], r[10], 1e-9));
    EXPECT_TRUE(tarvoTest::near(q[8], -q[11], 1e-12));
}

// In 2D with the end to the left of the start the shape is the mirror image.
TEST(catenaryQuasiStaticState, endLeftOfStartIn2dMirrorsTheShape) {
    catenaryQuasiStaticState right(3, 9.81, benchEA, benchW, 350.0, -100.0, {0, 0, -100},
                                   {320, 0, -10});
    catenaryQuasiStaticState left(2, 9.81, benchEA, benchW, 350.0, -100.0, {50, -100}, {-270, -10});
    solveState(right);
    solveState(left);
    EXPECT_EQ(left.m_span, 320.0);
    EXPECT_TRUE(tarvoTest::near(left.m_unknowns[0], right.m_unknowns[0], 0.0, 1e-12));
    const std::vector<double> s = meshPoints(350.0, 4, 5);
    const int n = static_cast<int>(s.size());
    std::vector<double> r3(3 * n), q3(3 * n), v3(3 * n), r2(2 * n), q2(2 * n), v2(2 * n);
    right.setSolution(s, r3, q3, v3);
    left.setSolution(s, r2, q2, v2);
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(tarvoTest::near(r2[i], 50.0 - r3[i], 1e-9));
        EXPECT_TRUE(tarvoTest::near(q2[i], -q3[i], 1e-12));
        EXPECT_TRUE(tarvoTest::near(r2[n + i], r3[2 * n + i], 1e-9));
        EXPECT_TRUE(tarvoTest::near(q2[n + i], q3[2 * n + i], 1e-12));
    }
}

// A vertical line (no span) keeps its horizontal position instead of dividing by a
// zero span.
TEST(catenaryQuasiStaticState, verticalLineHasFiniteShape) {
    catenaryQuasiStaticState st(3, 9.81, benchEA, benchW, 80.0, -1e32, {3, 4, -100}, {3, 4, -20.5});
    solveState(st);
    const std::vector<double> s = meshPoints(80.0, 3, 4);
    const int n = static_cast<int>(s.size());
    std::vector<double> r(3 * n), q(3 * n), v(3 * n);
    st.setSolution(s, r, q, v);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(r[i], 3.0);
        EXPECT_EQ(r[n + i], 4.0);
        EXPECT_TRUE(std::isfinite(r[2 * n + i]));
        EXPECT_TRUE(std::isfinite(q[2 * n + i]));
    }
    EXPECT_TRUE(tarvoTest::near(r[3 * n - 1], -20.5, 1e-6));
}

// A Jacobian that is singular in floating point (steps too small to change H or V)
// ends the iteration at the last finite iterate with the non-convergence warning.
TEST(catenaryQuasiStaticState, singularJacobianStopsWithWarning) {
    catenaryQuasiStaticState st(3, 9.81, 1e-12, benchW, 350.0, -100.0, {0, 0, -100}, {320, 0, -10});
    std::vector<double> x = {1.5e5, 1.7e5, 0.0, 0.0};
    tarvoTest::coutCapture capture;
    st.solveCatenary({st.m_span, st.m_rise}, x);
    const std::string text = capture.str();
    EXPECT_EQ(x[0], 1.5e5);
    EXPECT_EQ(x[1], 1.7e5);
    for (double u : x)
        EXPECT_TRUE(std::isfinite(u));
    EXPECT_EQ(text.rfind(" WARNING: Catenary solver did not converge during 1 iterations. "
                         "Remaining error is : ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(".\nStrange behaviour to be expected...\n"), std::string::npos) << text;
}

// A line so long that rounding keeps the residual above 1e-10 (one unit in the last
// place of its span is larger): the iteration runs its 500 steps and warns, with the
// solution still at the root (the bench line scaled by 30000).
TEST(catenaryQuasiStaticState, residualAboveToleranceWarnsAfter500Iterations) {
    const double k = 3e4;
    catenaryQuasiStaticState st(3, 9.81, benchEA * k, benchW, 350.0 * k, -100.0 * k,
                                {0, 0, -100.0 * k}, {320.0 * k, 0, -10.0 * k});
    std::vector<double> x = st.preconditioner({st.m_span, st.m_rise});
    tarvoTest::coutCapture capture;
    st.solveCatenary({st.m_span, st.m_rise}, x);
    const std::string text = capture.str();
    EXPECT_EQ(text.rfind(" WARNING: Catenary solver did not converge during 500 iterations. "
                         "Remaining error is : ",
                         0),
              0u)
        << text;
    EXPECT_TRUE(tarvoTest::near(x[0], 141279.6 * k, 0.0, 1e-6));
    EXPECT_TRUE(tarvoTest::near(x[1], 174827.6 * k, 0.0, 1e-6));
}

// A fully suspended line whose start lies below the seabed is reported once; a line
// that rests on the seabed is not.
TEST(catenaryQuasiStaticState, suspendedLineBelowSeabedWarnsOnce) {
    catenaryQuasiStaticState below(3, 9.81, benchEA, benchW, 310.0, -100.0, {0, 0, -105},
                                   {300, 0, -10});
    solveState(below);
    EXPECT_TRUE(below.fullySuspended());
    EXPECT_LT(below.lowestPoint(), -104.9);
    tarvoTest::coutCapture capture;
    below.checkSeabed("cable4");
    below.checkSeabed("cable4");
    const std::string text = capture.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("cable4"), std::string::npos) << text;
    EXPECT_NE(text.find("below the seabed"), std::string::npos) << text;

    catenaryQuasiStaticState bench(3, 9.81, benchEA, benchW, 350.0, -100.0, {0, 0, -100},
                                   {320, 0, -10});
    solveState(bench);
    tarvoTest::coutCapture quiet;
    bench.checkSeabed("cable1");
    EXPECT_EQ(quiet.str(), "");
}

struct gridCase {
    const char* name;
    double w;
    double EA;
    double L;
    double seabed;
    std::vector<double> start;
    std::vector<double> end;
};

class catenaryGrid : public ::testing::TestWithParam<gridCase> {};

// The pruned grid search returns exactly the point of the plain double loop over
// the whole grid (strictly smaller residual wins, first in loop order on ties).
TEST_P(catenaryGrid, picksThePointOfThePlainLoop) {
    const gridCase& c = GetParam();
    catenaryQuasiStaticState st(3, 9.81, c.EA, c.w, c.L, c.seabed, c.start, c.end);
    const std::vector<double> target = {st.m_span, st.m_rise};
    std::vector<double> t(1000);
    for (int k = 0; k < 1000; ++k)
        t[k] = std::pow(10.0, -6.0 + 18.0 * k / 999.0);
    double best = 1e32;
    double bestH = 0.0, bestV = 0.0;
    double x[2], out[4];
    for (int i = 0; i < 1000; ++i)
        for (int j = 0; j < 1999; ++j) {
            x[0] = t[i];
            x[1] = j < 1000 ? -t[999 - j] : t[j - 999];
            st.evaluateCatenary(x, out);
            const double dx = out[0] - target[0];
            const double dz = out[1] - target[1];
            const double eps = std::sqrt(dx * dx + dz * dz);
            if (eps < best) {
                best = eps;
                bestH = x[0];
                bestV = x[1];
            }
        }
    x[0] = bestH;
    x[1] = bestV;
    st.evaluateCatenary(x, out);
    const std::vector<double> fast = st.preconditioner(target);
    EXPECT_EQ(fast[0], bestH);
    EXPECT_EQ(fast[1], bestV);
    EXPECT_EQ(fast[2], out[2]);
    EXPECT_EQ(fast[3], out[3]);
}

INSTANTIATE_TEST_SUITE_P(
    catenaryQuasiStaticState, catenaryGrid,
    ::testing::Values(
        gridCase{"benchLine", benchW, benchEA, 350.0, -100.0, {0, 0, -100}, {320, 0, -10}},
        gridCase{"startAboveSeabed", benchW, benchEA, 350.0, -100.0, {0, 0, -60}, {320, 0, -10}},
        gridCase{"startBelowSeabed", 1790.0, 3.2e8, 74.6, -99.0, {0, 0, -100}, {55.7, 0, -53.3}},
        gridCase{"suspendedSag", benchW, benchEA, 105.0, -1e32, {0, 0, 0}, {100, 0, 0}},
        gridCase{"endBelowStart", 1309.0, 2.9e9, 501.0, -1e32, {0, 0, 0}, {318, 0, -269}},
        gridCase{"softLine", 534.0, 1.1e4, 390.6, -150.4, {0, 0, -150}, {195, 0, 84}},
        gridCase{"buoyantLine", -137.8, 3.9e5, 460.9, -1e32, {0, 0, 0}, {148.5, 0, -165.1}}),
    [](const ::testing::TestParamInfo<gridCase>& info) { return std::string(info.param.name); });

TEST(catenaryQuasiStaticStateDeathTest, oneDimensionIsFatal) {
    TARVO_EXPECT_FATAL(
        catenaryQuasiStaticState(1, 9.81, benchEA, benchW, 350.0, -100.0, {0}, {320}),
        escapeRegex("Fatal error, catenary equation cannot be solved in 1D!!! \n"
                    "Choose another IC type. \nExiting\n"));
}

TEST(catenaryQuasiStaticStateDeathTest, lineAsLongAsTheLongestPathIsFatal) {
    // X - 2 D + Z = 320 + 0 + 90 = 410: equality counts as too long
    TARVO_EXPECT_FATAL(
        catenaryQuasiStaticState(3, 9.81, benchEA, benchW, 410.0, -100.0, {0, 0, -100},
                                 {320, 0, -10}),
        escapeRegex("Fatal error: The catenary solver cannot run, because the cable length L = "
                    "410is larger than the longest possible distance. The cable would be "
                    "compressed. Please specify a longer span or a shorter cable. Exiting. \n"));
}

TEST(catenaryQuasiStaticStateDeathTest, noGravityIsFatal) {
    TARVO_EXPECT_FATAL(
        catenaryQuasiStaticState(3, 0.0, benchEA, 0.0, 350.0, -100.0, {0, 0, -100}, {320, 0, -10}),
        escapeRegex("Fatal error: The catenary solver needs gravity turned on. Please insert: \n"
                    "gravity = 1 ;  \n  in the input file. Exiting. \n"));
}

} // namespace
