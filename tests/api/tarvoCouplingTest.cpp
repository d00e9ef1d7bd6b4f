// The coupled path of the driver through the C interface: the interval each
// call advances, repeated steps, the coupling history, the order of the
// exchanged arrays, the signs of the returned loads, several instances in one
// process, probe points and external flow, and the agreement with a
// stand-alone run of the same motion.
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "bc/boundaryCondition.h"
#include "couplingFixture.h"
#include "io/reader.h"
#include "system/mooringSystem.h"
#include "time/timeStepScheme.h"
#include "time/timeStepSchemeFactory.h"

namespace {

using couplingTest::deck;
using couplingTest::fairlead;
using couplingTest::instance;
using couplingTest::lines;
using couplingTest::numbers;
using tarvoTest::near;

const std::vector<double> rest = {40.0, 0.0, -10.0};

// ---- repeated steps ---------------------------------------------------------

class repeatedStep : public ::testing::TestWithParam<const char*> {};

// An iterating host first sends a wrong fairlead position, then corrects it:
// every later force must be the one of a host that sent the right one at once.
TEST_P(repeatedStep, returnsTheForcesOfARunThatNeverMadeTheRejectedIterate) {
    const std::string text = deck({{"SCHEME", GetParam()}});
    instance plain(text, rest), iterating(text, rest);
    for (int k = 1; k <= 8; ++k) {
        const double t = 0.01 * k;
        std::vector<double> X = fairlead(t);
        const std::vector<double> expected = plain.step(X, t);
        std::vector<double> wrong = X;
        wrong[0] += 1.0;
        wrong[2] -= 0.5;
        const std::vector<double> rejected = iterating.step(wrong, t);
        EXPECT_NE(rejected, expected);
        if (k % 2 == 0) iterating.repeat(wrong); // two rejected iterates in a row
        EXPECT_EQ(iterating.repeat(X), expected) << "step " << k;
    }
    EXPECT_EQ(iterating.positions(), plain.positions());
}

INSTANTIATE_TEST_SUITE_P(schemes, repeatedStep,
                         ::testing::Values("eulerFwd", "RK3", "RK45", "AB3"));

// A previous time below the midpoint of the last two coupling times, or one
// that is not a number, repeats the step; before the first step the midpoint is
// the start time, so a first call from below it starts from the start state.
TEST(tarvoCoupling, previousTimeBelowTheMidpointOrNotANumberRepeatsTheStep) {
    const std::string text = deck();
    instance a(text, rest), b(text, rest), c(text, rest);
    const std::vector<double> X = fairlead(0.01);
    const std::vector<double> once = a.solve(X, 0.0, 0.01, 3);
    EXPECT_EQ(c.solve(X, -1.0, 0.01, 3), once);
    std::vector<double> wrong = X;
    wrong[0] += 3.0;
    EXPECT_NE(b.solve(wrong, 0.0, 0.01, 3), once);
    EXPECT_EQ(b.solve(X, NAN, 0.01, 3), once);
    EXPECT_EQ(b.solve(X, 0.004, 0.01, 3), once);
    // At the midpoint the call is a new step, from the state reached at 0.01.
    EXPECT_EQ(b.solve(fairlead(0.02), 0.005, 0.02, 3), a.solve(fairlead(0.02), 0.01, 0.02, 3));
}

// ---- the interval of a call -------------------------------------------------

struct staggerCase {
    const char* name;
    const char* fraction;
    std::vector<std::string> times; // lines of time.dat after set-up and two calls
};

class staggeredInterval : public ::testing::TestWithParam<staggerCase> {};

// With the output synchronised, every call prints the system once at the end of
// the interval it advanced over, the set-up at the lagged start time.
TEST_P(staggeredInterval, advancesOverTheLaggedInterval) {
    const staggerCase& c = GetParam();
    instance run(deck({{"STAGGER", c.fraction}, {"FORMAT", "ascii"}}), rest);
    run.step(fairlead(0.1), 0.1);
    run.step(fairlead(0.2), 0.2);
    EXPECT_EQ(lines(run.results("time.dat")), c.times);
    const std::vector<std::string> history = lines(run.results("APIvalues.dat"));
    ASSERT_EQ(history.size(), 3u);
    // t2, t1, t0 of each history line: the caller's times, not the lagged ones; then
    // the inputs at t0, t1 and t2.
    const std::vector<double> expected = {
        0.2, 0.1,  0.0, 40.0, 0.0, -10.0, fairlead(0.1)[0], 0.0, -10.0, fairlead(0.2)[0],
        0.0, -10.0};
    const std::vector<double> line = numbers(history[2]);
    ASSERT_EQ(line.size(), expected.size());
    for (size_t i = 0; i < line.size(); ++i)
        EXPECT_TRUE(near(line[i], expected[i], 1e-13)) << i;
}

INSTANTIATE_TEST_SUITE_P(fractions, staggeredInterval,
                         ::testing::Values(staggerCase{"none", "0", {"0", "0.1", "0.2"}},
                                           staggerCase{"half", "0.5", {"0", "0.05", "0.15"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- coupling history --------------------------------------------------------

TEST(tarvoCoupling, historyKeepsOneLinePerTimeWithTheAcceptedValues) {
    instance run(deck(), rest);
    for (int k = 1; k <= 4; ++k) {
        const double t = 0.01 * k;
        std::vector<double> wrong = fairlead(t);
        wrong[1] = 7.0;
        run.step(wrong, t);
        run.repeat(wrong);
        run.repeat(fairlead(t));
    }
    EXPECT_EQ(lines(run.results("APIvalues.dat")).size(), 1u + 3u * 4u);
    run.close();
    const std::vector<std::string> history = lines(run.results("APIvalues.dat"));
    ASSERT_EQ(history.size(), 5u);
    for (int k = 0; k <= 4; ++k) {
        const std::vector<double> v = numbers(history[k]);
        ASSERT_EQ(v.size(), 12u);
        EXPECT_TRUE(near(v[0], 0.01 * k, 1e-15)) << history[k];
        const std::vector<double> accepted = k == 0 ? rest : fairlead(0.01 * k);
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(near(v[9 + j], accepted[j], 1e-13)) << history[k];
    }
    // The result files were cleaned the same way: one record per time.
    EXPECT_EQ(tarvoTest::readFile(run.results("time.dat")), "0\n0.01\n0.02\n0.03\n0.04\n");
}

TEST(tarvoCoupling, historyOfARunThatNeverRepeatedIsLeftAsWritten) {
    instance run(deck(), rest);
    for (int k = 1; k <= 3; ++k)
        run.step(fairlead(0.01 * k), 0.01 * k);
    const std::string written = tarvoTest::readFile(run.results("APIvalues.dat"));
    run.close();
    EXPECT_EQ(tarvoTest::readFile(run.results("APIvalues.dat")), written);
    EXPECT_EQ(lines(run.results("APIvalues.dat")).size(), 4u);
}

// A restart from the instance's own results continues the coupling history
// where it left off. The conditions rebuild their motion from the three stored
// coupling points (a straight line through the older two, a quadratic to the
// newest) where the run that never stopped carried its motion over from earlier
// intervals, so the forces agree to that interpolation difference (here within
// 0.1 %).
TEST(tarvoCoupling, restartRestoresTheCouplingHistory) {
    const std::string text = deck({{"REBOOT", "yes"}, {"STAGGER", "0.5"}});
    instance whole(text, rest);
    std::vector<std::vector<double>> expected;
    for (int k = 1; k <= 6; ++k)
        expected.push_back(whole.step(fairlead(0.01 * k), 0.01 * k));

    instance run(text, rest);
    for (int k = 1; k <= 4; ++k)
        run.step(fairlead(0.01 * k), 0.01 * k);
    run.step(fairlead(0.05), 0.05); // computed again after the restart
    run.reopen(0.04, fairlead(0.04));
    EXPECT_EQ(run.console().find("No previous results available"), std::string::npos)
        << run.console();
    EXPECT_EQ(run.console().find("Read from time history of API failed"), std::string::npos);
    // The restart state belongs to the lagged time of the restored line, 0.035.
    for (int k = 5; k <= 6; ++k) {
        const std::vector<double> F = run.step(fairlead(0.01 * k), 0.01 * k);
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(near(F[j], expected[k - 1][j], 1e-6, 2e-3)) << "step " << k;
    }
    run.close();
    const std::vector<std::string> history = lines(run.results("APIvalues.dat"));
    ASSERT_EQ(history.size(), 7u);
    for (int k = 0; k <= 6; ++k)
        EXPECT_TRUE(near(numbers(history[k])[0], 0.01 * k, 1e-15)) << history[k];
    // The returned values follow the history line for line, across the restart.
    const std::vector<std::string> output = lines(run.results("APIoutput.dat"));
    ASSERT_EQ(output.size(), 7u);
    for (int k = 0; k <= 6; ++k)
        EXPECT_TRUE(near(numbers(output[k])[0], 0.01 * k, 1e-15)) << output[k];
    EXPECT_TRUE(near(numbers(output[4])[2], expected[3][0], 1e-14, 1e-9)) << output[4];
}

TEST(tarvoCoupling, unreadableHistoryOnRestartWarnsAndStartsAfresh) {
    const std::string text = deck({{"REBOOT", "yes"}});
    instance run(text, rest);
    run.step(fairlead(0.01), 0.01);
    run.close();
    std::ofstream(run.results("APIvalues.dat"), std::ios::trunc) << "0.01\t0\t0\t1\n";
    run.reopen(0.01, rest);
    EXPECT_NE(run.console().find("Warning: Read from time history of API failed. \n Initial, "
                                 "static conditions at time 0.01 are used.\n"),
              std::string::npos)
        << run.console();
}

// ---- layout of the exchanged arrays -----------------------------------------

// Two fairleads: bc2 on the line of vertex 1 to 2, bc3 on a lighter, shorter line
// of vertex 3 to 4.
std::string twoFairleads(const std::string& names, const std::string& bc3 = "externalPoint") {
    return deck({{"NAMES", names}, {"VERTICES", "3 0 20 -50  4 30 20 -10"}},
                "bc3.mode = " + bc3 +
                    ";\nbc3.vertex = 4;\nbc4.mode = fixed;\nbc4.vertex = 3;\n"
                    "cableType2.gamma0 = 2;\ncableType2.diameter = 0.02;\n"
                    "cableType2.materialModel.type = biLinear;\n"
                    "cableType2.materialModel.EA = 1e5;\ncable2.typeNumber = 2;\n"
                    "cable2.startVertex = 3;\ncable2.endVertex = 4;\ncable2.length = 52;\n"
                    "cable2.mesh.N = 2;\ncable2.IC.type = catenary;\n");
}

TEST(tarvoCoupling, arraysFollowTheSystemOrderWhateverTheOrderOfTheNames) {
    const std::vector<double> x0 = {40, 0, -10, 30, 20, -10};
    instance reversed(twoFairleads("bc3, bc2"), x0), inOrder(twoFairleads("bc2, bc3"), x0);
    // Only bc2 coupled, bc3 holding its vertex: bc2's slice is the first one.
    instance single(twoFairleads("bc2", "fixed"), {40, 0, -10});
    for (int k = 1; k <= 3; ++k) {
        const double t = 0.01 * k;
        // bc2 surges, bc3 heaves.
        const std::vector<double> X = {40.0 + 0.01 * k, 0, -10, 30, 20, -10.0 - 0.01 * k};
        const std::vector<double> F = reversed.step(X, t, 6);
        EXPECT_EQ(F, inOrder.step(X, t, 6));
        const std::vector<double> F2 = single.step({X[0], X[1], X[2]}, t);
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(near(F[j], F2[j], 1e-9, 1e-12)) << j;
        EXPECT_GT(F[2], 3.0 * F[5]); // bc2 holds the heavier line
    }
}

TEST(tarvoCoupling, initialValueCountThatDiffersFromTheCoupledConditionsStops) {
    tarvoTest::tempDir dir;
    std::string text = deck();
    text.replace(text.find("{OUT}"), 5, dir.file("out"));
    const std::string file = dir.write("case.m", text);
    const double x0[2] = {40.0, -10.0};
    TARVO_EXPECT_FATAL(
        tarvoInit(file.c_str(), 2, x0, 0.0),
        tarvoTest::literal("Fatal error: Tarvo input file expected 3 degrees of freedom in api "
                           "input,\n\tbut 2 were collected from the external software. \n \n"
                           "----- initial values sent to Tarvo -----\n\t40\t-10\n" +
                           std::string(40, '-') + "\n\nexiting!\n"));
}

// Null arrays where values are exchanged stop with a message instead of a crash.
TEST(tarvoCoupling, nullArraysWhereValuesAreExchangedAreFatal) {
    instance run(deck(), rest);
    const int id = run.index();
    const int n = tarvoGetNumberOfPointsIndex(id);
    std::vector<double> X = rest, F(3), p(3 * n), rho(n, 1000.0);
    TARVO_EXPECT_FATAL(tarvoSolveIndex(nullptr, F.data(), 0.0, 0.01, id),
                       "FATAL ERROR in tarvoSolve: The array of input values X is a null pointer, "
                       "but 3 values are exchanged through it.");
    TARVO_EXPECT_FATAL(tarvoSolveIndex(X.data(), nullptr, 0.0, 0.01, id),
                       "FATAL ERROR in tarvoSolve: The array of output values F is a null");
    TARVO_EXPECT_FATAL(tarvoGetPositionsIndex(n, nullptr, id),
                       "FATAL ERROR in tarvoGetPositions: The array of positions is a null");
    TARVO_EXPECT_FATAL(tarvoSetFlowIndex(n, p.data(), p.data(), nullptr, 0.0, id),
                       "FATAL ERROR in tarvoSetFlow: The array of densities is a null");
}

TEST(tarvoCoupling, withoutNamesNothingIsExchangedButTheHistoryRecordsTheTimes) {
    instance run(deck({{"NAMES", ""}}), {});
    double F[1] = {123.0};
    tarvoSolveIndex(nullptr, F, 0.0, 0.01, run.index());
    tarvoSolveIndex(nullptr, F, 0.01, 0.02, run.index());
    EXPECT_EQ(F[0], 123.0);
    const std::vector<std::string> history = lines(run.results("APIvalues.dat"));
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(numbers(history[2]), (std::vector<double>{0.02, 0.01, 0.0}));
}

// ---- signs and the external rigid body ---------------------------------------

// A body whose reference point is vertex 2 and whose slave vertex 4 sits 10 m
// along its body x axis, turned by 90 degrees of yaw: the slave is at (40, 10, -10).
std::string bodyDeck(const std::string& bc2, const std::string& names, const std::string& more) {
    return deck({{"BC2", bc2}, {"NAMES", names}, {"VERTICES", "3 0 10 -50  4 40 10 -10"}},
                more + "bc3.mode = fixed;\nbc3.vertex = 3;\ncable2.typeNumber = 1;\n"
                       "cable2.startVertex = 3;\ncable2.endVertex = 4;\ncable2.length = 62;\n"
                       "cable2.mesh.N = 2;\ncable2.IC.type = catenary;\n");
}

// The same two lines once held by two external points at the body's vertex
// positions, once by the external rigid body: the body receives the opposite of
// the points' forces, summed, with the moment of the slave's about the
// reference point, in world axes and interleaved (Fx, Mx, Fy, My, Fz, Mz).
TEST(tarvoCoupling, externalRigidBodyReturnsTheLoadOfItsLinesAndPointsTheForceOnTheLine) {
    const std::vector<double> pose = {40, 0, -10, 0, 0, M_PI / 2};
    const std::vector<double> points = {40, 0, -10, 40, 10, -10};
    instance body(
        bodyDeck("externalRigidBody", "bc2", "bc2.slaves = [4];\nbc2.slavePositions = [10 0 0];\n"),
        pose);
    instance pair(bodyDeck("externalPoint", "bc2, bc4",
                           "bc4.mode = externalPoint;\n"
                           "bc4.vertex = 4;\n"),
                  points);
    for (int k = 1; k <= 5; ++k) {
        const double t = 0.01 * k;
        const std::vector<double> L = body.step(pose, t, 6);
        const std::vector<double> F = pair.step(points, t, 6);
        // A line hanging from its fairlead: the point's force points up, out of the
        // line; the body is pulled down.
        EXPECT_GT(F[2], 1000.0);
        EXPECT_GT(F[5], 1000.0);
        EXPECT_LT(L[4], -2000.0);
        const double scale = 1e-8 * (std::fabs(F[2]) + std::fabs(F[5]));
        const double sum[3] = {F[0] + F[3], F[1] + F[4], F[2] + F[5]};
        // Lever arm of the slave in world axes: R s = (0, 10, 0).
        const double* Fs = &F[3];
        const double moment[3] = {10.0 * Fs[2], 0.0, -10.0 * Fs[0]};
        for (int j = 0; j < 3; ++j) {
            EXPECT_TRUE(near(L[2 * j], -sum[j], scale)) << "force " << j << " step " << k;
            EXPECT_TRUE(near(L[2 * j + 1], -moment[j], 10.0 * scale))
                << "moment " << j << " step " << k;
        }
    }
}

TEST(tarvoCoupling, externalRigidBodyInARunBelowThreeDimensionsIsFatal) {
    tarvoTest::tempDir dir;
    std::string text = deck({{"DIM", "2"}, {"BC2", "externalRigidBody"}});
    text.replace(text.find("{OUT}"), 5, dir.file("out"));
    const std::string file = dir.write("case.m", text);
    const double x0[6] = {40, 0, -10, 0, 0, 0};
    TARVO_EXPECT_FATAL(tarvoInit(file.c_str(), 6, x0, 0.0),
                       "Boundary condition bc2 of mode externalRigidBody needs three dimensions");
}

// ---- several instances in one process ----------------------------------------

// A second line deck: a longer line of another mesh and scheme.
std::string otherDeck(const char* scheme) {
    return deck({{"SCHEME", scheme}, {"NEL", "3"}, {"DT", "0.001"}}, "cable1.length = 58;\n");
}

std::vector<std::vector<double>> runSteps(instance& run, int from, int to) {
    std::vector<std::vector<double>> F;
    for (int k = from; k <= to; ++k)
        F.push_back(run.step(fairlead(0.01 * k), 0.01 * k));
    return F;
}

// Instances of different inputs and schemes (different stage counts), advanced
// alternately with repeated steps, give what each gives on its own; instance
// numbers count on and are never reused.
TEST(tarvoCoupling, instancesAdvancedInTurnDoNotDisturbEachOther) {
    std::vector<std::vector<double>> aloneA, aloneB;
    int first = -1;
    {
        instance a(otherDeck("eulerFwd"), rest);
        first = a.index();
        aloneA = runSteps(a, 1, 6);
    }
    {
        instance b(deck({{"SCHEME", "RK45"}}), rest);
        EXPECT_EQ(b.index(), first + 1);
        aloneB = runSteps(b, 1, 6);
    }
    instance a(otherDeck("eulerFwd"), rest), b(deck({{"SCHEME", "RK45"}}), rest),
        c(otherDeck("AB3"), rest);
    EXPECT_EQ(a.index(), first + 2);
    EXPECT_EQ(c.index(), first + 4);
    for (int k = 1; k <= 6; ++k) {
        const double t = 0.01 * k;
        std::vector<double> wrong = fairlead(t);
        wrong[2] += 1.0;
        b.step(wrong, t);
        c.step(fairlead(t), t);
        EXPECT_EQ(a.step(fairlead(t), t), aloneA[k - 1]) << "step " << k;
        c.repeat(wrong);
        EXPECT_EQ(b.repeat(fairlead(t)), aloneB[k - 1]) << "step " << k;
    }
    a.close();
    EXPECT_FALSE(globalTarvoTestIndex(first + 2));
    EXPECT_TRUE(globalTarvoTestIndex(first + 3));
    instance d(deck(), rest);
    EXPECT_EQ(d.index(), first + 5);
    EXPECT_EQ(d.console().find("redefine"), std::string::npos);
}

// A deck of other physical settings: gravity switch and water density.
std::string settingsDeck(const char* gravity, const char* waterDensity, const char* dim = "3") {
    std::string text = deck({{"GRAVITY", gravity}, {"DIM", dim}});
    const std::string key = "waterDensity = 1000.0;";
    text.replace(text.find(key), key.size(), std::string("waterDensity = ") + waterDensity + ";");
    return text;
}

// The forces of steps 1 to 5 of the deck run as the only instance of a process
// of its own (a child of this one).
std::vector<std::vector<double>> standAlone(const std::string& text) {
    int fd[2];
    if (pipe(fd) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fd[0]);
        int status = 0;
        {
            instance run(text, rest);
            for (const std::vector<double>& F : runSteps(run, 1, 5))
                if (write(fd[1], F.data(), F.size() * sizeof(double)) < 0) status = 2;
        } // closes the instance and removes its directory
        _exit(status);
    }
    close(fd[1]);
    std::vector<std::vector<double>> forces(5, std::vector<double>(3, 0.0));
    for (std::vector<double>& F : forces)
        if (read(fd[0], F.data(), F.size() * sizeof(double)) !=
            static_cast<ssize_t>(F.size() * sizeof(double)))
            ADD_FAILURE() << "the stand-alone run ended early";
    close(fd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return forces;
}

// Instances of other gravity, water density and dimension live side by side:
// advanced in turn, each gives what it gives as the only instance of its
// process, and no set-up warns.
TEST(tarvoCoupling, instancesOfOtherSettingsGiveTheirOwnResults) {
    const std::vector<std::string> decks = {settingsDeck("1", "1000"), settingsDeck("0.5", "1025"),
                                            settingsDeck("1", "1025", "2")};
    std::vector<std::vector<std::vector<double>>> alone;
    for (const std::string& text : decks)
        alone.push_back(standAlone(text));
    // The settings matter: gravity and water density change the force.
    EXPECT_NE(alone[0].back(), alone[1].back());
    EXPECT_NE(alone[0].back(), alone[2].back());

    instance a(decks[0], rest), b(decks[1], rest), c(decks[2], rest);
    for (instance* run : {&a, &b, &c})
        EXPECT_EQ(run->console().find("redefine"), std::string::npos);
    for (int k = 1; k <= 5; ++k) {
        const double t = 0.01 * k;
        EXPECT_EQ(c.step(fairlead(t), t), alone[2][k - 1]) << "2D, step " << k;
        EXPECT_EQ(b.step(fairlead(t), t), alone[1][k - 1]) << "light gravity, step " << k;
        EXPECT_EQ(a.step(fairlead(t), t), alone[0][k - 1]) << "standard, step " << k;
    }
}

// One thread per instance: four instances of different schemes, settings and
// dimensions stepped on four threads at once give bitwise what they give when
// run one after the other. (Instances are created and closed on this thread:
// the registry of the C interface is not the subject here.)
TEST(tarvoCoupling, instancesSteppedOnTheirOwnThreadsGiveTheirSequentialResults) {
    const std::vector<std::string> decks = {settingsDeck("1", "1000"),
                                            settingsDeck("0.5", "1025", "2"), otherDeck("AB3"),
                                            deck({{"SCHEME", "RK45"}, {"NEL", "3"}})};
    constexpr int steps = 20;
    auto advance = [](instance& run, std::vector<std::vector<double>>& out) {
        for (int k = 1; k <= steps; ++k) {
            const double t = 0.01 * k;
            std::vector<double> wrong = fairlead(t);
            wrong[0] -= 0.5;
            run.step(wrong, t);
            out.push_back(run.repeat(fairlead(t)));
        }
    };
    std::vector<std::vector<std::vector<double>>> sequential(decks.size());
    for (std::size_t i = 0; i < decks.size(); ++i) {
        instance run(decks[i], rest);
        advance(run, sequential[i]);
    }

    std::vector<std::unique_ptr<instance>> runs;
    for (const std::string& text : decks)
        runs.push_back(std::make_unique<instance>(text, rest));
    std::vector<std::vector<std::vector<double>>> threaded(decks.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < decks.size(); ++i)
        threads.emplace_back([&, i] { advance(*runs[i], threaded[i]); });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < decks.size(); ++i)
        EXPECT_EQ(threaded[i], sequential[i]) << "instance " << i;
}

// ---- lines of one instance on a pool of threads -------------------------------

// The fairlead line and a buoy on a second line, evaluated on a pool (input key
// threads; of the three asked for, two are started, one per line), through new
// and repeated coupled steps: the returned forces are bitwise those of one thread.
std::string buoyDeck();

TEST(tarvoCoupling, linesOnThreadsReturnTheForcesOfOneThread) {
    std::vector<std::vector<double>> forces[2];
    for (int i = 0; i < 2; ++i) {
        instance run(buoyDeck() + (i ? "threads = 3;\n" : ""), rest);
        for (int k = 1; k <= 20; ++k) {
            const double t = 0.01 * k;
            std::vector<double> wrong = fairlead(t);
            wrong[0] -= 0.5;
            run.step(wrong, t);
            forces[i].push_back(run.repeat(fairlead(t)));
        }
    }
    EXPECT_NE(forces[0].front(), forces[0].back());
    EXPECT_EQ(forces[1], forces[0]);
}

// ---- probe points and external flow ------------------------------------------

// The fairlead line, and a buoy on a second line: points of cable 1, of cable 2,
// then the buoy's reference point.
std::string buoyDeck() {
    return deck({{"VERTICES", "3 0 30 -50  4 0 30 -20"}},
                "bc3.mode = fixed;\nbc3.vertex = 3;\nrb1.type = point;\nrb1.vertex = 4;\n"
                "rb1.mass = 200;\nrb1.volume = 1;\nrb1.initialState.r = [0 30 -20];\n"
                "cable2.typeNumber = 1;\ncable2.startVertex = 3;\ncable2.endVertex = 4;\n"
                "cable2.length = 30;\ncable2.mesh.N = 2;\ncable2.IC.type = preStrain;\n");
}

TEST(tarvoCoupling, positionsListCablePointsInSystemOrderThenBodyPoints) {
    instance run(buoyDeck(), rest);
    const std::vector<double> p = run.positions();
    const int n = static_cast<int>(p.size()) / 3;
    ASSERT_GT(n, 5);
    const int perCable = (n - 1) / 2; // both lines have the same mesh
    auto point = [&p](int i) {
        return std::vector<double>(p.begin() + 3 * i, p.begin() + 3 * i + 3);
    };
    // The cable ends' points sit at their vertices up to the projection of the
    // initial shape onto the modes.
    auto close = [](const std::vector<double>& a, const std::vector<double>& b) {
        for (int j = 0; j < 3; ++j)
            if (!near(a[j], b[j], 0.02)) return false;
        return true;
    };
    EXPECT_TRUE(close(point(0), {0, 0, -50}));
    EXPECT_TRUE(close(point(perCable - 1), {40, 0, -10}));
    EXPECT_TRUE(close(point(perCable), {0, 30, -50}));
    EXPECT_TRUE(close(point(2 * perCable - 1), {0, 30, -20}));
    EXPECT_TRUE(close(point(n - 1), {0, 30, -20}));
    // The points move with the lines.
    for (int k = 1; k <= 5; ++k)
        run.step({40.0 + 0.2 * k, 0, -10}, 0.01 * k);
    EXPECT_GT(run.positions()[3 * (perCable - 1)], 40.5);
}

// A current across the line, handed in at every probe point, drags the line
// sideways: the fairlead holds it back against the current.
TEST(tarvoCoupling, externalFlowAtTheProbePointsActsOnTheLine) {
    instance still(deck(), rest), flowing(deck(), rest);
    const int n = tarvoGetNumberOfPointsIndex(flowing.index());
    ASSERT_GT(n, 0);
    std::vector<double> u(3 * n, 0.0), a(3 * n, 0.0), rho(n, 1000.0);
    for (int i = 0; i < n; ++i)
        u[3 * i + 1] = 1.0;
    std::vector<double> Fs, Ff;
    for (int k = 1; k <= 100; ++k) {
        const double t = 0.01 * k;
        tarvoSetFlowIndex(n, u.data(), a.data(), rho.data(), t, flowing.index());
        Fs = still.step(rest, t);
        Ff = flowing.step(rest, t);
    }
    EXPECT_TRUE(near(Fs[1], 0.0, 1e-9));
    EXPECT_LT(Ff[1], -20.0) << "sideways force " << Ff[1] << " N";
}

// ---- agreement with a stand-alone run -----------------------------------------

// The fairlead motion given as a "sine" condition in a stand-alone run, stepped
// over the same intervals: the coupled run sees the motion only at the coupling
// times and interpolates it quadratically in between, so the forces agree to the
// interpolation error: here within 1e-6 of the force (1e-5 allowed).
TEST(tarvoCoupling, forcesAgreeWithAStandAloneRunOfTheSameMotion) {
    const double dt = 0.01;
    instance coupled(deck(), rest);

    tarvoTest::tempDir dir;
    std::string text = deck({{"BC2", "sine"}, {"NAMES", ""}},
                            "bc2.amplitude = [2 0 0];\nbc2.frequency = 0.2;\nbc2.phase = 90;\n"
                            "bc2.centerValue = [38 0 -10];\n");
    text.replace(text.find("{OUT}"), 5, dir.file("out"));
    const std::string input = dir.write("sine.m", text);
    const std::string out = dir.file("alone");
    const char* argv[] = {"tarvo", "-f", input.c_str(), "-o", out.c_str()};
    mooringSystem system(0);
    std::unique_ptr<reader> in;
    std::unique_ptr<timeStepScheme> scheme;
    {
        tarvoTest::coutCapture quiet;
        in = std::make_unique<reader>(5, argv);
        scheme = timeStepSchemeFactory::create(*in);
        system.initialise(*in);
        system.setStartState(*in, 0.0);
    }
    double worst = 0.0;
    for (int k = 1; k <= 300; ++k) {
        const double t = dt * k;
        const std::vector<double> F = coupled.step(fairlead(t), t);
        scheme->solve(system, t - dt, t);
        double alone[3];
        system.m_conditions[1]->getOutputValues(alone);
        const double size = std::hypot(alone[0], alone[2]);
        for (int j = 0; j < 3; ++j)
            worst = std::max(worst, std::fabs(F[j] - alone[j]) / size);
    }
    EXPECT_LT(worst, 1e-5);
    EXPECT_GT(worst, 0.0); // the interpolation is not the sine itself
}

// ---- coupled output ------------------------------------------------------------

class coupledOutput : public ::testing::TestWithParam<const char*> {};

// Without synchronised output the records follow print.dt over the whole run,
// however short the coupling steps, also when every step is repeated (the
// rejected records are cleaned at close); the returned values are kept in
// APIoutput.dat, one line per call after the start line.
TEST_P(coupledOutput, recordsFollowPrintDtAndReturnedValuesAreKept) {
    const double b = std::atof(GetParam());
    std::vector<std::vector<double>> returned;
    std::string times, output;
    {
        instance run(deck({{"PRINT", "0.05"}, {"STAGGER", GetParam()}, {"FORMAT", "ascii"}},
                          "API.syncOutput = 0;\n"),
                     rest);
        for (int k = 1; k <= 20; ++k) {
            const double t = 0.01 * k;
            std::vector<double> wrong = fairlead(t);
            wrong[0] += 0.5;
            run.step(wrong, t);
            returned.push_back(run.repeat(fairlead(t)));
        }
        run.close();
        times = tarvoTest::readFile(run.results("time.dat"));
        output = tarvoTest::readFile(run.results("APIoutput.dat"));
    }
    std::vector<double> recorded = numbers(times);
    std::vector<double> expected = {0.0, 0.05, 0.1, 0.15};
    if (b == 0.0) expected.push_back(0.2); // the last call ends on an output instant
    ASSERT_EQ(recorded.size(), expected.size()) << times;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(near(recorded[i], expected[i], 1e-12)) << times;

    std::istringstream text(output);
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(text, line);)
        rows.push_back(numbers(line));
    ASSERT_EQ(rows.size(), 21u);
    for (int k = 1; k <= 20; ++k) {
        const double t = 0.01 * k;
        ASSERT_EQ(rows[k].size(), 5u);
        EXPECT_TRUE(near(rows[k][0], t, 1e-12));
        EXPECT_TRUE(near(rows[k][1], t - b * 0.01, 1e-12)); // the end of the lagged interval
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(near(rows[k][2 + j], returned[k - 1][j], 1e-14, 1e-9)) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(stagger, coupledOutput, ::testing::Values("0", "0.5"));

// ---- smooth forces from a host whose motion does not start at rest -----------

namespace smooth {

// A surge x = 40 + 2 sin(2 pi 0.25 t) of the fairlead, 3.1 m/s at t = 0, on a
// line damped enough (xi 2e4 N s) that the start transient has died out after
// the first period (4 s).
const double omega = 2.0 * M_PI * 0.25;
const double firstPeriod = 4.0;
const double endTime = 8.0;

std::string smoothDeck(const std::map<std::string, std::string>& fields,
                       const std::string& extra = "") {
    std::string text = deck(fields, extra);
    const std::string xi = "materialModel.xi = 1e3;";
    text.replace(text.find(xi), xi.size(), "materialModel.xi = 2e4;");
    return text;
}

std::vector<double> surge(double t, bool body) {
    std::vector<double> x = {40.0 + 2.0 * std::sin(omega * t), 0.0, -10.0};
    if (body) x.insert(x.end(), {0.0, 0.0, 0.0});
    return x;
}

std::vector<double> surgeRate(double t, bool body) {
    std::vector<double> v = {2.0 * omega * std::cos(omega * t), 0.0, 0.0};
    if (body) v.insert(v.end(), {0.0, 0.0, 0.0});
    return v;
}

// Fx and Fz of the lines at the fairlead in the point's sign (the body reports
// the load on the body, interleaved with the moments).
std::vector<double> pointForce(const std::vector<double>& F, bool body) {
    return body ? std::vector<double>{-F[0], -F[4]} : std::vector<double>{F[0], F[2]};
}

// The same motion as a stand-alone "sine" condition, stepped over the lagged
// intervals of a coupled run with step dt and stagger fraction b: the force at
// the end of every interval.
std::vector<std::vector<double>> standAlone(double dt, double b) {
    tarvoTest::tempDir dir;
    std::string text = smoothDeck({{"BC2", "sine"}, {"NAMES", ""}},
                                  "bc2.amplitude = [2 0 0];\nbc2.frequency = 0.25;\n"
                                  "bc2.centerValue = [40 0 -10];\n");
    text.replace(text.find("{OUT}"), 5, dir.file("out"));
    const std::string input = dir.write("sine.m", text);
    const std::string out = dir.file("alone");
    const char* argv[] = {"tarvo", "-f", input.c_str(), "-o", out.c_str()};
    mooringSystem system(0);
    std::unique_ptr<reader> in;
    std::unique_ptr<timeStepScheme> scheme;
    {
        tarvoTest::coutCapture quiet;
        in = std::make_unique<reader>(5, argv);
        scheme = timeStepSchemeFactory::create(*in);
        system.initialise(*in);
        system.setStartState(*in, 0.0);
    }
    std::vector<std::vector<double>> forces;
    double tA = 0.0;
    const int steps = static_cast<int>(std::lround(endTime / dt));
    for (int k = 1; k <= steps; ++k) {
        const double tB = (k - b) * dt;
        scheme->solve(system, tA, tB);
        double F[3];
        system.m_conditions[1]->getOutputValues(F);
        forces.push_back({F[0], F[2]});
        tA = tB;
    }
    return forces;
}

struct measure {
    double error = 0.0;       // largest difference to the stand-alone force, after the first period
    double alternation = 0.0; // largest difference of the second differences (step to step)
};

// Both measures relative to the range of the stand-alone force, Fx and Fz alike.
measure compare(const std::vector<std::vector<double>>& coupled,
                const std::vector<std::vector<double>>& alone, double dt) {
    measure m;
    for (int c = 0; c < 2; ++c) {
        const auto first = static_cast<std::size_t>(std::lround(firstPeriod / dt));
        double low = 1e300, high = -1e300;
        for (std::size_t k = first; k < alone.size(); ++k) {
            low = std::min(low, alone[k][c]);
            high = std::max(high, alone[k][c]);
        }
        const double range = high - low;
        for (std::size_t k = first; k < alone.size(); ++k) {
            m.error = std::max(m.error, std::fabs(coupled[k][c] - alone[k][c]) / range);
            if (k + 1 < alone.size()) {
                const double d2c = coupled[k + 1][c] - 2.0 * coupled[k][c] + coupled[k - 1][c];
                const double d2a = alone[k + 1][c] - 2.0 * alone[k][c] + alone[k - 1][c];
                m.alternation = std::max(m.alternation, std::fabs(d2c - d2a) / range);
            }
        }
    }
    return m;
}

struct smoothCase {
    const char* name;
    const char* kind; // value of bc2.mode
    const char* stagger;
    bool velocities; // the host sends its velocities too
};

class smoothHost : public ::testing::TestWithParam<smoothCase> {};

// At coupling steps of 0.1, 0.05 and 0.02 s the coupled forces follow the
// stand-alone ones within 1 % of their range, closer as the step shrinks, and
// without a step-to-step alternation.
TEST_P(smoothHost, forcesFollowTheStandAloneRunAndConverge) {
    const smoothCase c = GetParam();
    const bool body = std::string(c.kind) == "externalRigidBody";
    const double b = std::atof(c.stagger);
    const int nValues = body ? 6 : 3;
    std::vector<measure> measures;
    for (double dt : {0.1, 0.05, 0.02}) {
        SCOPED_TRACE("coupling step " + std::to_string(dt));
        instance run(smoothDeck({{"BC2", c.kind}, {"STAGGER", c.stagger}}), surge(0.0, body));
        std::vector<std::vector<double>> coupled;
        const int steps = static_cast<int>(std::lround(endTime / dt));
        for (int k = 1; k <= steps; ++k) {
            const double t = k * dt;
            std::vector<double> F(nValues, 0.0);
            if (c.velocities) {
                const std::vector<double> x = surge(t, body), v = surgeRate(t, body);
                ASSERT_EQ(tarvoSolveWithVelocitiesIndex(x.data(), v.data(), F.data(), (k - 1) * dt,
                                                        t, run.index()),
                          0);
            } else {
                F = run.step(surge(t, body), t, nValues);
            }
            coupled.push_back(pointForce(F, body));
        }
        measures.push_back(compare(coupled, standAlone(dt, b), dt));
        EXPECT_LT(measures.back().error, 0.01);
        EXPECT_LT(measures.back().alternation, 0.002);
    }
    EXPECT_LT(measures[1].error, measures[0].error);
    EXPECT_LT(measures[2].error, measures[1].error);
}

INSTANTIATE_TEST_SUITE_P(
    kinds, smoothHost,
    ::testing::Values(smoothCase{"pointNoLag", "externalPoint", "0", false},
                      smoothCase{"pointLag", "externalPoint", "0.5", false},
                      smoothCase{"bodyNoLag", "externalRigidBody", "0", false},
                      smoothCase{"bodyLag", "externalRigidBody", "0.5", false},
                      smoothCase{"pointVelocitiesNoLag", "externalPoint", "0", true},
                      smoothCase{"pointVelocitiesLag", "externalPoint", "0.5", true},
                      smoothCase{"bodyVelocitiesLag", "externalRigidBody", "0.5", true}),
    [](const ::testing::TestParamInfo<smoothCase>& info) { return std::string(info.param.name); });

// A repeated step with velocities restores the rate history too: after a
// rejected iterate (wrong position and velocity) the forces are those of a host
// that sent the right values at once; a call without velocities in between
// falls back to the positions and the Hermite returns with the later calls.
TEST(tarvoCoupling, repeatedStepsWithVelocitiesDependOnlyOnTheLatestValues) {
    const std::string text = smoothDeck({{"STAGGER", "0.5"}});
    instance plain(text, surge(0.0, false)), iterating(text, surge(0.0, false));
    auto solve = [](instance& run, const std::vector<double>& x, const std::vector<double>& v,
                    double tPrev, double t) {
        std::vector<double> F(3, 0.0);
        EXPECT_EQ(
            tarvoSolveWithVelocitiesIndex(x.data(), v.data(), F.data(), tPrev, t, run.index()), 0);
        return F;
    };
    for (int k = 1; k <= 8; ++k) {
        const double t = 0.05 * k, tPrev = 0.05 * (k - 1);
        const std::vector<double> x = surge(t, false), v = surgeRate(t, false);
        if (k == 5) { // a call without velocities
            const std::vector<double> expected = plain.solve(x, tPrev, t, 3);
            EXPECT_EQ(iterating.solve(x, tPrev, t, 3), expected);
            continue;
        }
        const std::vector<double> expected = solve(plain, x, v, tPrev, t);
        std::vector<double> wrongX = x, wrongV = v;
        wrongX[0] += 0.3;
        wrongV[0] -= 2.0;
        EXPECT_NE(solve(iterating, wrongX, wrongV, tPrev, t), expected);
        EXPECT_EQ(solve(iterating, x, v, tPrev, t), expected) << "step " << k;
    }
    EXPECT_EQ(iterating.positions(), plain.positions());
}

} // namespace smooth

} // namespace

// A coupled run takes its interval from the host: a start time after the input's
// end time (here the default 1 s) is no error.
TEST(tarvoCoupling, startAfterTheInputEndTimeIsNoError) {
    instance run(deck({}, "time.start = 5;\n"), rest, 5.0);
    ASSERT_TRUE(globalTarvoTestIndex(run.index())) << run.console();
    const std::vector<double> F = run.step(rest, 5.01);
    EXPECT_TRUE(std::isfinite(F[0]) && std::isfinite(F[2]) && F[2] != 0.0);
}
