// The implicit scheme SDIRK2: its order on a smooth vibration,
// a stiff damped line at steps far beyond the explicit limit, a line with a
// buoy, repeated coupled steps and a restart.
#include "time/SDIRK2.h"

#include <cmath>
#include <sstream>

#include "api/tarvo.h"
#include "system/systemDeck.h"
#include "testDecks.h"
#include "testUtils.h"

namespace {

std::string number(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

double largest(const std::vector<double>& a) {
    double d = 0.0;
    for (double v : a)
        d = std::max(d, std::fabs(v));
    return d;
}

// ---- whole runs ----

// The taut line of the explicit schemes' order test (pre-strained 1 %, no gravity,
// a half-sine deflection of 0.5 m), here with internal damping so that the strain
// rate enters: a smooth free vibration over 0.1 s.
std::vector<double> vibrate(const std::string& scheme, double dt, const std::string& xi,
                            const std::string& extra = "", long* steps = nullptr) {
    systemTest::run sim(systemTest::deck({{"SCHEME", scheme},
                                          {"GRAVITY", "0"},
                                          {"END", "0.1"},
                                          {"PRINT", "0.1"},
                                          {"DT", number(dt)},
                                          {"START", "0 0 -10"},
                                          {"FINISH", "10.1 0 -10"},
                                          {"LENGTH", "10"},
                                          {"NEL", "2"},
                                          {"EA", "1e4"},
                                          {"XI", xi},
                                          {"IC", "sine"}},
                                         extra +
                                             "cable1.IC.amplitude = 0.5;\ncable1.IC.eps0 = 0.01;\n"
                                             "time.newtonTolerance = 1e-13;\n"));
    sim.solve();
    if (steps) {
        const auto* implicitScheme = dynamic_cast<const SDIRK2*>(sim.m_scheme.get());
        *steps = implicitScheme ? implicitScheme->m_accepted : -1;
    }
    return sim.unknowns();
}

// Self-convergence (differences of successive halvings): the explicit reference
// of the undamped case cannot serve with damping, where the explicit schemes take
// the strain rate of the step before.
TEST(SDIRK2, errorFallsAtSecondOrder) {
    for (const char* xi : {"0", "20"}) {
        const std::vector<double> u1 = vibrate("SDIRK2", 5e-3, xi);
        const std::vector<double> u2 = vibrate("SDIRK2", 2.5e-3, xi);
        const std::vector<double> u3 = vibrate("SDIRK2", 1.25e-3, xi);
        const std::vector<double> u4 = vibrate("SDIRK2", 0.625e-3, xi);
        const double d1 = distance(u1, u2), d2 = distance(u2, u3), d3 = distance(u3, u4);
        const double p1 = std::log2(d1 / d2), p2 = std::log2(d2 / d3);
        EXPECT_NEAR(p1, 2.0, 0.25)
            << "xi " << xi << " differences " << d1 << " " << d2 << " " << d3;
        EXPECT_NEAR(p2, 2.0, 0.25)
            << "xi " << xi << " differences " << d1 << " " << d2 << " " << d3;
    }
    // Undamped, against a converged explicit run.
    const std::vector<double> reference = vibrate("RK45", 5e-3 / 128, "0");
    const double e1 = distance(vibrate("SDIRK2", 2.5e-3, "0"), reference);
    const double e2 = distance(vibrate("SDIRK2", 1.25e-3, "0"), reference);
    EXPECT_NEAR(std::log2(e1 / e2), 2.0, 0.3) << "errors " << e1 << " " << e2;
}

// Error-controlled steps on the smooth vibration: the error against a converged run
// falls with the tolerance (about in proportion for a second-order step under
// control of a first-order estimate) and stays near it, and a tighter tolerance
// takes more steps. The first step (time.dt) is far too long on purpose.
TEST(SDIRK2, errorControlledStepsFollowTheTolerance) {
    const std::vector<double> reference = vibrate("RK45", 5e-3 / 128, "0");
    const double scale = largest(reference);
    double previous = HUGE_VAL;
    long previousSteps = 0;
    for (const char* tolerance : {"1e-3", "1e-5", "1e-7"}) {
        long steps = 0;
        const std::vector<double> u = vibrate(
            "SDIRK2", 0.05, "0", std::string("time.tolerance = ") + tolerance + ";\n", &steps);
        const double error = distance(u, reference) / scale;
        EXPECT_LT(error, 20.0 * std::stod(tolerance)) << tolerance;
        EXPECT_LT(error, 0.1 * previous) << tolerance;
        EXPECT_GT(steps, previousSteps) << tolerance;
        previous = error;
        previousSteps = steps;
    }
}

// A short slack chain on a seabed (6 elements, biLinear, spring-damper ground, the
// fairlead surging 1 m at 0.2 Hz, ramped in over 1 s): its grounded part goes slack
// (checked on the RK3 run) and lifts off, the switches that stalled Newton. SDIRK2
// at 20 ms runs through without a stage solve stopping short and without running
// into the step's last halvings, and its fairlead tension follows an RK3 run,
// sampled every 0.25 s.
// A slack-prone chain on a spring-damper seabed, its fairlead moved sideways.
std::string slackChain(const std::string& scheme, const std::string& dt, const std::string& cfl,
                       const std::string& keys = "") {
    const std::string extra = "bc2.amplitude = [2 0 0];\nbc2.frequency = 0.2;\nbc2.rampTime = 1;\n"
                              "ground.type = springDampGround;\nground.level = -40;\n"
                              "ground.stiffness = 3e6;\nground.dampingCoeff = 1;\n"
                              "ground.keepGravity = 1;\ncableType1.CDn = 1.2;\n"
                              "cableType1.CDt = 0.2;\ncableType1.CMn = 1;\n";
    return systemTest::deck({{"SCHEME", scheme},
                             {"DT", dt},
                             {"CFL", cfl},
                             {"START", "0 0 -40"},
                             {"FINISH", "80 0 -10"},
                             {"BC2", "sine"},
                             {"GAMMA0", "50"},
                             {"DIAMETER", "0.1"},
                             {"EA", "5e7"},
                             {"XI", "1e4"},
                             {"LENGTH", "100"},
                             {"NEL", "6"},
                             {"IC", "catenary"}},
                            extra + keys);
}

double fairleadTension(systemTest::run& sim) {
    const std::vector<double> f = sim.conditionForce(1);
    return std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
}

TEST(SDIRK2, slackGroundedChainRunsAndFollowsRK3) {
    auto deckWith = [](const std::string& scheme, const std::string& dt, const std::string& cfl) {
        return slackChain(scheme, dt, cfl);
    };
    systemTest::run explicitRun(deckWith("RK3", "0.001", "0.8"));
    systemTest::run implicitRun(deckWith("SDIRK2", "0.02", "0"));
    tarvoTest::coutCapture quiet;
    double worst = 0.0, mean = 0.0, slackest = HUGE_VAL, meanImplicit = 0.0, spread = 0.0;
    int samples = 0;
    for (double t = 0.0; t < 4.0 - 1e-9; t += 0.25) {
        explicitRun.m_scheme->solve(explicitRun.m_system, t, t + 0.25);
        implicitRun.m_scheme->solve(implicitRun.m_system, t, t + 0.25);
        const std::vector<double> a = explicitRun.conditionForce(1);
        const std::vector<double> b = implicitRun.conditionForce(1);
        const double Ta = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const double Tb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        worst = std::max(worst, std::fabs(Tb - Ta));
        spread += std::fabs(Tb - Ta);
        meanImplicit += Tb;
        const std::vector<double> anchor = explicitRun.conditionForce(0);
        slackest = std::min(slackest, std::sqrt(anchor[0] * anchor[0] + anchor[1] * anchor[1] +
                                                anchor[2] * anchor[2]));
        mean += Ta;
        ++samples;
    }
    mean /= samples;
    meanImplicit /= samples;
    spread /= samples;
    const auto* scheme = dynamic_cast<const SDIRK2*>(implicitRun.m_scheme.get());
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(scheme->m_stalled, 0);
    EXPECT_GE(scheme->m_shortestStep, 0.02 / 64);
    EXPECT_LT(slackest, 0.02 * mean) << "the anchor end never went slack";
    // Snatches after slack excite the axial ringing, which RK3 resolves and the
    // L-stable scheme at 20 ms damps: instants differ more than the mean.
    EXPECT_LT(std::fabs(meanImplicit - mean), 0.01 * mean) << "fairlead tension " << mean;
    EXPECT_LT(spread, 0.04 * mean) << "fairlead tension " << mean;
    EXPECT_LT(worst, 0.1 * mean) << "fairlead tension " << mean;
}

// Where slack and contact switch, Newton with the matrix in use converges slowly;
// Krylov iterations preconditioned by it stand in for most new matrices. The two
// runs halve different steps, so the snatches of the first seconds differ in
// detail (as they do against RK3); the mean and the settled motion agree.
TEST(SDIRK2, krylovUpdatesStandInForNewtonMatrices) {
    systemTest::run withKrylov(slackChain("SDIRK2", "0.02", "0"));
    systemTest::run matricesOnly(slackChain("SDIRK2", "0.02", "0", "time.krylovDimension = 0;\n"));
    tarvoTest::coutCapture quiet;
    double settled = 0.0, meanKrylov = 0.0, mean = 0.0;
    int samples = 0;
    for (double t = 0.0; t < 4.0 - 1e-9; t += 0.25) {
        withKrylov.m_scheme->solve(withKrylov.m_system, t, t + 0.25);
        matricesOnly.m_scheme->solve(matricesOnly.m_system, t, t + 0.25);
        const double a = fairleadTension(withKrylov), b = fairleadTension(matricesOnly);
        if (t >= 3.0) settled = std::max(settled, std::fabs(a - b));
        meanKrylov += a;
        mean += b;
        ++samples;
    }
    mean /= samples;
    meanKrylov /= samples;
    EXPECT_LT(std::fabs(meanKrylov - mean), 5e-3 * mean) << "fairlead tension " << mean;
    EXPECT_LT(settled, 5e-3 * mean) << "fairlead tension " << mean;
    const auto* krylov = dynamic_cast<const SDIRK2*>(withKrylov.m_scheme.get());
    const auto* plain = dynamic_cast<const SDIRK2*>(matricesOnly.m_scheme.get());
    ASSERT_TRUE(krylov && plain);
    EXPECT_EQ(plain->m_krylovIterations, 0);
    EXPECT_GT(krylov->m_krylovSolves, 0);
    EXPECT_LT(krylov->m_jacobians, plain->m_jacobians);
    EXPECT_EQ(krylov->m_stalled, 0);
}

// A stiff, strongly damped line (EA 1e8 N, xi 1e6 N s on 10 kg/m, 8 elements):
// the damping limits the explicit step to a few microseconds. SDIRK2 at 100 times
// the explicit limit stays bounded and follows an RK3 run at that limit.
TEST(SDIRK2, stiffDampedLineIsStableAt100TimesTheExplicitLimit) {
    auto deckWith = [](const std::string& scheme, const std::string& dt, const std::string& cfl) {
        return systemTest::deck({{"SCHEME", scheme},
                                 {"GRAVITY", "0"},
                                 {"END", "0.05"},
                                 {"PRINT", "0.05"},
                                 {"DT", dt},
                                 {"CFL", cfl},
                                 {"START", "0 0 -10"},
                                 {"FINISH", "10.1 0 -10"},
                                 {"LENGTH", "10"},
                                 {"NEL", "8"},
                                 {"EA", "1e6"},
                                 {"XI", "1e4"},
                                 {"IC", "sine"}},
                                "cable1.IC.amplitude = 0.5;\ncable1.IC.eps0 = 0.01;\n");
    };
    systemTest::run explicitRun(deckWith("RK3", "0.05", "0.9"));
    const double limit = explicitRun.m_system.cflCondition();
    ASSERT_LT(limit, 0.05 / 1000.0) << "the case is not stiff";
    explicitRun.solve();
    const std::vector<double> reference = explicitRun.unknowns();

    systemTest::run blownUp(deckWith("RK3", number(100.0 * limit), "0"));
    // The explicit scheme at that step blows up (the run stops, fatal).
    TARVO_EXPECT_FATAL(blownUp.solve(), ""); // its console is captured: the status tells

    systemTest::run implicitRun(deckWith("SDIRK2", number(100.0 * limit), "0"));
    implicitRun.solve();
    const std::vector<double> u = implicitRun.unknowns();
    const auto* scheme = dynamic_cast<const SDIRK2*>(implicitRun.m_scheme.get());
    ASSERT_NE(scheme, nullptr);
    EXPECT_LE(scheme->m_stepCount, 0.05 / (100.0 * limit) + 2);
    EXPECT_EQ(scheme->m_failures, 0);
    for (double v : u)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_LT(distance(u, reference), 2e-3 * largest(reference));
}

// Repeated coupled steps: the state saved after one interval and restored before
// the next is advanced to the same bits again (the Newton matrix is rebuilt at the
// start of every coupled interval). Done on the buoy deck, a line and a body; three
// Newton iterations per stage make the matrix change within an interval, so a
// repeat that took over the matrix of the attempt before would differ.
TEST(SDIRK2, repeatedCoupledStepGivesTheSameBits) {
    // Fixed steps, and error-controlled steps (the controller starts afresh as well).
    for (const char* steps : {"", "time.tolerance = 1e-5;\n"}) {
        const std::string text = tarvoTest::buoy(
            {{"SCHEME", "SDIRK2"}},
            std::string(steps) + "time.cfl = 0;\ntime.dt = 0.005;\ntime.newtonIterations = 3;\n"
                                 "time.newtonTolerance = 1e-12;\n");
        systemTest::run sim(text);
        tarvoTest::coutCapture quiet;
        sim.m_scheme->solve(sim.m_system, 0.0, 0.02);
        for (tarvoObject* o : sim.m_system.m_stagedObjects)
            o->saveState();
        const std::vector<double> saved = sim.unknowns();
        const double lastPrint = sim.m_scheme->m_lastPrintTime; // saved by the driver as well
        sim.m_scheme->solve(sim.m_system, 0.02, 0.1);
        const std::vector<double> first = sim.unknowns();
        for (tarvoObject* o : sim.m_system.m_stagedObjects)
            o->loadState();
        sim.m_scheme->m_lastPrintTime = lastPrint;
        sim.m_scheme->solve(sim.m_system, 0.02, 0.1);
        EXPECT_EQ(sim.unknowns(), first) << steps;
        EXPECT_GT(distance(first, saved), 1e-6 * largest(saved)) << "the interval moved nothing";
    }
}

// A restarted run ends where the uninterrupted run ends, to within the Newton
// tolerance (the restart builds its Newton matrix at the restart time).
TEST(SDIRK2, restartEndsWhereTheUninterruptedRunEnds) {
    // Fixed steps agree to the Newton tolerance; error-controlled ones, whose controller
    // starts afresh at the restart, to their tolerance.
    struct variant {
        const char* keys;
        double agreement;
    };
    for (const variant v : {variant{"", 1e-7}, variant{"time.tolerance = 1e-6;\n", 1e-5}}) {
        tarvoTest::tempDir dir;
        const std::string input = dir.write(
            "case.m", tarvoTest::buoy({{"SCHEME", "SDIRK2"}},
                                      std::string(v.keys) + "time.cfl = 0;\ntime.dt = 0.005;\n"));
        const std::string A = dir.file("A"), B = dir.file("B");
        tarvoTest::runInProcess({"-f", input, "-o", A});
        tarvoTest::runInProcess({"-f", input, "-o", B, "-endTime", "0.1"});
        const std::string console = tarvoTest::runInProcess(
            {"-f", input, "-o", B, "-startState", "-startTime", "0.1", "-endTime", "0.2"});
        ASSERT_NE(console.find("simulation ended at t = 0.2 s."), std::string::npos) << console;
        for (const char* name : {"cable1.dat", "rb1.dat"}) {
            const std::string a = tarvoTest::readFile(A + "/" + name);
            const std::string b = tarvoTest::readFile(B + "/" + name);
            ASSERT_EQ(a.size(), b.size()) << name;
            std::vector<double> x(a.size() / sizeof(double)), y(x.size());
            std::copy(a.begin(), a.end(), reinterpret_cast<char*>(x.data()));
            std::copy(b.begin(), b.end(), reinterpret_cast<char*>(y.data()));
            EXPECT_LT(distance(x, y), v.agreement * largest(x)) << name << " " << v.keys;
        }
    }
}

// A line ordered element by element has a block tridiagonal Newton matrix,
// factorised by blocks; the band LU gives the same run to the Newton tolerance. A
// body at the first element of its line (its group numbered after the line's) is
// renumbered to the chain's end: blocks again, and the run is the one of the buoy
// on the line's other end. Three lines at one buoy are no chain: the band LU.
TEST(SDIRK2, blockAndBandLUGiveTheSameRun) {
    const std::string keys = "time.cfl = 0;\ntime.dt = 0.005;\ntime.newtonTolerance = 1e-12;\n";
    const std::map<std::string, std::string> fields{{"SCHEME", "SDIRK2"}, {"END", "0.2"}};
    systemTest::run blocks(tarvoTest::buoy(fields, keys));
    systemTest::run band(tarvoTest::buoy(fields, keys));
    systemTest::run reversed(
        tarvoTest::buoy(fields, keys + "cable1.startVertex = 2;\ncable1.endVertex = 1;\n"));
    systemTest::run threeLines(tarvoTest::buoy(
        fields, keys + "vertexLocations = [1, 0.0, 0.0, -50.0, 2, 6.0, 0.0, -20.4,\n"
                       "                   3, 12.0, 5.0, -50.0, 4, 12.0, -5.0, -50.0];\n"
                       "bc3.mode = fixed;\nbc3.vertex = 3;\nbc4.mode = fixed;\nbc4.vertex = 4;\n"
                       "cable2.typeNumber = 1;\ncable2.startVertex = 3;\ncable2.endVertex = 2;\n"
                       "cable2.length = 30.0;\ncable2.mesh.N = 3;\ncable2.IC.type = preStrain;\n"
                       "cable3.typeNumber = 1;\ncable3.startVertex = 2;\ncable3.endVertex = 4;\n"
                       "cable3.length = 30.0;\ncable3.mesh.N = 3;\ncable3.IC.type = preStrain;\n"));
    auto scheme = [](systemTest::run& sim) -> SDIRK2& {
        return dynamic_cast<SDIRK2&>(*sim.m_scheme);
    };
    scheme(band).m_allowBlockLU = false;
    auto body = [](const systemTest::run& sim) {
        const tarvoObject* o = sim.m_system.m_stagedObjects.back();
        return std::vector<double>(o->m_q[0], o->m_q[0] + o->m_size);
    };
    const std::vector<double> released = body(blocks);
    for (systemTest::run* sim : {&blocks, &band, &reversed, &threeLines})
        EXPECT_NEAR(sim->solve(), 0.2, 1e-12);
    EXPECT_TRUE(scheme(blocks).usesBlockLU());
    EXPECT_FALSE(scheme(band).usesBlockLU());
    EXPECT_TRUE(scheme(reversed).usesBlockLU());
    EXPECT_FALSE(scheme(threeLines).usesBlockLU());
    EXPECT_EQ(scheme(blocks).m_bandFallbacks, 0);
    EXPECT_EQ(scheme(reversed).m_bandFallbacks, 0);
    const std::vector<double> a = blocks.unknowns(), b = band.unknowns();
    EXPECT_LT(distance(a, b), 1e-9 * largest(a));
    EXPECT_GT(distance(body(blocks), released), 1e-3 * largest(released)) << "the buoy stayed";
    EXPECT_LT(distance(body(blocks), body(reversed)), 1e-9 * largest(body(blocks)));
    // The two lines added pull the buoy towards their anchors.
    EXPECT_GT(body(threeLines)[0], body(blocks)[0] + 1e-3) << "the three lines did not act";
}

TEST(SDIRK2, refusesAdaptiveLinesAndBadNewtonKeys) {
    const std::string base = systemTest::deck({{"SCHEME", "SDIRK2"}, {"END", "0.01"}});
    TARVO_EXPECT_FATAL(systemTest::run(base + "time.newtonTolerance = 0;\n", true),
                       "time.newtonTolerance");
    TARVO_EXPECT_FATAL(systemTest::run(base + "time.newtonIterations = 2.5;\n", true),
                       "time.newtonIterations");
    for (const char* key :
         {"time.tolerance = 1", "time.absoluteTolerance = -1", "time.krylovDimension = -1",
          "time.krylovDimension = 2.5", "time.smoothStrain = -1e-6", "time.smoothDepth = 2"}) {
        const std::string name(key, std::string(key).find(' '));
        TARVO_EXPECT_FATAL(systemTest::run(base + key + ";\n", true), name);
    }
    TARVO_EXPECT_FATAL(
        systemTest::run(base + "time.tolerance = 1e-4;\ntime.absoluteTolerance = 0;\n", true),
        "time.absoluteTolerance");
    TARVO_EXPECT_FATAL(
        {
            systemTest::run sim(base + "cable1.adaptivity = 2;\n", true);
            sim.m_scheme->solve(sim.m_system);
        },
        "fixed mesh");
}

} // namespace
