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

#include "bodies/dynamicRigidBody.h"
#include "cable/cable.h"
#include "environment/groundModel.h"
#include "initial/elasticCatenaryReference.h"
#include "material/materialModel.h"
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
                "ground.stiffness = " +
                    stiffness + ";\nground.keepGravity = 1;\n" + extra);
}

double weight() {
    return (86.58 - 1000.0 * pi * 0.08 * 0.08 / 4.0) * 9.81;
}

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

// The implicit steps settle the stiff grounded line in tens of steps at every mesh (the
// explicit loop needs thousands), to a residual at rest below the tolerance.
TEST(staticRelaxation, implicitStepsSettleTheGroundedLineQuickly) {
    for (const char* nel : {"5", "10", "40"}) {
        systemTest::run sim(groundedDeck(nel, "staticSolver.startSolve = 1;\n"));
        const std::string mark = "Static relaxation converged in ";
        const std::size_t at = sim.m_console.find(mark);
        ASSERT_NE(at, std::string::npos) << sim.m_console;
        std::istringstream rest(sim.m_console.substr(at + mark.size()));
        long steps = 0;
        rest >> steps;
        EXPECT_GT(steps, 0) << nel;
        EXPECT_LT(steps, 200) << nel << ": " << sim.m_console;
        const std::size_t atRest = sim.m_console.find("at rest ", at);
        ASSERT_NE(atRest, std::string::npos);
        EXPECT_LT(std::stod(sim.m_console.substr(atRest + 8)), 1e-3) << nel;
    }
}

// The start-balance warning fires on a start far from any static shape (the projected
// tangent of a coarse touchdown) and not on catenary starts at the meshes users pick.
TEST(staticRelaxation, startBalanceWarningOnlyForStartsFarOff) {
    struct startCase {
        const char* nel;
        const char* extra;
        bool warns;
    };
    for (const startCase c :
         {startCase{"5", "", false}, startCase{"20", "", false}, startCase{"40", "", false},
          startCase{"5", "cable1.IC.matchStrain = 0;\n", true},
          startCase{"10", "cable1.IC.matchStrain = 0;\n", true}}) {
        systemTest::run sim(groundedDeck(c.nel, c.extra));
        EXPECT_EQ(sim.m_console.find("WARNING: the start state is out of balance") !=
                      std::string::npos,
                  c.warns)
            << c.nel << " " << c.extra << sim.m_console;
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
    const catenaryReference::line c{
        (110.0 - 1000.0 * pi * 0.14 * 0.14 / 4.0) * 9.81, 5e8, 350.0, 320.0, 90.0, 0.0, true};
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

INSTANTIATE_TEST_SUITE_P(staticRelaxation, relaxationCourant, ::testing::Values("0.1", "0.5", "1"));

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

namespace {

// The point buoy of the buoy deck: 1 m^3 and 200 kg on a 30 m line of 78.8 N/m wet
// weight and EA 1e6 N. In balance it sits straight above the anchor with the line's
// top tension equal to its net buoyancy, the line stretched by its tension, which
// falls linearly from the top: z = -50 + L + (T L - w L^2 / 2) / EA.
constexpr double lineWeight = (10.0 - 1000.0 * pi * 0.025 * 0.025) * 9.81;
constexpr double netBuoyancy = (1000.0 * 1.0 - 200.0) * 9.81;
constexpr double buoyHeight =
    -50.0 + 30.0 + (netBuoyancy * 30.0 - lineWeight * 30.0 * 30.0 / 2.0) / 1e6;

std::vector<double> buoyPosition(systemTest::run& sim) {
    const tarvoObject& s = sim.m_system.m_bodies[0]->m_state;
    return {s.m_q[s.m_k][0], s.m_q[s.m_k][1], s.m_q[s.m_k][2]};
}

void replace(std::string& text, const std::string& from, const std::string& to) {
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
}

std::string buoyDeck(const std::string& start, const std::string& extra, bool cylinder = false) {
    std::string text = tarvoTest::buoy({{"END", "1"}}, "staticSolver.bodies = 1;\n"
                                                       "staticSolver.cfl = 0.5;\n" +
                                                           extra);
    replace(text, "2, 6.0, 0.0, -20.4]", "2, " + start + "]");
    if (cylinder) {
        // the same volume and mass as an upright cylinder held at its bottom
        replace(text, "rb1.type = point;",
                "rb1.type = cylinder;\nrb1.height = 1.0;\n"
                "rb1.cob = 0.5;\nrb1.momentOfInertia = [100 50];");
        replace(text, "rb1.CD = 1.0;", "rb1.CD = [1.0 1.0 0.05];");
        replace(text, "rb1.CM = 0.5;", "rb1.CM = [1.0 0.5];");
    }
    return text;
}

// Released 6 m to the side, the buoy is brought above the anchor at the height of the
// closed form, the line's top tension is its net buoyancy, and the state stays at rest
// when the dynamics start; a start in balance stays where it is.
TEST(staticBodies, buoySettlesWhereItsNetBuoyancyBalancesTheLine) {
    struct startCase {
        const char* start;
        bool cylinder;
    };
    for (const startCase c :
         {startCase{"6.0, 0.0, -20.4", false}, startCase{"0.0, 0.0, -19.8", false},
          startCase{"6.0, 0.0, -20.4", true}}) {
        systemTest::run sim(buoyDeck(c.start, "", c.cylinder));
        EXPECT_NE(sim.m_console.find("Static equilibrium of the bodies converged"),
                  std::string::npos)
            << sim.m_console;
        EXPECT_NE(sim.m_console.find("  rb1 at ("), std::string::npos) << sim.m_console;
        const std::vector<double> r = buoyPosition(sim);
        EXPECT_NEAR(r[0], 0.0, 5e-3) << c.start;
        EXPECT_NEAR(r[1], 0.0, 1e-9) << c.start;
        EXPECT_NEAR(r[2], buoyHeight, 2e-3) << c.start;
        const std::vector<double> anchor = sim.conditionForce(0);
        EXPECT_NEAR(magnitude(anchor) / (netBuoyancy - lineWeight * 30.0), 1.0, 2e-3);
        sim.solve();
        const std::vector<double> later = buoyPosition(sim);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(later[j], r[j], 5e-3) << c.start << " " << j;
    }
}

// With the switches smoothed over shrinking bands and the lines' stiffness measured, the
// buoy reaches the same balance, and the laws are left as the dynamics use them.
TEST(staticBodies, smoothedStagesReachTheBalanceAndRestoreTheLaws) {
    systemTest::run sim(buoyDeck("6.0, 0.0, -20.4", "staticSolver.smoothStages = 2;\n"
                                                    "staticSolver.smoothStrain = 1e-4;\n"
                                                    "staticSolver.measureStiffness = 1;\n"));
    EXPECT_NE(sim.m_console.find("Static equilibrium of the bodies converged"), std::string::npos)
        << sim.m_console;
    const std::vector<double> r = buoyPosition(sim);
    EXPECT_NEAR(r[0], 0.0, 5e-3);
    EXPECT_NEAR(r[2], buoyHeight, 2e-3);
    for (const cable* line : sim.m_system.m_cables)
        EXPECT_EQ(line->m_material->m_smoothStrain, 0.0);
    if (sim.m_system.m_environment.m_ground) {
        EXPECT_EQ(sim.m_system.m_environment.m_ground->m_smoothDepth, 0.0);
    }
}

TEST(staticBodies, unconvergedBodySolveSaysSo) {
    systemTest::run sim(buoyDeck("6.0, 0.0, -20.4", "staticSolver.bodyIterations = 1;\n"));
    EXPECT_NE(sim.m_console.find("WARNING: the static equilibrium of the bodies did not "
                                 "converge"),
              std::string::npos)
        << sim.m_console;
}

TEST(staticBodies, toleranceOfZeroIsRefused) {
    TARVO_EXPECT_FATAL(
        systemTest::run(buoyDeck("6.0, 0.0, -20.4", "staticSolver.bodyTolerance = 0;\n"), true),
        "staticSolver.bodyTolerance");
}

// A slack line between two points 99 m apart across a 1 m/s current: relaxed, the plane
// of its sag leans downstream by the ratio of the drag per length to the weight per
// length (the drag is nearly uniform on a line so little curved), and the state stays
// at rest under the current when the dynamics start.
TEST(staticRelaxation, lineSettlesDeflectedByASteadyCurrent) {
    systemTest::run sim(deck({{"START", "0 0 -50"},
                              {"FINISH", "99 0 -50"},
                              {"NEL", "8"},
                              {"CFL", "0.5"},
                              {"END", "1"},
                              {"IC", "catenary"}},
                             "cableType1.CDn = 1.2;\ncableType1.CDt = 0;\n"
                             "wave.current.amplitude = [0 1 0];\n"
                             "staticSolver.relax = 1;\nstaticSolver.cfl = 0.5;\n"
                             "staticSolver.maxIter = 2000;\n"));
    EXPECT_NE(sim.m_console.find("Static relaxation converged"), std::string::npos)
        << sim.m_console;
    auto middle = [&]() {
        const int n = sim.m_system.m_nPoints;
        std::vector<double> points(3 * n);
        sim.m_system.getQuadPoints(points.data());
        const cable* line = sim.m_system.m_cables[0];
        const std::vector<double> s = line->sPlot();
        const double Ls = line->m_isDimensional ? 1.0 : line->m_scales.m_lengthScale;
        int best = 0;
        for (int j = 1; j < n; ++j)
            if (std::fabs(s[j] * Ls - 50.0) < std::fabs(s[best] * Ls - 50.0)) best = j;
        return std::vector<double>{points[3 * best], points[3 * best + 1], points[3 * best + 2]};
    };
    const std::vector<double> m = middle();
    const double drag = 0.5 * 1000.0 * 1.2 * 0.05;
    EXPECT_GT(m[1], 1.0);
    EXPECT_NEAR(m[1] / (-50.0 - m[2]), drag / lineWeight, 0.02 * drag / lineWeight);
    sim.solve();
    const std::vector<double> later = middle();
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(later[j], m[j], 0.01) << j;
}

} // namespace

namespace {

// A surface buoy (cylinder of 21.2 m^3 and 3 m height, 8 t, loads of its wetted part)
// between two 40 m chains from anchors on the seabed 33 m to each side, 20 m down, 4
// elements each: stiff (EA 4.93e8 N) and grounded near the anchors. Released 1 m too
// deep, it is brought to the draft where its buoyancy carries its weight and the
// vertical pull of both chains, these from the elastic catenary of the span and rise
// it reached, above the midpoint.
TEST(staticBodies, surfaceBuoyOnGroundedChainsBalancesTheCatenaries) {
    const char* text = R"(dimensionNumber = 3;
gravity = 1;
waterDensity = 1025.0;
waterLevel = 0.0;
ground.type = springDampGround;
ground.level = -20.0;
ground.stiffness = 3.0e6;
ground.dampingCoeff = 3.0;
ground.keepGravity = 1;
time.scheme = RK3;
time.end = 0.0;
time.cfl = 0.3;
print.dt = 0.5;
vertexLocations = [1, -33.0, 0.0, -20.0,
                   3, 33.0, 0.0, -20.0,
                   2, 0.0, 0.0, -2.8];
bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = fixed;
bc2.vertex = 3;
rb1.type = cylinder;
rb1.vertex = 2;
rb1.mass = 8000.0;
rb1.volume = 21.2;
rb1.height = 3.0;
rb1.cob = 1.5;
rb1.momentOfInertia = [30000 9000];
rb1.CM = [1.0 0.5];
rb1.CD = [1.0 1.0 0.05];
rb1.surfacePiercing = 1;
cableType1.gamma0 = 114.9;
cableType1.diameter = 0.1368;
cableType1.CDn = 1.33;
cableType1.CDt = 0.64;
cableType1.CMn = 1.0;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 4.93e8;
cableType1.materialModel.xi = 2.0e5;
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 40.0;
cable1.mesh.N = 4;
cable1.IC.type = catenary;
cable2.typeNumber = 1;
cable2.startVertex = 3;
cable2.endVertex = 2;
cable2.length = 40.0;
cable2.mesh.N = 4;
cable2.IC.type = catenary;
staticSolver.bodies = 1;
staticSolver.cfl = 0.5;
)";
    systemTest::run sim(text);
    EXPECT_NE(sim.m_console.find("Static equilibrium of the bodies converged"), std::string::npos)
        << sim.m_console;
    const std::vector<double> r = buoyPosition(sim);
    EXPECT_NEAR(r[0], 0.0, 1e-3);
    EXPECT_NEAR(r[1], 0.0, 1e-9);
    const double g = 9.81;
    const double w = (114.9 - 1025.0 * pi * 0.1368 * 0.1368 / 4.0) * g;
    const catenaryReference::line c{w, 4.93e8, 40.0, 33.0 - r[0], r[2] + 20.0, 0.0, true};
    const catenaryReference::solution ref = catenaryReference::solve(c, 3e3, 2e4);
    // the draft carries the buoy's weight and both chains' vertical pull
    const double buoyancy = 1025.0 * g * (21.2 / 3.0) * -r[2];
    EXPECT_NEAR(buoyancy / (8000.0 * g + 2.0 * ref.V), 1.0, 2e-3) << "z " << r[2] << " V " << ref.V;
    // each anchor holds the catenary's horizontal tension, the two opposite
    const std::vector<double> left = sim.conditionForce(0), right = sim.conditionForce(1);
    EXPECT_NEAR(std::fabs(left[0]) / ref.H, 1.0, 0.02) << ref.H;
    EXPECT_NEAR((left[0] + right[0]) / ref.H, 0.0, 1e-3);
}

} // namespace
