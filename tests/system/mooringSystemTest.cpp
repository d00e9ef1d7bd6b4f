// The mooring system end to end: start states against independent static
// solutions, rest in equilibrium under every scheme, the static loop and the
// first adaptation, vertex checks, result files and external flow.
#include "system/mooringSystem.h"

#include <cmath>
#include <sstream>

#include "allocationCounter.h"
#include "bodies/dynamicRigidBody.h"
#include "cable/cable.h"
#include "io/tarvoError.h"
#include "system/systemDeck.h"
#include "system/tarvoObject.h"
#include "testUtils.h"

namespace {

using systemTest::deck;

const double pi = 3.141592653589793;

// ---- elastic catenary with a grounded part, solved here ----

struct catenaryLine {
    double L, w, EA, X, Z;
    double H = 0.0, V = 0.0;

    // Span and rise of a line whose suspended part of length V/w has its vertex at
    // the touchdown point and whose grounded part is stretched by H.
    void spanRise(double h, double v, double& x, double& z) const {
        x = L - v / w + (h / w) * std::asinh(v / h) + h * L / EA;
        z = (h / w) * (std::sqrt(1.0 + (v / h) * (v / h)) - 1.0) + v * v / (2.0 * EA * w);
    }

    // Newton on the two relations with a central-difference Jacobian.
    void solve() {
        H = 0.3 * w * L;
        V = 0.5 * w * L;
        for (int it = 0; it < 100; ++it) {
            double x, z;
            spanRise(H, V, x, z);
            const double rx = x - X, rz = z - Z;
            if (std::hypot(rx, rz) < 1e-11) break;
            const double dh = 1e-6 * H, dv = 1e-6 * V;
            double xa, za, xb, zb, xc, zc, xd, zd;
            spanRise(H + dh, V, xa, za);
            spanRise(H - dh, V, xb, zb);
            spanRise(H, V + dv, xc, zc);
            spanRise(H, V - dv, xd, zd);
            const double a = (xa - xb) / (2 * dh), b = (xc - xd) / (2 * dv);
            const double c = (za - zb) / (2 * dh), d = (zc - zd) / (2 * dv);
            const double det = a * d - b * c;
            H -= (d * rx - b * rz) / det;
            V -= (-c * rx + a * rz) / det;
        }
    }

    // Position (horizontal distance from the anchor, height above it) at arc length s.
    void shape(double s, double& x, double& z) const {
        const double grounded = L - V / w;
        if (s <= grounded) {
            x = s * (1.0 + H / EA);
            z = 0.0;
            return;
        }
        const double u = s - grounded; // suspended arc length from touchdown
        x = grounded * (1.0 + H / EA) + (H / w) * std::asinh(w * u / H) + H * u / EA;
        z = (H / w) * (std::sqrt(1.0 + (w * u / H) * (w * u / H)) - 1.0) + w * u * u / (2.0 * EA);
    }
};

// The bench line: 350 m chain, anchor on the seabed 100 m down, fairlead 320 m
// away and 90 m up; no motion.
std::string catenaryDeck(const std::string& nel) {
    return deck({{"START", "0 0 -100"},
                 {"FINISH", "320 0 -10"},
                 {"GAMMA0", "110"},
                 {"DIAMETER", "0.14"},
                 {"EA", "5e8"},
                 {"LENGTH", "350"},
                 {"NEL", nel},
                 {"IC", "catenary"}},
                "ground.type = springDampGround;\nground.level = -100;\n"
                "ground.stiffness = 3e6;\nground.keepGravity = 1;\n");
}

TEST(mooringSystem, catenaryStartStateMatchesElasticCatenary) {
    systemTest::run sim(catenaryDeck("20"));
    catenaryLine ref{350.0, (110.0 - 1000.0 * pi * 0.14 * 0.14 / 4) * 9.81, 5e8, 320.0, 90.0};
    ref.solve();
    ASSERT_TRUE(tarvoTest::near(ref.H, 141280.0, 1.0)) << "reference H";
    ASSERT_TRUE(tarvoTest::near(ref.V, 174828.0, 1.0)) << "reference V";

    // The force the fairlead condition holds the line end with: the reaction to the
    // line's pull, away from the anchor and up.
    const std::vector<double> F = sim.conditionForce(1);
    EXPECT_TRUE(tarvoTest::near(F[0], ref.H, 0.0, 2e-4));
    EXPECT_TRUE(tarvoTest::near(F[2], ref.V, 0.0, 2e-4));
    EXPECT_TRUE(tarvoTest::near(std::fabs(F[1]), 0.0, 1e-6));

    // Shape and touchdown at every quadrature point.
    cable& line = *sim.m_system.m_cables[0];
    const std::vector<double> s = line.sPlot();
    const double Ls = line.m_isDimensional ? 1.0 : line.m_scales.m_lengthScale;
    std::vector<double> points(3 * sim.m_system.m_nPoints);
    ASSERT_EQ(sim.m_system.getQuadPoints(points.data()), static_cast<int>(s.size()));
    const double touchdown = ref.L - ref.V / ref.w;
    double worst = 0.0;
    for (std::size_t j = 0; j < s.size(); ++j) {
        double x, z;
        ref.shape(s[j] * Ls, x, z);
        worst = std::max(worst, std::hypot(points[3 * j] - x, points[3 * j + 2] - (z - 100.0)));
        if (s[j] * Ls < touchdown - 1.0) {
            EXPECT_NEAR(points[3 * j + 2], -100.0, 5e-3) << j; // projection of the kink
        } else if (s[j] * Ls > touchdown + 1.0) {
            EXPECT_GT(points[3 * j + 2], -100.0 + 1e-4) << j;
        }
    }
    EXPECT_LT(worst, 0.05) << "largest distance to the catenary, m";
}

// A line hanging from vertex 1 with a free lower end (zero force at vertex 2).
std::string hangingDeck(const std::string& scheme) {
    return deck({{"SCHEME", scheme}, {"END", "0.5"}, {"CFL", "0.5"}, {"PRINT", "0.25"}},
                "bc2.type = neumann;\nbc2.value = 0;\n");
}

TEST(mooringSystem, freeHangingTopTensionIsSubmergedWeight) {
    systemTest::run sim(hangingDeck("RK3"));
    const double w = (10.0 - 1000.0 * pi * 0.05 * 0.05 / 4) * 9.81;
    const std::vector<double> top = sim.conditionForce(0);
    EXPECT_TRUE(tarvoTest::near(top[2], w * 100.0, 0.0, 1e-6)); // holds the weight up
    EXPECT_TRUE(tarvoTest::near(top[0], 0.0, 1e-6));
    // The lower end hangs 100 m + w L^2 / (2 EA) below the top.
    std::vector<double> points(3 * sim.m_system.m_nPoints);
    const int n = sim.m_system.getQuadPoints(points.data());
    EXPECT_TRUE(tarvoTest::near(points[3 * (n - 1) + 2], -110.0 - w * 1e4 / 2e6, 1e-8));
}

struct restCase {
    const char* scheme;
    const char* cfl; // well inside the scheme's stability limit
};

class mooringSystemAtRest : public ::testing::TestWithParam<restCase> {};

// The hanging line is an equilibrium of the discrete equations: it stays at rest
// step after step.
TEST_P(mooringSystemAtRest, equilibriumStaysAtRest) {
    systemTest::run sim(deck(
        {{"SCHEME", GetParam().scheme}, {"END", "0.5"}, {"CFL", GetParam().cfl}, {"PRINT", "0.25"}},
        "bc2.type = neumann;\nbc2.value = 0;\n"));
    const std::vector<double> start = sim.unknowns();
    EXPECT_DOUBLE_EQ(sim.solve(), 0.5);
    const std::vector<double> end = sim.unknowns();
    cable& line = *sim.m_system.m_cables[0];
    const int block = line.m_state.m_nModes * 3;
    double drift = 0.0, momentum = 0.0;
    for (int i = 0; i < 2 * block; ++i)
        drift = std::max(drift, std::fabs(end[i] - start[i]));
    for (int i = 2 * block; i < 3 * block; ++i)
        momentum = std::max(momentum, std::fabs(end[i]));
    EXPECT_LT(drift, 1e-12);
    EXPECT_LT(momentum, 1e-12);
    // Derivatives of the final state.
    sim.m_system.solve(0.5);
    double rate = 0.0;
    for (int i = 0; i < 3 * block; ++i)
        rate = std::max(rate, std::fabs(line.m_state.m_qDot[0][i]));
    EXPECT_LT(rate, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(mooringSystem, mooringSystemAtRest,
                         ::testing::Values(restCase{"eulerFwd", "0.05"}, restCase{"RK3", "0.5"},
                                           restCase{"RK45", "0.5"}, restCase{"AB3", "0.2"}),
                         [](const ::testing::TestParamInfo<restCase>& info) {
                             return info.param.scheme;
                         });

TEST(mooringSystem, staticLoopPrintsItsCountAndRelaxesMomenta) {
    systemTest::run sim(hangingDeck("RK3") +
                        "staticSolver.relax = 1;\nstaticSolver.maxIter = 0;\n");
    EXPECT_NE(sim.m_console.find("Looped initial condition solver 0 times. \n"), std::string::npos)
        << sim.m_console;
    systemTest::run looped(hangingDeck("RK3") + "staticSolver.relax = 1;\nstaticSolver.maxIter = "
                                                "2;\nstaticSolver.timeSteps = 3;\n"
                                                "staticSolver.tolerance = 0;\n");
    EXPECT_NE(looped.m_console.find("Looped initial condition solver 2 times. \n"),
              std::string::npos);
    const cable& line = *looped.m_system.m_cables[0];
    const int block = line.m_state.m_nModes * 3;
    for (int i = 2 * block; i < 3 * block; ++i)
        EXPECT_EQ(line.m_state.m_q[0][i], 0.0);
    systemTest::run plain(hangingDeck("RK3"));
    EXPECT_EQ(plain.m_console.find("Looped"), std::string::npos);
}

TEST(mooringSystem, firstAdaptationRunsEightPasses) {
    tarvoTest::tempDir dir;
    const std::string input = dir.write("case.m", hangingDeck("RK3"));
    const std::string out = dir.file("out");
    const char* argv[] = {"tarvo", "-f", input.c_str(), "-o", out.c_str()};
    reader in(5, argv);
    std::unique_ptr<timeStepScheme> scheme(timeStepSchemeFactory::create(in));
    mooringSystem system(0);
    system.initialise(in);
    system.m_nAdaptiveCables = 1; // counted as adaptive; its mesh has nothing to change
    tarvoTest::coutCapture capture;
    system.setStartState(in, 0.0);
    EXPECT_NE(capture.str().find("Looped initial adpativity mesh 8 times.\n"), std::string::npos)
        << capture.str();
}

TEST(mooringSystem, timeFileHasOneLinePerOutputInstant) {
    systemTest::run sim(deck({{"END", "0.5"}, {"CFL", "0.5"}, {"PRINT", "0.1"}},
                             "bc2.type = neumann;\nbc2.value = 0;\n"));
    sim.solve();
    sim.m_system.printCloseAndClean(sim.dir().file("out"));
    std::istringstream lines(tarvoTest::readFile(sim.results("time.dat")));
    std::vector<double> times;
    for (double t; lines >> t;)
        times.push_back(t);
    ASSERT_EQ(times.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(times[i], 0.1 * i, 1e-12);
    // Each line is the "%g" text of 16 digits, which its value gives again.
    std::istringstream texts(tarvoTest::readFile(sim.results("time.dat")));
    for (std::string line; std::getline(texts, line);) {
        std::ostringstream again;
        again.precision(16);
        again << std::stod(line);
        EXPECT_EQ(line, again.str());
    }
    std::istringstream records(tarvoTest::readFile(sim.results("cable1_position.dat")));
    int count = 0;
    for (std::string line; std::getline(records, line);)
        ++count;
    EXPECT_EQ(count, 6);
    EXPECT_FALSE(tarvoTest::readFile(sim.results("cable1_sPlot.dat")).empty());
}

// One value that is not finite, wherever it sits in a line's state, stops the run;
// a finite state passes.
TEST(mooringSystem, everyValueOfTheStateIsCheckedForFiniteness) {
    systemTest::run sim(deck({{"END", "0.5"}, {"CFL", "0.5"}, {"PRINT", "0.1"}}));
    tarvoObject& state = *sim.m_system.m_stagedObjects.front();
    double* q = state.m_q[state.m_k];
    EXPECT_NO_THROW(sim.m_system.stopIfNotFinite(0.0));
    for (int i = 0; i < state.m_size; ++i)
        for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            const double kept = q[i];
            q[i] = bad;
            tarvoTest::coutCapture capture;
            EXPECT_THROW(sim.m_system.stopIfNotFinite(0.0), tarvoError) << i;
            q[i] = kept;
        }
    EXPECT_NO_THROW(sim.m_system.stopIfNotFinite(0.0));
}

// A repeated output instant (as after a repeated coupling step) makes the files
// non-causal: closing keeps, in every file, the latest record of each time and
// drops the records of the abandoned branch after it.
TEST(mooringSystem, closingCleansRepeatedInstantsFromEveryFile) {
    systemTest::run sim(hangingDeck("RK3"));
    cable& line = *sim.m_system.m_cables[0];
    const double Ls = line.m_isDimensional ? 1.0 : line.m_scales.m_lengthScale;
    sim.m_system.print(0.1);
    sim.m_system.print(0.2);
    line.m_nodal[0] = 7.0 / Ls; // the repeated 0.1 record differs from the first one
    sim.m_system.print(0.1);
    tarvoTest::coutCapture capture;
    sim.m_system.printCloseAndClean(sim.dir().file("out"));
    EXPECT_NE(capture.str().find("time file was not causal, cleaning all output files...\n"),
              std::string::npos);
    EXPECT_EQ(tarvoTest::readFile(sim.results("time.dat")), "0\n0.1\n");
    std::istringstream records(tarvoTest::readFile(sim.results("cable1_position.dat")));
    std::vector<std::vector<double>> kept;
    for (std::string text; std::getline(records, text);) {
        std::istringstream fields(text);
        kept.emplace_back();
        for (double v; fields >> v;)
            kept.back().push_back(v);
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1][0], 0.1);
    EXPECT_NEAR(kept[1][1], 7.0, 1e-12);
}

TEST(mooringSystem, twoDimensionalLocationsKeepXAndZ) {
    // Vertex 3 has nothing attached: it is dropped with a warning.
    systemTest::run sim(deck({{"FINISH", "0 0 -110 3 50 7 -20"}, {"DIM", "2"}},
                             "bc2.type = neumann;\nbc2.value = 0;\n"));
    EXPECT_EQ(sim.m_system.m_vertexNumbers, (std::vector<double>{1, 2}));
    EXPECT_EQ(sim.m_system.m_vertexCoordinates, (std::vector<double>{0, -10, 0, -110}));
    EXPECT_NE(sim.m_console.find("There is no connection of vertex 3"), std::string::npos);
}

TEST(mooringSystem, unlistedVertexIsFatal) {
    TARVO_EXPECT_FATAL(systemTest::run(deck({{"BC2VERTEX", "7"}}), true),
                       "Vertex 7 named by bc2 is not listed in vertexLocations");
    TARVO_EXPECT_FATAL(systemTest::run(deck({{"ENDVERTEX", "9"}}), true),
                       "Vertex 9 named by cable1 is not listed in vertexLocations");
}

TEST(mooringSystem, rigidBodiesComeFromTheFactory) {
    TARVO_EXPECT_FATAL(
        systemTest::run(deck({}, "rigidBody1.type = sphere;\nrigidBody1.vertex = 2;\n"), true),
        "No rigid body type named sphere");
}

TEST(mooringSystem, withoutCablesTheFixedStepIsUsed) {
    const std::string text = "gravity = 1;\ntime.end = 0.05;\ntime.dt = 0.01;\ntime.cfl = 0.5;\n"
                             "print.dt = 0.01;\nvertexLocations = [1 0 0 0];\n"
                             "bc1.mode = fixed;\nbc1.vertex = 1;\n";
    systemTest::run sim(text);
    EXPECT_EQ(sim.m_system.m_nCables, 0);
    EXPECT_DOUBLE_EQ(sim.solve(), 0.05);
    std::istringstream lines(tarvoTest::readFile(sim.results("time.dat")));
    int count = 0;
    for (double t; lines >> t;)
        ++count;
    EXPECT_EQ(count, 6);
}

TEST(mooringSystem, stageArithmeticUsesEachTimeScale) {
    systemTest::run sim(hangingDeck("RK45"));
    tarvoObject& state = *sim.m_system.m_stagedObjects[0];
    const int n = state.m_size;
    for (int i = 0; i < n; ++i) {
        state.m_q[0][i] = 1.0 + i;
        state.m_q[1][i] = 2.0;
        state.m_qDot[0][i] = 3.0;
        state.m_qDot[2][i] = 1.0;
    }
    const double T = state.m_timeScale;
    sim.m_system.move(0, 0.5, 0, 1);
    EXPECT_DOUBLE_EQ(state.m_q[1][n - 1], n + 1.5 / T);
    sim.m_system.blend(0.5, 1, 2.0); // stage 0 = 0.5 stage 0 + 2 stage 1
    EXPECT_DOUBLE_EQ(state.m_q[0][0], 0.5 + 2.0 * (1.0 + 1.5 / T));
    sim.m_system.blendDots(2.0, 2, -1.0);
    EXPECT_DOUBLE_EQ(state.m_qDot[0][3], 5.0);
}

TEST(mooringSystem, externalFlowReachesTheCableFluidState) {
    systemTest::run sim(hangingDeck("RK3"));
    const int n = sim.m_system.m_nPoints;
    std::vector<double> u(3 * n), a(3 * n, 0.0), rho(n, 1025.0);
    for (int j = 0; j < n; ++j)
        u[3 * j] = 0.5 + j; // x component of point j
    sim.m_system.setExternalFlow(1.0, u.data(), a.data(), rho.data());
    const fluidState& fluid = sim.m_system.m_cables[0]->m_fluid;
    EXPECT_TRUE(fluid.m_valuesSet);
    EXPECT_EQ(fluid.m_velocity[n - 1], 0.5 + (n - 1));
    EXPECT_EQ(fluid.m_velocity[n + 1], 0.0);
    EXPECT_EQ(fluid.m_density[0], 1025.0);
}

// Coupled flow is handed out in the order of getQuadPoints: the points of the lines,
// then the probe points of the bodies (a cylinder has eight), each block moved into
// the component-major fluid state of its object. Without a wave model the velocity and
// acceleration hold; the density is set by elevation at every evaluation.
TEST(mooringSystem, externalFlowReachesTheProbePointsOfACylinder) {
    systemTest::run sim(deck({{"FINISH", "0 0 -110 3 5 0 -20"}, {"BC2VERTEX", "3"}},
                             "rb1.type = cylinder;\nrb1.vertex = 2;\nrb1.mass = 500;\n"
                             "rb1.volume = 0.2;\nrb1.height = 2;\n"));
    ASSERT_EQ(sim.m_system.m_bodies.size(), 1u);
    const int lines = sim.m_system.m_cables[0]->m_state.m_nQuad;
    const int n = sim.m_system.m_nPoints;
    ASSERT_EQ(n, lines + 8);
    std::vector<double> points(3 * n);
    ASSERT_EQ(sim.m_system.getQuadPoints(points.data()), n);
    std::vector<double> u(3 * n), a(3 * n), rho(n);
    for (int j = 0; j < n; ++j) {
        for (int c = 0; c < 3; ++c) {
            u[3 * j + c] = 100.0 * j + c;
            a[3 * j + c] = -(100.0 * j + c);
        }
        rho[j] = 1000.0 + j;
    }
    sim.m_system.setExternalFlow(0.5, u.data(), a.data(), rho.data());
    const long before = tarvoTest::heapAllocations(); // after the first call sized the work
    sim.m_system.setExternalFlow(1.0, u.data(), a.data(), rho.data());
    EXPECT_EQ(tarvoTest::heapAllocations(), before);
    const fluidState& fluid = sim.m_system.m_bodies[0]->getFluid();
    ASSERT_EQ(fluid.m_nPoints, 8);
    EXPECT_TRUE(fluid.m_valuesSet);
    for (int p = 0; p < 8; ++p) {
        const int j = lines + p; // the point's place in the coupled arrays
        EXPECT_EQ(fluid.m_density[p], 1000.0 + j);
    }
    // An evaluation places the probe points where getQuadPoints reported them; the flow
    // stays, while the density follows the still water level again.
    sim.m_system.solve(0.0);
    for (int p = 0; p < 8; ++p) {
        const int j = lines + p;
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(fluid.m_velocity[c * 8 + p], 100.0 * j + c) << p << " " << c;
            EXPECT_EQ(fluid.m_acceleration[c * 8 + p], -(100.0 * j + c)) << p << " " << c;
            EXPECT_EQ(fluid.m_positions[c * 8 + p], points[3 * j + c]) << p << " " << c;
        }
        EXPECT_EQ(fluid.m_density[p], 1000.0);
    }
}

} // namespace
