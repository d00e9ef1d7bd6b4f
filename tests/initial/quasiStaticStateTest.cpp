// Shapes of the half-sine, pre-strain and free-hanging states against their
// formulas on small point sets laid out like a cable's quadrature points.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "initial/freeHangingQuasiStaticState.h"
#include "initial/halfSineQuasiStaticState.h"
#include "initial/preStrainQuasiStaticState.h"
#include "testUtils.h"

namespace {

// Arc lengths of nel equal elements of np Gauss-Lobatto points each (boundaries twice).
std::vector<double> meshPoints(double L, int nel, int np) {
    std::vector<double> s;
    for (int e = 0; e < nel; ++e)
        for (int j = 0; j < np; ++j)
            s.push_back(L * (e + 0.5 * (1.0 - std::cos(M_PI * j / (np - 1)))) / nel);
    return s;
}

struct shape {
    std::vector<double> r, q, v;
};

shape evaluate(quasiStaticState& st, const std::vector<double>& s) {
    const std::size_t n = st.m_dimension * s.size();
    shape out{std::vector<double>(n, 7.0), std::vector<double>(n, 7.0),
              std::vector<double>(n, 7.0)};
    st.setSolution(s, out.r, out.q, out.v);
    return out;
}

// q = dr/ds between the points of each element, by central differences of the shape.
void expectTangentIsDerivative(quasiStaticState& st, const std::vector<double>& probes) {
    const double h = 1e-5;
    const int d = st.m_dimension;
    for (double t : probes) {
        const shape sh = evaluate(st, {t - h, t, t + h});
        for (int c = 0; c < d; ++c)
            EXPECT_TRUE(
                tarvoTest::near((sh.r[3 * c + 2] - sh.r[3 * c]) / (2 * h), sh.q[3 * c + 1], 1e-7))
                << "component " << c << " at s = " << t;
    }
}

TEST(halfSineQuasiStaticState, defaultSineIsZeroAtBothEnds) {
    halfSineQuasiStaticState st;
    st.m_start = {1.0, 2.0, -5.0};
    st.m_end = {61.6, 2.0, -5.0};
    st.m_direction = {1.0, 0.0, 0.0};
    st.m_eps0 = 0.01;
    st.m_length = 60.0;
    st.m_amplitude = 3.0;
    const std::vector<double> s = meshPoints(60.0, 3, 5);
    const int n = static_cast<int>(s.size());
    const shape sh = evaluate(st, s);
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(tarvoTest::near(sh.r[i], 1.0 + 1.01 * s[i], 1e-12));
        EXPECT_EQ(sh.r[n + i], 2.0);
        EXPECT_TRUE(
            tarvoTest::near(sh.r[2 * n + i], -5.0 + 3.0 * std::sin(M_PI * s[i] / 60.0), 1e-12));
        EXPECT_TRUE(tarvoTest::near(sh.q[i], 1.01, 1e-15));
        EXPECT_TRUE(tarvoTest::near(sh.q[2 * n + i],
                                    3.0 * M_PI / 60.0 * std::cos(M_PI * s[i] / 60.0), 1e-12));
        EXPECT_EQ(sh.v[i], 0.0);
        EXPECT_EQ(sh.v[2 * n + i], 0.0);
    }
    EXPECT_TRUE(tarvoTest::near(sh.r[n - 1], 61.6, 1e-12));
    EXPECT_TRUE(tarvoTest::near(sh.r[3 * n - 1], -5.0, 1e-12));
    expectTangentIsDerivative(st, {3.0, 17.0, 44.0});
}

// A partial sine acts only on [sStart L, sEnd L]; phase and offset shift it.
TEST(halfSineQuasiStaticState, partialSineActsOnlyInsideItsRange) {
    halfSineQuasiStaticState st;
    st.m_dimension = 2;
    st.m_start = {0.0, 0.0};
    st.m_end = {80.0, 60.0};
    st.m_direction = {0.8, 0.6};
    st.m_length = 100.0;
    st.m_amplitude = 2.0;
    st.m_halfPeriods = 2.0;
    st.m_sStart = 0.25;
    st.m_sEnd = 0.75;
    st.m_wholeLine = false;
    st.m_phase = 90.0;
    st.m_offset = 0.5;
    const std::vector<double> s = {0.0, 10.0, 24.99, 25.0, 50.0, 75.0, 75.01, 100.0};
    const shape sh = evaluate(st, s);
    const int n = 8;
    for (int i = 0; i < n; ++i) {
        const double straight = 0.6 * s[i];
        double deflection = 0.0, slope = 0.0;
        if (s[i] >= 25.0 && s[i] <= 75.0) {
            const double theta = (s[i] - 25.0) / 50.0 * 2.0 * M_PI + M_PI / 2.0;
            deflection = 2.0 * (std::sin(theta) + 0.5);
            slope = 2.0 * std::cos(theta) * 2.0 * M_PI / 50.0;
        }
        EXPECT_TRUE(tarvoTest::near(sh.r[i], 0.8 * s[i], 1e-12)) << s[i];
        EXPECT_TRUE(tarvoTest::near(sh.r[n + i], straight + deflection, 1e-12)) << s[i];
        EXPECT_TRUE(tarvoTest::near(sh.q[n + i], 0.6 + slope, 1e-12)) << s[i];
    }
    // sin(theta) + offset = 1.5 at both bounds: the deflection jumps there
    EXPECT_TRUE(tarvoTest::near(sh.r[n + 3] - sh.r[n + 2], 3.0, 1e-2));
}

struct preStrainCase {
    const char* name;
    int midElementBreak;
    double switchAt; // arc length where the strain changes
};

class preStrainShape : public ::testing::TestWithParam<preStrainCase> {};

// Two parts of strains 0.01 and 0.02 over halves of the line; 3 elements, so the
// half length falls inside the second element.
TEST_P(preStrainShape, strainChangesWhereTheBreakModeSays) {
    const preStrainCase& c = GetParam();
    preStrainQuasiStaticState st;
    const double chord = 150.0;
    const double L = chord / (1.0 + 0.5 * 0.01 + 0.5 * 0.02);
    st.m_start = {0.0, 0.0, -10.0};
    st.m_end = {90.0, 0.0, -10.0 + 120.0};
    st.m_direction = {0.6, 0.0, 0.8};
    st.m_length = L;
    st.m_parts = {0.5, 0.5};
    st.m_eps = {0.01, 0.02};
    st.m_midElementBreak = c.midElementBreak;
    // the middle point of the second element lies on the part boundary L/2
    const std::vector<double> s = meshPoints(L, 3, 5);
    const int n = static_cast<int>(s.size());
    const shape sh = evaluate(st, s);
    const double switchAt = c.switchAt * L;
    for (int i = 0; i < n; ++i) {
        // the point at the switch belongs to the earlier part (the second copy of an
        // element boundary to the later one)
        const bool second = s[i] > switchAt * (1 + 1e-12) ||
                            (s[i] >= switchAt * (1 - 1e-12) && i > 0 && s[i - 1] == s[i]);
        const double eps = second ? 0.02 : 0.01;
        const double offset = second ? 1.01 * L / 2 + 1.02 * (s[i] - L / 2) : 1.01 * s[i];
        SCOPED_TRACE("s = " + std::to_string(s[i]));
        EXPECT_TRUE(tarvoTest::near(sh.q[i], 0.6 * (1 + eps), 1e-14));
        EXPECT_EQ(sh.q[n + i], 0.0);
        EXPECT_TRUE(tarvoTest::near(sh.q[2 * n + i], 0.8 * (1 + eps), 1e-14));
        EXPECT_TRUE(tarvoTest::near(sh.r[i], 0.6 * offset, 1e-10));
        EXPECT_TRUE(tarvoTest::near(sh.r[2 * n + i], -10.0 + 0.8 * offset, 1e-10));
        EXPECT_EQ(sh.v[i], 0.0);
    }
    // the stretched parts span the chord: the last point is the end
    EXPECT_TRUE(tarvoTest::near(sh.r[n - 1], 90.0, 1e-10));
    EXPECT_TRUE(tarvoTest::near(sh.r[3 * n - 1], 110.0, 1e-10));
}

INSTANTIATE_TEST_SUITE_P(preStrainQuasiStaticState, preStrainShape,
                         ::testing::Values(preStrainCase{"atElementBoundary", 0, 2.0 / 3.0},
                                           preStrainCase{"midElement", 1, 0.5}),
                         [](const ::testing::TestParamInfo<preStrainCase>& info) {
                             return std::string(info.param.name);
                         });

// Strains beyond the listed parts keep the last part's strain.
TEST(preStrainQuasiStaticState, pointsBeyondTheLastPartKeepItsStrain) {
    preStrainQuasiStaticState st;
    st.m_dimension = 2;
    st.m_start = {0.0, 0.0};
    st.m_end = {100.0, 0.0};
    st.m_direction = {1.0, 0.0};
    st.m_length = 100.0;
    st.m_parts = {0.3, 0.3};
    st.m_eps = {0.0, 0.05};
    st.m_midElementBreak = 1;
    const shape sh = evaluate(st, {0.0, 20.0, 50.0, 90.0, 100.0});
    EXPECT_EQ(sh.q[0], 1.0);
    EXPECT_EQ(sh.q[1], 1.0);
    EXPECT_TRUE(tarvoTest::near(sh.q[2], 1.05, 1e-15));
    EXPECT_TRUE(tarvoTest::near(sh.q[3], 1.05, 1e-15));
    EXPECT_TRUE(tarvoTest::near(sh.r[4], 30.0 + 1.05 * 70.0, 1e-12));
}

struct hangingCase {
    const char* name;
    int pinnedSide;
};

class freeHangingShape : public ::testing::TestWithParam<hangingCase> {};

// w/EA = 0.001 on L = 100: the free end hangs 100 + 0.001 100^2/2 = 105 below the
// pinned end, the strain is b times the hanging length below.
TEST_P(freeHangingShape, hangsUnderItsWeightFromThePinnedEnd) {
    freeHangingQuasiStaticState st;
    st.m_pinnedSide = GetParam().pinnedSide;
    st.m_weight = 1000.0;
    st.m_EA = 1e6;
    st.m_length = 100.0;
    st.m_start = {3.0, -4.0, 10.0};
    st.m_end = {7.0, 8.0, 20.0};
    const std::vector<double> s = meshPoints(100.0, 2, 4);
    const int n = static_cast<int>(s.size());
    const shape sh = evaluate(st, s);
    const bool fromStart = st.m_pinnedSide == 0;
    const std::vector<double>& pin = fromStart ? st.m_start : st.m_end;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(sh.r[i], pin[0]);
        EXPECT_EQ(sh.r[n + i], pin[1]);
        EXPECT_EQ(sh.q[i], 0.0);
        EXPECT_EQ(sh.q[n + i], 0.0);
        const double below = fromStart ? 100.0 - s[i] : s[i]; // hanging length below
        EXPECT_TRUE(tarvoTest::near(std::fabs(sh.q[2 * n + i]), 1.0 + 0.001 * below, 1e-14));
        EXPECT_EQ(sh.v[2 * n + i], 0.0);
    }
    const int freeEnd = fromStart ? 3 * n - 1 : 2 * n;
    const int pinned = fromStart ? 2 * n : 3 * n - 1;
    EXPECT_TRUE(tarvoTest::near(sh.r[freeEnd], pin[2] - 105.0, 1e-12));
    EXPECT_TRUE(tarvoTest::near(sh.r[pinned], pin[2], 1e-12));
    expectTangentIsDerivative(st, {5.0, 49.0, 93.0});
}

INSTANTIATE_TEST_SUITE_P(freeHangingQuasiStaticState, freeHangingShape,
                         ::testing::Values(hangingCase{"fromStart", 0}, hangingCase{"fromEnd", 1}),
                         [](const ::testing::TestParamInfo<hangingCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
