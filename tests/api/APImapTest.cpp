// The coupling map on conditions that record what they are handed: selection
// and counts, the slices of the three history levels, output collection,
// save and load, and the history file with its restore on restart.
#include "api/APImap.h"

#include <memory>

#include "bc/boundaryCondition.h"
#include "io/reader.h"
#include "testUtils.h"

namespace {

/// A condition that keeps the times and values of its last coupling update and
/// reports a fixed output per value.
class recordingBC : public boundaryCondition {
public:
    recordingBC(const std::string& name, int dofs, double output, double stagger = 0.0)
        : m_dofs(dofs) {
        m_name = name;
        m_staggerFraction = stagger;
        m_outValues.assign(dofs, output);
    }
    void evaluate(const double&) override {}
    void setCoefficients(const double& t0, const double& t1, const double& t2, const double* x0,
                         const double* x1, const double* x2) override {
        times = {t0, t1, t2};
        levels = {std::vector<double>(x0, x0 + m_dofs), std::vector<double>(x1, x1 + m_dofs),
                  std::vector<double>(x2, x2 + m_dofs)};
        ++updates;
    }
    int inDofs() override { return m_dofs; }
    int outDofs() override { return m_dofs; }

    std::vector<double> times;
    std::vector<std::vector<double>> levels;
    int updates = 0;

private:
    int m_dofs;
};

/// A results directory with its effective input, and the reader of a run on it.
struct run {
    tarvoTest::tempDir dir;
    std::string input = dir.write("case.m", "time.end = 1;\n");
    std::unique_ptr<reader> open(const std::string& out,
                                 const std::vector<std::string>& more = {}) {
        std::vector<std::string> options{"-f", input, "-o", dir.file(out)};
        options.insert(options.end(), more.begin(), more.end());
        tarvoTest::coutCapture quiet;
        return std::make_unique<reader>(options);
    }
    std::string history(const std::string& out) const {
        return tarvoTest::readFile(dir.file(out + "/APIvalues.dat"));
    }
};

// The system's list: b (6 values, not coupled, stagger 0.25), a, c (3 values each).
struct conditions {
    recordingBC b{"bc2", 6, 0.0, 0.25}, a{"bc1", 3, 1.0, 0.5}, c{"bc3", 3, 3.0, 0.5};
    std::vector<boundaryCondition*> list() { return {&b, &a, &c}; }
};

TEST(APImap, selectsTheNamedConditionsInSystemOrderAndGivesEachItsSlices) {
    run r;
    conditions bcs;
    std::unique_ptr<reader> in = r.open("out");
    APImap map(*in, bcs.list(), {"bc3", "bc1", "bc9"}, {1, 2, 3, 4, 5, 6}, 2.0);
    EXPECT_EQ(map.m_nNames, 3); // a name that matches nothing counts as well
    ASSERT_EQ(map.m_conditions.size(), 2u);
    EXPECT_EQ(map.m_conditions[0], &bcs.a);
    EXPECT_EQ(map.m_conditions[1], &bcs.c);
    EXPECT_EQ(map.m_nIn, 6);
    EXPECT_EQ(map.m_nOut, 6);
    EXPECT_EQ(map.m_staggerFraction, 0.25); // of the system's first condition
    EXPECT_EQ(bcs.b.updates, 0);
    EXPECT_EQ(bcs.a.times, (std::vector<double>{2, 2, 2}));
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(bcs.a.levels[level], (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(bcs.c.levels[level], (std::vector<double>{4, 5, 6}));
    }
    EXPECT_EQ(map.outputValues(), (std::vector<double>{1, 1, 1, 3, 3, 3}));
    // t2, t1, t0, then the values at t0, t1 and t2.
    EXPECT_EQ(r.history("out"), "2\t2\t2\t1\t2\t3\t4\t5\t6\t1\t2\t3\t4\t5\t6\t1\t2\t3\t4\t5\t6\n");
}

TEST(APImap, setShiftsTheThreeLevelsAndLoadStateRestoresTheSavedOnes) {
    run r;
    conditions bcs;
    std::unique_ptr<reader> in = r.open("out");
    APImap map(*in, bcs.list(), {"bc1"}, {0, 0, 0}, 0.0);
    for (int k = 1; k <= 3; ++k)
        map.set(k, {10.0 * k, 10.0 * k + 1, 10.0 * k + 2, 99.0});
    EXPECT_EQ(bcs.a.times, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(map.m_in, (std::vector<double>{10, 11, 12, 20, 21, 22, 30, 31, 32}));
    EXPECT_EQ(bcs.a.levels[0], (std::vector<double>{10, 11, 12}));
    EXPECT_EQ(bcs.a.levels[2], (std::vector<double>{30, 31, 32}));

    map.saveState();
    map.set(4, {40, 41, 42});
    map.loadState();
    EXPECT_EQ(map.m_t0, 1.0);
    EXPECT_EQ(map.m_t1, 2.0);
    EXPECT_EQ(map.m_t2, 3.0);
    EXPECT_EQ(map.m_in, (std::vector<double>{10, 11, 12, 20, 21, 22, 30, 31, 32}));
    TARVO_EXPECT_FATAL(map.set(5, {1, 2}), "The coupling input holds 2 values, but the coupled "
                                           "conditions take 3 values per coupling time.");
}

TEST(APImap, withoutNamesNothingIsCoupledButTheTimesMove) {
    run r;
    conditions bcs;
    std::unique_ptr<reader> in = r.open("out");
    APImap map(*in, bcs.list(), {}, {}, 0.0);
    EXPECT_EQ(map.m_nIn, 0);
    EXPECT_TRUE(map.m_conditions.empty());
    map.set(0.5, {});
    map.print();
    EXPECT_TRUE(map.outputValues().empty());
    EXPECT_EQ(bcs.a.updates, 0);
    EXPECT_EQ(r.history("out"), "0\t0\t0\n0.5\t0\t0\n");
}

struct restartCase {
    const char* name;
    std::vector<std::string> options; // of the restarted run, results in "again"
    const char* results;
};

class APImapRestart : public ::testing::TestWithParam<restartCase> {};

// A run records times 0, 1, 2, 3; a restart at 2 (in place or from a copy)
// takes the levels of that line, writes it again and, at close, keeps one line
// per time with the newest record of each.
TEST_P(APImapRestart, restoresTheHistoryOfTheStartTime) {
    const restartCase& c = GetParam();
    run r;
    {
        conditions bcs;
        std::unique_ptr<reader> in = r.open("out");
        APImap map(*in, bcs.list(), {"bc1"}, {0, 0, 0}, 0.0);
        for (int k = 1; k <= 3; ++k) {
            map.set(k, {1.0 * k, 0, 0});
            map.print();
        }
        map.printClose(r.dir.file("out"));
    }
    conditions bcs;
    std::vector<std::string> options = c.options;
    for (std::string& option : options)
        if (option.empty()) option = r.dir.file("out"); // the first run's directory
    std::unique_ptr<reader> in = r.open(c.results, options);
    APImap map;
    map.init(*in, bcs.list(), {"bc1"}, {7, 7, 7}, 2.0);
    EXPECT_EQ(bcs.a.times, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(map.m_in, (std::vector<double>{0, 0, 0, 1, 0, 0, 2, 0, 0}));
    map.set(3.5, {5, 0, 0});
    map.print();
    map.printClose(r.dir.file(c.results));
    EXPECT_EQ(r.history(c.results), "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
                                    "1\t0\t0\t0\t0\t0\t0\t0\t0\t1\t0\t0\n"
                                    "2\t1\t0\t0\t0\t0\t1\t0\t0\t2\t0\t0\n"
                                    "3.5\t2\t1\t1\t0\t0\t2\t0\t0\t5\t0\t0\n");
}

INSTANTIATE_TEST_SUITE_P(
    modes, APImapRestart,
    ::testing::Values(restartCase{"inPlace", {"-startState"}, "out"},
                      restartCase{"fromAnotherDirectory", {"-startState", ""}, "again"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(APImap, historyOfAnotherCouplingLayoutIsNotRestored) {
    run r;
    {
        conditions bcs;
        std::unique_ptr<reader> in = r.open("out");
        APImap map(*in, bcs.list(), {"bc2"}, std::vector<double>(6, 1.0), 0.0);
        map.printClose(r.dir.file("out"));
    }
    conditions bcs;
    std::unique_ptr<reader> in = r.open("out", {"-startState"});
    tarvoTest::coutCapture capture;
    APImap map(*in, bcs.list(), {"bc1"}, {7, 8, 9}, 0.0);
    EXPECT_EQ(capture.str(),
              "Warning: The time history of API holds 18 values per line, but the coupled "
              "conditions take 9.\nWarning: Read from time history of API failed. \n Initial, "
              "static conditions at time 0 are used.\n");
    EXPECT_EQ(map.m_in, (std::vector<double>{7, 8, 9, 7, 8, 9, 7, 8, 9}));
}

} // namespace
