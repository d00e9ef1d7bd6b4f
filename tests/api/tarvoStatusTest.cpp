// The calls that return a status: an input error, a count that does not
// match, a blow-up and a misused coupling time each return TARVO_ERROR with
// the message in hand; the instance concerned is closed with its files
// finalised, while the process and the other instances go on. The original
// calls still end the process for the same errors.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "api/tarvoWrapper.h"
#include "couplingFixture.h"

namespace {

using couplingTest::deck;
using couplingTest::fairlead;
using couplingTest::instance;

const std::vector<double> rest = {40.0, 0.0, -10.0};

std::string lastError() {
    std::string message(static_cast<std::size_t>(tarvoGetLastError(nullptr, 0)), '\0');
    std::vector<char> buffer(message.size() + 1);
    tarvoGetLastError(buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

// The fairlead deck written into dir with its results in dir/out.
std::string writeDeck(const tarvoTest::tempDir& dir, const std::string& text) {
    std::string withOut = text;
    withOut.replace(withOut.find("{OUT}"), 5, dir.file("out"));
    return dir.write("case.m", withOut);
}

struct initCase {
    const char* name;
    std::string text;       // the deck; empty: the temporary directory itself is the input
    std::vector<double> x0; // as many values as the call says
    double t0;
    const char* message;
};

class initError : public ::testing::TestWithParam<initCase> {};

TEST_P(initError, returnsTheMessageCreatesNothingAndLeavesOtherInstancesRunning) {
    const initCase& c = GetParam();
    instance other(deck(), rest);
    other.step(fairlead(0.01), 0.01);

    tarvoTest::tempDir dir;
    const std::string input = c.text.empty() ? dir.path() : writeDeck(dir, c.text);
    const std::size_t before = globalTarvosOpen.size();
    int index = 7;
    int status = 0;
    {
        tarvoTest::coutCapture quiet;
        status = tarvoInitStatus(input.c_str(), static_cast<int>(c.x0.size()),
                                 c.x0.empty() ? nullptr : c.x0.data(), c.t0, &index);
    }
    EXPECT_EQ(status, TARVO_ERROR);
    EXPECT_EQ(index, -1);
    EXPECT_NE(lastError().find(c.message), std::string::npos) << lastError();
    EXPECT_EQ(globalTarvosOpen.size(), before);
    EXPECT_EQ(globalTarvoPtr.size(), before);
    EXPECT_EQ(globalInVals.size(), before);
    EXPECT_EQ(globalForces.size(), before);

    ASSERT_TRUE(globalTarvoTestIndex(other.index()));
    const std::vector<double> F = other.step(fairlead(0.02), 0.02);
    EXPECT_TRUE(std::isfinite(F[0]) && F[2] > 0.0);
}

const double nan = std::numeric_limits<double>::quiet_NaN();

// The deck with its line's initial shape named shape: the error comes late in the
// set-up, after the conditions, the line and its files were made.
std::string withShape(const std::string& shape) {
    std::string text = deck();
    const std::string key = "cable1.IC.type = catenary";
    return text.replace(text.find(key), key.size(), "cable1.IC.type = " + shape);
}

INSTANTIATE_TEST_SUITE_P(
    cases, initError,
    ::testing::Values(
        initCase{"unknownConditionKind", deck({{"BC2", "sliding"}}), rest, 0.0,
                 "No matching bc mode for sliding"},
        initCase{"unknownInitialShape", withShape("bogus"), rest, 0.0,
                 "Unknown initial condition solver type defined in cable1.IC.type = bogus"},
        initCase{"missingKey", deck({}, "cable2.typeNumber = 1;\n"), rest, 0.0,
                 "Cannot find value of cable2."},
        // More values than the input couples: x0 holds exactly the 6 given.
        initCase{"moreValuesThanCoupled",
                 deck(),
                 {40, 0, -10, 1, 2, 3},
                 0.0,
                 "expected 3 degrees of freedom in api input, but 6"},
        initCase{"fewerValuesThanCoupled",
                 deck(),
                 {40, 0},
                 0.0,
                 "expected 3 degrees of freedom in api input, but 2"},
        initCase{"startTimeNotANumber", deck(), rest, nan, "The start time t0 = nan"},
        initCase{"startTimeInfinite", deck(), rest, HUGE_VAL, "is not a finite number"},
        initCase{"couplesAConditionThatIsNotThere", deck({{"NAMES", "bc5"}}), rest, 0.0,
                 "expected 0 degrees of freedom in api input, but 3 were collected from the "
                 "external software. API.bcNames names bc5, which is no boundary condition of "
                 "the input (its conditions: bc1, bc2)."},
        initCase{"startPositionNotANumber",
                 deck(),
                 {40, nan, -10},
                 0.0,
                 "The initial input values hold x0[1] = nan, which is not a finite number"},
        initCase{"startPositionInfinite", deck(), {40, 0, -HUGE_VAL}, 0.0, "hold x0[2] = -inf"},
        initCase{"directoryAsInput", "", rest, 0.0, "is not a regular file but a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(tarvoStatus, initWithoutFileNameOrWithMissingValuesIsAnError) {
    tarvoTest::coutCapture quiet;
    EXPECT_EQ(tarvoInitStatus(nullptr, 0, nullptr, 0.0, nullptr), TARVO_ERROR);
    EXPECT_EQ(lastError(), "FATAL ERROR in tarvoInit: No input file name given.");
    EXPECT_EQ(tarvoInitStatus("case.m", 3, nullptr, 0.0, nullptr), TARVO_ERROR);
    EXPECT_NE(lastError().find("Expected 3 initial input values"), std::string::npos);
}

// A time step far above the stable one: the state blows up within the first call.
TEST(tarvoStatus, blowUpInASolveClosesTheInstanceWithCompleteRecords) {
    instance good(deck(), rest);
    tarvoTest::tempDir dir;
    const std::string input =
        writeDeck(dir, deck({{"DT", "0.5"}, {"FORMAT", "ascii"}, {"PRINT", "0.5"}}));
    int index = -1;
    {
        tarvoTest::coutCapture quiet;
        ASSERT_EQ(tarvoInitStatus(input.c_str(), 3, rest.data(), 0.0, &index), TARVO_OK);
    }
    double F[3] = {0, 0, 0};
    int status = TARVO_OK;
    double t = 0.0;
    {
        tarvoTest::coutCapture quiet;
        for (int k = 1; k <= 20 && status == TARVO_OK; ++k) {
            t = 0.5 * k;
            status = tarvoSolveStatusIndex(rest.data(), F, t - 0.5, t, index);
        }
    }
    ASSERT_EQ(status, TARVO_ERROR);
    EXPECT_NE(lastError().find("is not finite"), std::string::npos) << lastError();
    EXPECT_FALSE(globalTarvoTestIndex(index));
    // Closed means closed: a further call is an error of its own.
    {
        tarvoTest::coutCapture quiet;
        EXPECT_EQ(tarvoSolveStatusIndex(rest.data(), F, t, t + 0.5, index), TARVO_ERROR);
    }
    EXPECT_NE(lastError().find("not available"), std::string::npos);
    // The result files were finalised: one whole, finite record per time.
    const std::vector<std::string> times = couplingTest::lines(dir.file("out/time.dat"));
    const std::vector<std::string> cable = couplingTest::lines(dir.file("out/cable1.dat"));
    ASSERT_FALSE(times.empty());
    for (const std::string& line : times) {
        const std::vector<double> v = couplingTest::numbers(line);
        ASSERT_EQ(v.size(), 1u) << line;
        EXPECT_TRUE(std::isfinite(v[0]));
    }
    EXPECT_EQ(cable.size() % times.size(), 0u);
    // The other instance goes on.
    EXPECT_TRUE(std::isfinite(good.step(fairlead(0.01), 0.01)[0]));
}

TEST(tarvoStatus, couplingTimesMustIncrease) {
    for (double next : {0.05, 0.1, nan}) {
        instance run(deck(), rest);
        run.step(fairlead(0.1), 0.1);
        double F[3] = {0, 0, 0};
        int status = TARVO_OK;
        {
            tarvoTest::coutCapture quiet;
            status = tarvoSolveStatusIndex(rest.data(), F, 0.1, next, run.index());
        }
        EXPECT_EQ(status, TARVO_ERROR) << next;
        EXPECT_NE(lastError().find("coupling times must increase"), std::string::npos)
            << lastError();
        EXPECT_FALSE(globalTarvoTestIndex(run.index()));
    }
    // A repeated step goes back to the start of the step it repeats, not before it.
    instance run(deck(), rest);
    run.step(fairlead(0.1), 0.1);
    run.step(fairlead(0.2), 0.2);
    double F[3] = {0, 0, 0};
    EXPECT_EQ(tarvoSolveStatusIndex(rest.data(), F, 0.1, 0.15, run.index()), TARVO_OK);
    tarvoTest::coutCapture quiet;
    EXPECT_EQ(tarvoSolveStatusIndex(rest.data(), F, 0.1, 0.1, run.index()), TARVO_ERROR);
}

// A value of the host that is not finite is refused by the call that takes it,
// naming the entry, before the lines see it (it used to surface as a blow-up of
// the line state, blamed on the time step). Like every error, it closes the
// instance with its records complete.
TEST(tarvoStatus, valuesThatAreNotFiniteAreRefusedNamingTheEntry) {
    const std::vector<double> good = fairlead(0.1), zeros(3, 0.0);
    struct badCall {
        const char* name;
        std::vector<double> X, V; // V empty: tarvoSolveStatusIndex
        const char* message;
    };
    for (const badCall& c :
         {badCall{"X", {good[0], nan, good[2]}, {}, "The input values hold X[1] = nan"},
          badCall{"X", {HUGE_VAL, 0, -10}, {}, "The input values hold X[0] = inf"},
          badCall{"V", good, {0, 0, -HUGE_VAL}, "The input rates hold V[2] = -inf"}}) {
        instance run(deck(), rest);
        run.step(fairlead(0.05), 0.05);
        const std::size_t recordsBefore = tarvoTest::readFile(run.results("time.dat")).size();
        double F[3] = {0, 0, 0};
        int status = TARVO_OK;
        {
            tarvoTest::coutCapture quiet;
            status = c.V.empty() ? tarvoSolveStatusIndex(c.X.data(), F, 0.05, 0.1, run.index())
                                 : tarvoSolveWithVelocitiesIndex(c.X.data(), c.V.data(), F, 0.05,
                                                                 0.1, run.index());
        }
        EXPECT_EQ(status, TARVO_ERROR) << c.name;
        EXPECT_NE(lastError().find(c.message), std::string::npos) << lastError();
        EXPECT_EQ(lastError().find("unstable"), std::string::npos) << lastError();
        EXPECT_FALSE(globalTarvoTestIndex(run.index()));
        EXPECT_EQ(tarvoTest::readFile(run.results("time.dat")).size(), recordsBefore);
    }

    instance flow(deck(), rest);
    const int n = tarvoGetNumberOfPointsIndex(flow.index());
    std::vector<double> u(3 * static_cast<std::size_t>(n), 0.0), a = u;
    std::vector<double> rho(static_cast<std::size_t>(n), 1000.0);
    EXPECT_EQ(tarvoSetFlowStatusIndex(n, u.data(), a.data(), rho.data(), 0.0, flow.index()),
              TARVO_OK);
    u[4] = nan;
    tarvoTest::coutCapture quiet;
    EXPECT_EQ(tarvoSetFlowStatusIndex(n, u.data(), a.data(), rho.data(), 0.0, flow.index()),
              TARVO_ERROR);
    EXPECT_NE(lastError().find("The flow velocities hold velocity[4] = nan"), std::string::npos)
        << lastError();
    instance dense(deck(), rest);
    u[4] = 0.0;
    rho[2] = -1.0;
    EXPECT_EQ(tarvoSetFlowStatusIndex(n, u.data(), a.data(), rho.data(), 0.0, dense.index()),
              TARVO_ERROR);
    EXPECT_NE(lastError().find("The densities hold density[2] = -1, which is negative"),
              std::string::npos)
        << lastError();
}

// A deck saved with the byte-order mark of UTF-8 and its coupling keys on the first
// line couples as without the mark (the names were missed, and the count refused).
TEST(tarvoStatus, byteOrderMarkBeforeTheCouplingKeys) {
    std::string text = deck();
    const std::string names = "API.bcNames = [bc2];\n";
    text.erase(text.find(names), names.size());
    tarvoTest::tempDir dir;
    const std::string input = writeDeck(dir, "\xEF\xBB\xBF" + names + text);
    int index = -1;
    {
        tarvoTest::coutCapture quiet;
        ASSERT_EQ(tarvoInitStatus(input.c_str(), 3, rest.data(), 0.0, &index), TARVO_OK)
            << lastError();
    }
    double F[3] = {0, 0, 0};
    EXPECT_EQ(tarvoSolveStatusIndex(fairlead(0.01).data(), F, 0.0, 0.01, index), TARVO_OK);
    instance plain(deck(), rest);
    EXPECT_EQ(std::vector<double>(F, F + 3), plain.step(fairlead(0.01), 0.01));
    tarvoTest::coutCapture quiet;
    tarvoCloseStatusIndex(index);
}

TEST(tarvoStatus, pointCountMismatchAndNullArraysAreErrors) {
    instance run(deck(), rest);
    const int n = tarvoGetNumberOfPointsIndex(run.index());
    std::vector<double> p(3 * static_cast<std::size_t>(n) + 3);
    EXPECT_EQ(tarvoGetPositionsStatusIndex(n, p.data(), run.index()), TARVO_OK);
    tarvoTest::coutCapture quiet;
    EXPECT_EQ(tarvoGetPositionsStatusIndex(n + 1, p.data(), run.index()), TARVO_ERROR);
    EXPECT_NE(lastError().find("External point count was : " + std::to_string(n + 1) +
                               " and tarvo count was: " + std::to_string(n)),
              std::string::npos)
        << lastError();
    EXPECT_FALSE(globalTarvoTestIndex(run.index()));

    instance flow(deck(), rest);
    EXPECT_EQ(tarvoSetFlowStatusIndex(n, nullptr, p.data(), p.data(), 0.0, flow.index()),
              TARVO_ERROR);
    EXPECT_NE(lastError().find("The array of flow velocities is a null pointer"),
              std::string::npos);
    EXPECT_EQ(tarvoCloseStatusIndex(flow.index()), TARVO_ERROR); // closed by the error
}

TEST(tarvoStatus, closeReturnsOkOnceAndTheMessageIsCutToTheBuffer) {
    instance run(deck(), rest);
    {
        tarvoTest::coutCapture quiet;
        EXPECT_EQ(tarvoCloseStatusIndex(run.index()), TARVO_OK);
        EXPECT_EQ(tarvoCloseStatusIndex(run.index()), TARVO_ERROR);
    }
    const std::string message = "FATAL ERROR in tarvoClose: Tarvo instance number " +
                                std::to_string(run.index()) + " is not open.";
    EXPECT_EQ(tarvoGetLastError(nullptr, 0), static_cast<int>(message.size()));
    char small[8] = "xxxxxxx";
    EXPECT_EQ(tarvoGetLastError(small, 6), static_cast<int>(message.size()));
    EXPECT_EQ(std::string(small), message.substr(0, 5));
    EXPECT_EQ(tarvoGetLastError(small, 0), static_cast<int>(message.size()));
    EXPECT_EQ(std::string(small), message.substr(0, 5)); // size 0: nothing written
    // The message belongs to the thread whose call failed.
    std::string seen = "unset";
    std::thread([&seen] { seen = lastError(); }).join();
    EXPECT_EQ(seen, "");
}

// The original calls keep ending the process for the same errors.
TEST(tarvoStatus, originalCallsStillEndTheProcess) {
    tarvoTest::tempDir dir;
    TARVO_EXPECT_FATAL(tarvoInit(dir.path().c_str(), 0, nullptr, 0.0),
                       "is not a regular file but a directory");
    const std::string input = writeDeck(dir, deck());
    TARVO_EXPECT_FATAL(tarvoInit(input.c_str(), 3, rest.data(), nan), "is not a finite number");
    instance run(deck(), rest);
    run.step(fairlead(0.1), 0.1);
    double F[3];
    TARVO_EXPECT_FATAL(tarvoSolveIndex(rest.data(), F, 0.1, 0.05, run.index()),
                       "coupling times must increase");
}

// An instance left open is closed when the process ends normally, but not by the
// end of a forked child, which shares the files of its parent.
TEST(tarvoStatus, openInstancesAreClosedAtExitButNotByAForkedChild) {
    instance run(deck({{"FORMAT", "ascii"}, {"PRINT", "0.01"}}), rest);
    run.step(fairlead(0.01), 0.01);
    const std::string sPlot = run.results("cable1_sPlot.dat");
    const std::string before = tarvoTest::readFile(run.results("cable1.dat"));
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) std::exit(0);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::ifstream(sPlot).good()) << "the child closed the parent's instance";
    EXPECT_EQ(tarvoTest::readFile(run.results("cable1.dat")), before);

    // A process that ends without closing its own instance: its files are
    // finalised all the same.
    tarvoTest::tempDir own;
    const std::string input = writeDeck(own, deck({{"FORMAT", "ascii"}, {"PRINT", "0.01"}}));
    EXPECT_EXIT(
        {
            std::cout.rdbuf(nullptr);
            int index = -1;
            const int made = tarvoInitStatus(input.c_str(), 3, rest.data(), 0.0, &index);
            double F[3];
            tarvoSolveStatusIndex(rest.data(), F, 0.0, 0.01, index);
            std::exit(made);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::ifstream(own.file("out/cable1_sPlot.dat")).good())
        << "the instance left open was not closed";
    EXPECT_FALSE(std::ifstream(sPlot).good());
}

// The registry is read and written from several threads at once: one thread
// creates and closes instances while others look instance numbers up.
TEST(tarvoStatus, registryTakesCallsFromSeveralThreads) {
    tarvoTest::tempDir dir;
    const std::string input =
        dir.write("empty.m", "API.output = " + dir.file("out") + ";\nAPI.reboot = no;\n");
    std::atomic<bool> done{false};
    std::atomic<int> lookups{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done) {
                for (int i = -1; i < 64; ++i)
                    globalTarvoTestIndex(i);
                ++lookups;
            }
        });
    std::vector<int> made;
    {
        tarvoTest::coutCapture quiet;
        for (int k = 0; k < 10; ++k) {
            int index = -1;
            ASSERT_EQ(tarvoInitStatus(input.c_str(), 0, nullptr, 0.0, &index), TARVO_OK)
                << lastError();
            made.push_back(index);
            EXPECT_EQ(tarvoCloseStatusIndex(index), TARVO_OK);
        }
    }
    done = true;
    for (std::thread& t : readers)
        t.join();
    for (std::size_t k = 1; k < made.size(); ++k)
        EXPECT_EQ(made[k], made[k - 1] + 1);
    EXPECT_GT(lookups.load(), 0);
}

} // namespace
