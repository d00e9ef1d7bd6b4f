// The static loop and the start-state check: a grounded catenary that the element
// modes cannot hold at coarse meshes is relaxed to a balance that stays at rest; the
// loop is stable over the whole range of its Courant factor, stops at its tolerance
// and reports what it reached; an out-of-balance start is reported.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cable/cable.h"
#include "initial/elasticCatenaryReference.h"
#include "system/systemDeck.h"

namespace {

using systemTest::deck;

constexpr double pi = 3.141592653589793;

// 500 m line from an anchor on the seabed to a fairlead 400 m away and 200 m up,
// w = 800 N/m, EA 7.51e9 N, a spring seabed that carries the grounded weight.
std::string groundedDeck(const std::string& nel, const std::string& extra,
                         const std::string& stiffness = "3e6") {
    return deck({{"START", "0 0 -300"},
                 {"FINISH", "400 0 -100"},
                 {"GAMMA0", "86.58"},
                 {"DIAMETER", "0.08"},
                 {"EA", "7.51e9"},
                 {"LENGTH", "500"},
                 {"NEL", nel},
                 {"CFL", "0.8"},
                 {"IC", "catenary"}},
                "ground.type = springDampGround;\nground.level = -300;\n"
                "ground.stiffness = " + stiffness + ";\nground.keepGravity = 1;\n" + extra);
}

double weight() { return (86.58 - 1000.0 * pi * 0.08 * 0.08 / 4.0) * 9.81; }

catenaryReference::solution groundedReference() {
    const catenaryReference::line c{weight(), 7.51e9, 500.0, 400.0, 200.0, 0.0, true};
    return catenaryReference::solve(c, 1e5, 2e5);
}

double magnitude(const std::vector<double>& F) {
    return std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
}

// The catenary start lays its grounded part where the spring carries its weight,
// w/(k D) below the ground level, and not at the level, where it would fall.
TEST(staticRelaxation, catenaryStartRestsAtTheStaticPenetration) {
    const double penetration = weight() / (3e6 * 0.08);
    for (const char* keep : {"1", "0"}) {
        systemTest::run sim(deck({{"START", "0 0 -300"},
                                  {"FINISH", "400 0 -100"},
                                  {"GAMMA0", "86.58"},
                                  {"DIAMETER", "0.08"},
                                  {"EA", "7.51e9"},
                                  {"LENGTH", "500"},
                                  {"NEL", "40"},
                                  {"IC", "catenary"}},
                                 "ground.type = springDampGround;\nground.level = -300;\n"
                                 "ground.stiffness = 3e6;\nground.keepGravity = " +
                                     std::string(keep) + ";\n"));
        const double expected = -300.0 - (std::string(keep) == "1" ? penetration : 0.0);
        const int n = sim.m_system.m_nPoints;
        std::vector<double> points(3 * n);
        sim.m_system.getQuadPoints(points.data());
        const std::vector<double> s = sim.m_system.m_cables[0]->sPlot();
        const double Ls = sim.m_system.m_cables[0]->m_isDimensional
                              ? 1.0
                              : sim.m_system.m_cables[0]->m_scales.m_lengthScale;
        int grounded = 0;
        for (int j = 0; j < n; ++j)
            if (s[j] * Ls > 20.0 && s[j] * Ls < 150.0) {
                EXPECT_NEAR(points[3 * j + 2], expected, 1e-3 * penetration) << keep << " " << j;
                ++grounded;
            }
        EXPECT_GT(grounded, 10);
    }
}

struct groundedCase {
    const char* nel;
    const char* stiffness; // N/m^3: 3e6 a firm seabed, 1e5 a soft one (0.1 m penetration)
};

class groundedStart : public ::testing::TestWithParam<groundedCase> {};

// Relaxed, the line holds its end tensions within 0.5 % over 1 s at every mesh, and
// they are the catenary's within 1 %; unrelaxed, the coarse meshes swing by tens of
// per cent (the fault the relaxation removes).
TEST_P(groundedStart, relaxedStartStaysAtRest) {
    const catenaryReference::solution ref = groundedReference();
    const double fairlead = std::hypot(ref.H, ref.V);
    systemTest::run sim(
        groundedDeck(GetParam().nel, "staticSolver.startSolve = 1;\n", GetParam().stiffness));
    EXPECT_NE(sim.m_console.find("Static relaxation converged"), std::string::npos)
        << sim.m_console;
    const double anchor0 = magnitude(sim.conditionForce(0));
    const double fairlead0 = magnitude(sim.conditionForce(1));
    EXPECT_NEAR(anchor0 / ref.H, 1.0, 0.01);
    EXPECT_NEAR(fairlead0 / fairlead, 1.0, 0.01);
    for (int k = 1; k <= 4; ++k) {
        sim.m_scheme->solve(sim.m_system, 0.25 * (k - 1), 0.25 * k);
        EXPECT_NEAR(magnitude(sim.conditionForce(0)) / anchor0, 1.0, 5e-3) << "t = " << 0.25 * k;
        EXPECT_NEAR(magnitude(sim.conditionForce(1)) / fairlead0, 1.0, 5e-3) << "t = " << 0.25 * k;
    }
}

INSTANTIATE_TEST_SUITE_P(staticRelaxation, groundedStart,
                         ::testing::Values(groundedCase{"5", "3e6"}, groundedCase{"10", "3e6"},
                                           groundedCase{"20", "3e6"}, groundedCase{"40", "3e6"},
                                           groundedCase{"5", "1e5"}, groundedCase{"40", "1e5"}));

// With the plain projection of the tangent (IC.matchStrain = 0) the unrelaxed coarse
// line rings.
TEST(staticRelaxation, coarseUnrelaxedStartIsReportedAndRings) {
    systemTest::run sim(groundedDeck("10", "cable1.IC.matchStrain = 0;\n"));
    EXPECT_NE(sim.m_console.find("WARNING: the start state is out of balance"), std::string::npos)
        << sim.m_console;
    const double fairlead0 = magnitude(sim.conditionForce(1));
    double worst = 0.0;
    for (int k = 1; k <= 4; ++k) {
        sim.m_scheme->solve(sim.m_system, 0.25 * (k - 1), 0.25 * k);
        worst = std::max(worst, std::fabs(magnitude(sim.conditionForce(1)) / fairlead0 - 1.0));
    }
    EXPECT_GT(worst, 0.05);
}

// The bench line with its sinusoidal fairlead: the loop holds the moving end still and
// keeps the catenary's tensions, for the smallest, the default and the largest
// Courant factor the input allows.
class relaxationCourant : public ::testing::TestWithParam<const char*> {};

TEST_P(relaxationCourant, loopIsStableAndKeepsTheCatenary) {
    const catenaryReference::line c{(110.0 - 1000.0 * pi * 0.14 * 0.14 / 4.0) * 9.81,
                                    5e8, 350.0, 320.0, 90.0, 0.0, true};
    const catenaryReference::solution ref = catenaryReference::solve(c, 1.4e5, 1.7e5);
    systemTest::run sim(deck({{"START", "0 0 -100"},
                              {"FINISH", "320 0 -10"},
                              {"GAMMA0", "110"},
                              {"DIAMETER", "0.14"},
                              {"EA", "5e8"},
                              {"XI", "2e5"},
                              {"LENGTH", "350"},
                              {"NEL", "8"},
                              {"BC2", "sine"},
                              {"IC", "catenary"}},
                             "bc2.amplitude = [5 0 0];\nbc2.frequency = 0.1;\n"
                             "ground.type = springDampGround;\nground.level = -100;\n"
                             "ground.stiffness = 3e6;\nground.keepGravity = 1;\n"
                             "staticSolver.relax = 1;\nstaticSolver.maxIter = 1000;\n"
                             "staticSolver.cfl = " +
                                 std::string(GetParam()) + ";\n"));
    EXPECT_NE(sim.m_console.find("Static relaxation converged"), std::string::npos)
        << sim.m_console;
    const std::vector<double> F = sim.conditionForce(1);
    EXPECT_NEAR(F[0] / ref.H, 1.0, 2e-3);
    EXPECT_NEAR(F[2] / ref.V, 1.0, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(staticRelaxation, relaxationCourant,
                         ::testing::Values("0.1", "0.5", "1"));

TEST(staticRelaxation, unconvergedLoopSaysSoAndCountsItsIterations) {
    systemTest::run sim(groundedDeck("10", "staticSolver.relax = 1;\nstaticSolver.maxIter = 2;\n"
                                           "staticSolver.timeSteps = 5;\n"
                                           "cable1.IC.matchStrain = 0;\n"));
    EXPECT_NE(sim.m_console.find("Looped initial condition solver 2 times. \n"), std::string::npos)
        << sim.m_console;
    EXPECT_NE(sim.m_console.find("WARNING: the static relaxation did not converge in 10 pseudo "
                                 "steps"),
              std::string::npos)
        << sim.m_console;
}

TEST(staticRelaxation, courantFactorAboveOneIsRefused) {
    // messages go to standard output: sent to the error stream the death test reads
    TARVO_EXPECT_FATAL(
        systemTest::run(groundedDeck("5", "staticSolver.relax = 1;\nstaticSolver.cfl = 1.5;\n"),
                        true),
        "staticSolver.cfl = 1.5");
}

} // namespace

namespace {

// A static-only run prints every line end's tension: the catenary's at both ends.
TEST(staticRelaxation, staticOnlyRunPrintsThePretensionTable) {
    const catenaryReference::solution ref = groundedReference();
    systemTest::run sim(groundedDeck("20", "time.end = 0;\n"));
    const std::size_t at = sim.m_console.find("Pretension table");
    ASSERT_NE(at, std::string::npos) << sim.m_console;
    std::istringstream table(sim.m_console.substr(at));
    std::string line;
    std::getline(table, line);
    std::getline(table, line);
    for (int vertex : {1, 2}) {
        std::getline(table, line);
        std::istringstream row(line);
        std::string name;
        int v = 0;
        double T = 0.0, H = 0.0, V = 0.0;
        row >> name >> v >> T >> H >> V;
        EXPECT_EQ(name, "cable1");
        EXPECT_EQ(v, vertex);
        EXPECT_NEAR(H / ref.H, 1.0, 1e-3) << line;
        if (vertex == 2) {
            EXPECT_NEAR(V / ref.V, 1.0, 1e-3) << line;
        }
        // six significant digits each
        EXPECT_NEAR(T, std::hypot(H, V), 1e-5 * T);
    }
}

} // namespace

namespace {

// A stiff slack chain (touchdown radius 3.9 m) at 5 elements with the plain projection of
// the tangent (IC.matchStrain = 0): the element holding the touchdown starts orders of
// magnitude above the catenary's tension, and the start says so, naming the element; the
// softer grounded line, relaxed at 40 elements, says nothing.
TEST(staticRelaxation, catenaryStartFarFromTheCatenaryIsReported) {
    const std::string warning = "WARNING: the start state of cable1 is not the catenary's: ";
    systemTest::run chain(deck({{"START", "0 0 -40"},
                                {"FINISH", "86 0 -20"},
                                {"GAMMA0", "150"},
                                {"DIAMETER", "0.1"},
                                {"EA", "8.54e9"},
                                {"LENGTH", "100"},
                                {"NEL", "5"},
                                {"IC", "catenary"}},
                               "ground.type = springDampGround;\nground.level = -40;\n"
                               "ground.stiffness = 3e6;\nground.keepGravity = 1;\n"
                               "cable1.IC.matchStrain = 0;\n"));
    EXPECT_NE(chain.m_console.find(warning + "element "), std::string::npos) << chain.m_console;
    systemTest::run fine(groundedDeck("40", "staticSolver.startSolve = 1;\n"));
    EXPECT_EQ(fine.m_console.find(warning), std::string::npos) << fine.m_console;
}

} // namespace
