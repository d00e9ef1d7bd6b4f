// Time schemes: selection and time keys, step control and output instants,
// and the order of accuracy of each scheme on a smooth dynamic case.
#include "time/timeStepScheme.h"

#include <cmath>
#include <sstream>

#include "system/systemDeck.h"
#include "system/tarvoObject.h"
#include "testUtils.h"
#include "time/AB3.h"
#include "time/RK3.h"
#include "time/RK45.h"
#include "time/eulerFwd.h"
#include "time/timeStepSchemeFactory.h"

namespace {

// A scheme made from the given input text.
struct madeScheme {
    // The text becomes setup.txt in a fresh temporary directory, which the reader is then given.
    // With loud set, nothing is captured, so the output stays on the normal stream and console
    // stays empty.
    explicit madeScheme(const std::string& text, bool loud = false) {
        dir.write("setup.txt", text);
        in = std::make_unique<reader>(dir.path());
        std::unique_ptr<tarvoTest::coutCapture> capture;
        // The capture starts after the reader is built and must be in place before create, so
        // console holds what create prints and nothing from the reader's construction.
        if (!loud) capture = std::make_unique<tarvoTest::coutCapture>();
        scheme = timeStepSchemeFactory::create(*in);
        if (capture) console = capture->str();
    }
    // Members are destroyed in reverse order: the scheme goes first, then the reader it was made
    // from, then the directory. Keep dir declared first and scheme after in.
    tarvoTest::tempDir dir;
    std::unique_ptr<reader> in;
    std::unique_ptr<timeStepScheme> scheme;
    std::string console;
};

// One input and what it must give: line is the complete console output without its final newline,
// stages the count expected from both the scheme and the reader.
struct choiceCase {
    const char* input;
    const char* line;
    int stages;
};

class timeStepSchemeFactoryChoice : public ::testing::TestWithParam<choiceCase> {};

TEST_P(timeStepSchemeFactoryChoice, selectsSchemeAndStageCount) {
    const choiceCase& c = GetParam();
    madeScheme made(c.input);
    // Equality, not a search: one extra line of output from create fails the case.
    EXPECT_EQ(made.console, std::string(c.line) + "\n");
    EXPECT_EQ(made.scheme->m_nStages, c.stages);
    EXPECT_EQ(made.in->stageCount(), c.stages);
}

// The count is the value of m_nStages, not the stage number in the printed text: RK3 gives 2 and
// RK45 gives 3. With both keys present timeStepScheme overrides time.scheme. The name rk4 and a
// missing key both fall back to RK3, so they expect its count of 2 as well.
INSTANTIATE_TEST_SUITE_P(
    timeStepSchemeFactory, timeStepSchemeFactoryChoice,
    ::testing::Values(
        choiceCase{"time.scheme = eulerFwd;\n", "Selecting explicit scheme Euler fwd ", 1},
        choiceCase{"time.scheme = RK3;\n", "Selecting explicit scheme RK3 , 3 stage SSP", 2},
        choiceCase{"time.scheme = RK45;\n", "Selecting explicit scheme RK4 , 5 stage SSP ", 3},
        choiceCase{"time.scheme = SDIRK2;\n", "Selecting implicit scheme SDIRK2 , 2 stage L-stable",
                   2},
        choiceCase{"time.scheme = RK3;\ntimeStepScheme = AB3;\n",
                   "Selecting Adams-Bashford explicit scheme AB3 ", 3},
        choiceCase{"time.scheme = rk4;\n",
                   "WARNING: time.scheme rk4 is not a valid option. RK3 chosen by default instead",
                   2},
        choiceCase{"time.end = 1;\n",
                   "WARNING: time.scheme NOT FOUND is not a valid option. RK3 chosen by default "
                   "instead",
                   2}));

TEST(timeStepScheme, readsKeysWithSecondSpellingWinning) {
    // The second spelling carries the larger start (2 over 1) but the smaller end (4 under 5), so
    // a rule that took the larger or the smaller value could not pass both checks.
    madeScheme made("time.start = 1;\nstartTime = 2;\ntime.end = 5;\nendTime = 4;\n"
                    "time.dt = 0.03;\nprint.dt = 0.1;\nCFL = 0.7;\nAPI.syncOutput = 0;\n");
    const timeStepScheme& s = *made.scheme;
    EXPECT_EQ(s.m_startTime, 2.0);
    EXPECT_EQ(s.m_endTime, 4.0);
    // Output instants are counted from the last print time, so it has to begin at the start time,
    // not at zero.
    EXPECT_EQ(s.m_lastPrintTime, 2.0);
    // 0.1 / 0.03 is 3.33 steps, which becomes 3 whole steps of 0.0333 s, slightly longer than the
    // step asked for.
    EXPECT_DOUBLE_EQ(s.m_dt, 0.1 / 3); // rounded to divide the print interval
    EXPECT_EQ(s.m_cfl, 0.7);
    EXPECT_FALSE(s.m_syncOutput);
    madeScheme longStep("time.dt = 0.5;\nsaveInterval = 0.2;\n");
    // 0.2 / 0.5 is 0.4 of a step, so the number of steps per interval must be held at one at
    // least.
    EXPECT_DOUBLE_EQ(longStep.scheme->m_dt, 0.2); // never longer than the print interval
}

// The message is matched as a pattern, hence the escaped plus sign in one of the cases.
struct badKeyCase {
    const char* input;
    const char* message;
};

class timeStepSchemeBadKey : public ::testing::TestWithParam<badKeyCase> {};

TEST_P(timeStepSchemeBadKey, isFatalNamingTheKey) {
    TARVO_EXPECT_FATAL(madeScheme(GetParam().input, true), GetParam().message);
}

// Where two spellings are given, the message must name the one whose value was used: timeStep =
// -0.1 is reported, not the valid time.dt = 1. An end of 1e7 s at 0.01 s asks for 1e9 records,
// above the 1e+08 in the message.
INSTANTIATE_TEST_SUITE_P(
    timeStepScheme, timeStepSchemeBadKey,
    ::testing::Values(
        badKeyCase{"time.dt = 0;\n", "time step time.dt = 0 is not valid"},
        badKeyCase{"time.dt = 1;\ntimeStep = -0.1;\n", "time step timeStep = -0.1 is not valid"},
        badKeyCase{"print.dt = 0;\n", "print interval print.dt = 0 is not valid"},
        badKeyCase{"saveInterval = -1;\n", "print interval saveInterval = -1 is not valid"},
        // Runs that would never end, or a step rounded into print.dt.
        badKeyCase{"print.dt = 1e-300;\n", "print.dt = 1e-300 s gives more than"},
        badKeyCase{"time.end = 1e7;\nprint.dt = 0.01;\n", "1e\\+08 records"},
        badKeyCase{"time.dt = 1e-300;\n", "time.dt = 1e-300 s gives more than"},
        badKeyCase{"time.cfl = nan;\n", "time.cfl = nan is not valid"}));

using systemTest::deck;

// A hanging line with a free lower end, at rest.
std::string restingDeck(const std::map<std::string, std::string>& fields) {
    return deck(fields, "bc2.type = neumann;\nbc2.value = 0;\n");
}

TEST(timeStepScheme, stepsLandOnOutputInstantsAndTheEnd) {
    systemTest::run sim(restingDeck({{"END", "0.35"}, {"CFL", "0.9"}, {"PRINT", "0.1"}}));
    const double stable = sim.m_system.cflCondition();
    EXPECT_DOUBLE_EQ(sim.m_scheme->setTimeStep(0.0, sim.m_system), 0.9 * stable);
    // A quarter of the stable step is left before the instant 0.1, less than the Courant step of
    // 0.9, so the step is cut to what remains. The tolerance covers the rounding of the
    // subtraction.
    EXPECT_NEAR(sim.m_scheme->setTimeStep(0.1 - 0.25 * stable, sim.m_system), 0.25 * stable, 1e-15);
    EXPECT_DOUBLE_EQ(sim.solve(), 0.35);
    std::istringstream lines(tarvoTest::readFile(sim.results("time.dat")));
    std::vector<double> times;
    for (double t; lines >> t;)
        times.push_back(t);
    // The records are 0, 0.1, 0.2, 0.3 and 0.35: the end is written although it is no multiple of
    // the print interval.
    ASSERT_EQ(times.size(), 5u);
    EXPECT_EQ(times[1], 0.1);
    EXPECT_EQ(times[4], 0.35);
    EXPECT_NE(sim.m_console.find("]   100 %\n"), std::string::npos);
}

// A Courant factor of 0 or less selects the fixed step.
TEST(timeStepScheme, courantFactorOfZeroOrLessSelectsTheFixedStep) {
    for (const char* cfl : {"0", "-0.5"}) {
        systemTest::run sim(restingDeck({{"END", "0.1"}, {"CFL", cfl}, {"DT", "0.004"}}));
        EXPECT_DOUBLE_EQ(sim.m_scheme->setTimeStep(0.0, sim.m_system), 0.004) << cfl;
        EXPECT_DOUBLE_EQ(sim.solve(), 0.1) << cfl;
    }
}

// A fixed step given beside a positive Courant factor is not used, and the console
// says so; nothing is said where the step is used (no factor, or the first step of
// SDIRK2's error control).
TEST(timeStepScheme, warnsWhenTheCourantFactorOverridesAGivenStep) {
    struct stepCase {
        const char* input;
        bool warns;
    };
    const std::string warning = "WARNING: time.dt = 0.01 s is not used: time.cfl = 0.8 sets the "
                                "step. Set time.cfl = 0 for a fixed step of time.dt.";
    // The two SDIRK2 rows differ only in time.tolerance, which turns the warning off.
    for (const stepCase& c :
         {stepCase{"time.scheme = RK3;\ntime.dt = 0.01;\ntime.cfl = 0.8;\n", true},
          stepCase{"time.scheme = SDIRK2;\ntime.dt = 0.01;\ntime.cfl = 0.8;\n", true},
          stepCase{"time.scheme = RK3;\ntime.cfl = 0.8;\n", false},
          stepCase{"time.scheme = RK3;\ntime.dt = 0.01;\ntime.cfl = 0;\n", false},
          stepCase{"time.scheme = SDIRK2;\ntime.dt = 0.01;\ntime.cfl = 0.8;\n"
                   "time.tolerance = 1e-3;\n",
                   false}}) {
        madeScheme made(c.input);
        EXPECT_EQ(made.console.find(warning) != std::string::npos, c.warns) << c.input;
        // Comparing positions covers both outcomes: an expected warning must be the first one
        // printed, and where none is expected both searches give npos, so no other warning may
        // appear either.
        EXPECT_EQ(made.console.find("WARNING"), made.console.find(warning)) << made.console;
    }
}

// Output instants summed from 0.1 s drift by rounding (0.1 added 50 times is
// 4.999999999999998): no step of a rounding error's length may follow, neither
// before an output instant nor before the end, and the end is written once.
TEST(timeStepScheme, roundingOfOutputInstantsGivesNoTinyStep) {
    systemTest::run sim(restingDeck({{"END", "5"}, {"DT", "0.0025"}, {"PRINT", "0.1"}}));
    const double dt = sim.m_scheme->m_dt;
    // The rest of the interval is longer than dt by about 2.5e-15 s. A plain step of dt would
    // leave that sliver as a step of its own, so the step must stretch over the whole rest.
    const double almost = 0.1 - dt * (1 + 1e-12);
    EXPECT_EQ(sim.m_scheme->setTimeStep(almost, sim.m_system), 0.1 - almost);
    // The next output instant now lies about 2e-15 s before the end. The step must go straight to
    // 5.0, and the expected value repeats the subtraction because its rounded result need not
    // equal dt.
    sim.m_scheme->m_lastPrintTime = 4.899999999999999; // next instant 4.999999999999998
    EXPECT_EQ(sim.m_scheme->setTimeStep(5.0 - dt, sim.m_system), 5.0 - (5.0 - dt));
    // Put the print time back to the start, or solve would count its output instants from 4.9.
    sim.m_scheme->m_lastPrintTime = 0.0;
    EXPECT_DOUBLE_EQ(sim.solve(), 5.0);
    tarvoTest::coutCapture capture;
    sim.m_system.printCloseAndClean(sim.dir().file("out"));
    EXPECT_EQ(capture.str().find("not causal"), std::string::npos);
    std::istringstream lines(tarvoTest::readFile(sim.results("time.dat")));
    std::vector<double> times;
    for (double t; lines >> t;)
        times.push_back(t);
    // The start and 50 instants. An end written separately from the drifted last instant would
    // make 52.
    ASSERT_EQ(times.size(), 51u);
    EXPECT_EQ(times.back(), 5.0);
    EXPECT_NEAR(times[49], 4.9, 1e-12);
}

TEST(timeStepScheme, noStepWhenEndEqualsStart) {
    systemTest::run sim(restingDeck({{"END", "0"}}));
    EXPECT_EQ(sim.solve(), 0.0);
    // Start and end are the same instant here and give a single record.
    EXPECT_EQ(tarvoTest::readFile(sim.results("time.dat")), "0\n");
}

TEST(timeStepScheme, coupledIntervalPrintsAtItsEndWithoutProgressBar) {
    systemTest::run sim(restingDeck({{"END", "10"}, {"CFL", "0.5"}, {"PRINT", "0.1"}}));
    tarvoTest::coutCapture capture;
    EXPECT_EQ(sim.m_scheme->solve(sim.m_system, 0.0, 0.25), 0.25);
    EXPECT_EQ(sim.m_scheme->solve(sim.m_system, 0.25, 0.3), 0.3);
    EXPECT_EQ(capture.str().find('#'), std::string::npos);
    std::istringstream lines(tarvoTest::readFile(sim.results("time.dat")));
    std::vector<double> times;
    for (double t; lines >> t;)
        times.push_back(t);
    // The second call must not write its start again: 0.25 is already there as the end of the
    // first.
    ASSERT_EQ(times.size(), 5u); // start, 0.1, 0.2, end of the first call, end of the second
    EXPECT_DOUBLE_EQ(times[3], 0.25);
    EXPECT_DOUBLE_EQ(times[4], 0.3);
}

// ---- order of accuracy ----

// A taut line (pre-strained 1 %, no gravity) released from a half-sine deflection
// of 0.5 m: a smooth free vibration over 0.1 s. The stable step is about 0.01 s.
std::vector<double> vibrate(const std::string& scheme, double dt) {
    std::ostringstream step;
    // 17 significant digits let the reader recover the same double from the text.
    step.precision(17);
    step << dt;
    // The print interval equals the run time and the steps used divide it, for example 20 steps of
    // 5e-3 s, so no shortened step disturbs the error ratios.
    systemTest::run sim(deck({{"SCHEME", scheme},
                              {"GRAVITY", "0"},
                              {"END", "0.1"},
                              {"PRINT", "0.1"},
                              {"DT", step.str()},
                              {"START", "0 0 -10"},
                              {"FINISH", "10.1 0 -10"},
                              {"LENGTH", "10"},
                              {"NEL", "2"},
                              {"EA", "1e4"},
                              {"IC", "sine"}},
                             "cable1.IC.amplitude = 0.5;\ncable1.IC.eps0 = 0.01;\n"));
    sim.solve();
    return sim.unknowns();
}

// Largest difference between matching entries. The length of a sets the loop, so b must be at
// least as long; runs of the same deck satisfy this.
double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

struct orderCase {
    const char* scheme;
    double order;
    double coarseStep; // s
};

class timeStepSchemeOrder : public ::testing::TestWithParam<orderCase> {};

TEST_P(timeStepSchemeOrder, errorFallsAtTheSchemeOrder) {
    const orderCase& c = GetParam();
    // The finest step tested with RK45 is 5e-3 / 4, 32 times this one. At fourth order the
    // reference error is then about a million times smaller and does not show in the differences.
    const std::vector<double> reference = vibrate("RK45", 5e-3 / 128);
    const double e1 = distance(vibrate(c.scheme, c.coarseStep), reference);
    const double e2 = distance(vibrate(c.scheme, c.coarseStep / 2), reference);
    const double e3 = distance(vibrate(c.scheme, c.coarseStep / 4), reference);
    // An error proportional to dt^p falls by 2^p when the step is halved, so log2 of the ratio is
    // the order: a ratio of 8 gives 3. The margin of 0.35 accepts ratios from about 6.3 to 10.2
    // for order 3.
    const double p1 = std::log2(e1 / e2), p2 = std::log2(e2 / e3);
    EXPECT_NEAR(p1, c.order, 0.35) << "errors " << e1 << " " << e2 << " " << e3;
    EXPECT_NEAR(p2, c.order, 0.35) << "errors " << e1 << " " << e2 << " " << e3;
}

// The scheme name becomes the test name suffix, so each scheme may appear once and its name must
// be letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    timeStepScheme, timeStepSchemeOrder,
    ::testing::Values(orderCase{"eulerFwd", 1.0, 2.5e-4}, orderCase{"RK3", 3.0, 5e-3},
                      orderCase{"RK45", 4.0, 5e-3}, orderCase{"AB3", 3.0, 2.5e-3}),
    [](const ::testing::TestParamInfo<orderCase>& info) { return info.param.scheme; });

} // namespace
