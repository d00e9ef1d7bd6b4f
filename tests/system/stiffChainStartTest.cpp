// The catenary start of a stiff, slack chain: a touchdown radius of a few metres inside
// an element of tens of metres. The projected tangent cuts through the bend, and at
// EA 8.54e9 N its error in |q| is a tension of meganewtons; the start keeps the
// catenary's strain at every point instead, and the line then stays at rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cable/cable.h"
#include "initial/catenaryQuasiStaticState.h"
#include "system/systemDeck.h"

namespace {

using systemTest::deck;

constexpr double pi = 3.141592653589793;

// 100 m of chain (150 kg/m, D 0.1 m: w = 1394 N/m) from an anchor on a spring seabed
// 40 m down to a fairlead 86 m away and 20 m up: H = 5.4 kN, touchdown radius H/w = 3.9 m,
// 35 m grounded, fairlead tension 43 kN.
std::string chainDeck(const std::string& nel, const std::string& extra = "") {
    return deck({{"START", "0 0 -40"},
                 {"FINISH", "86 0 -20"},
                 {"GAMMA0", "150"},
                 {"DIAMETER", "0.1"},
                 {"EA", "8.54e9"},
                 {"LENGTH", "100"},
                 {"NEL", nel},
                 {"CFL", "0.8"},
                 {"IC", "catenary"}},
                "ground.type = springDampGround;\nground.level = -40;\n"
                "ground.stiffness = 3e6;\nground.keepGravity = 1;\n" +
                    extra);
}

// The same chain as plain line data: the catenary's tension along it.
catenaryQuasiStaticState chainCatenary() {
    const double w = (150.0 - 1000.0 * pi * 0.1 * 0.1 / 4.0) * 9.81;
    catenaryQuasiStaticState c(3, 9.81, 8.54e9, w, 100.0, -40.0, {0, 0, -40}, {86, 0, -20});
    c.m_unknowns = c.preconditioner({c.m_span, c.m_rise});
    c.solve();
    return c;
}

double magnitude(const std::vector<double>& F) {
    return std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
}

/// Largest deviation of an element's mean tension from the catenary's mean at its
/// points, and of a point's tension from the catenary's there (relative to the
/// catenary's), over the line at the start.
struct deviation {
    double element = 0.0;
    double point = 0.0;
};

deviation startDeviation(systemTest::run& sim, const catenaryQuasiStaticState& ref) {
    sim.m_system.updateBoundaryConditions(0.0);
    sim.m_system.updateTensionValues(0.0);
    const cable* line = sim.m_system.m_cables[0];
    const std::vector<double> s = line->sPlot();
    const double Ls = line->m_isDimensional ? 1.0 : line->m_scales.m_lengthScale;
    const double Fs = line->m_isDimensional ? 1.0 : line->m_scales.m_forceScale;
    deviation dev;
    int i = 0;
    for (const element& e : line->m_state.m_elements) {
        double sumLine = 0.0, sumCatenary = 0.0;
        for (int j = 0; j < e.m_quadOrder; ++j, ++i) {
            const double T = std::fabs(line->m_tension[i]) * Fs;
            const double Tc = ref.tensionAt(s[i] * Ls);
            sumLine += T;
            sumCatenary += Tc;
            dev.point = std::max(dev.point, std::fabs(T / Tc - 1.0));
        }
        dev.element = std::max(dev.element, std::fabs(sumLine / sumCatenary - 1.0));
    }
    return dev;
}

struct chainCase {
    const char* nel;
    double point; // allowed deviation of a point's tension from the catenary's
    double ring;  // allowed deviation of the fairlead tension over 2 s
};

class stiffChainStart : public ::testing::TestWithParam<chainCase> {};

// At every mesh each element starts with the catenary's mean tension within 1 %, no
// warning is given, and the line held at both ends stays near rest. Pointwise, the
// strain's projection onto the element's modes leaves a few per cent at 5 elements (the
// touchdown's jump in curvature within one element); the fairlead tension, sampled every
// 0.05 s, swings by under 10 % there (the projected start: from 0 to meganewtons).
TEST_P(stiffChainStart, startsWithTheCatenaryTensionAndStaysAtRest) {
    const chainCase& c = GetParam();
    const catenaryQuasiStaticState ref = chainCatenary();
    const double fairlead = ref.tensionAt(100.0);
    systemTest::run sim(chainDeck(c.nel));
    EXPECT_EQ(sim.m_console.find("is not the catenary's"), std::string::npos) << sim.m_console;
    const deviation dev = startDeviation(sim, ref);
    EXPECT_LT(dev.element, 0.01);
    EXPECT_LT(dev.point, c.point);
    EXPECT_NEAR(magnitude(sim.conditionForce(1)) / fairlead, 1.0, 0.01);
    double worst = 0.0;
    for (int k = 1; k <= 40; ++k) {
        sim.m_scheme->solve(sim.m_system, 0.05 * (k - 1), 0.05 * k);
        worst = std::max(worst, std::fabs(magnitude(sim.conditionForce(1)) / fairlead - 1.0));
    }
    EXPECT_LT(worst, c.ring);
}

INSTANTIATE_TEST_SUITE_P(stiffChain, stiffChainStart,
                         ::testing::Values(chainCase{"5", 0.05, 0.1}, chainCase{"10", 0.01, 0.015},
                                           chainCase{"20", 0.01, 0.015},
                                           chainCase{"40", 0.01, 0.015}));

} // namespace
