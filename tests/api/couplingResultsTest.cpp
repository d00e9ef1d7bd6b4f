// The result files of coupled instances: one instance per results directory,
// the records a retried step leaves after the cleaning, a reboot from a coupling
// history whose last line was cut, and history or arc-length files that cannot
// be written.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "couplingFixture.h"

namespace {

using couplingTest::deck;
using couplingTest::fairlead;
using couplingTest::instance;
using couplingTest::lines;
using couplingTest::numbers;

const std::vector<double> rest = {40.0, 0.0, -10.0};

long fileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

// Writes past limit bytes fail (EFBIG) instead of ending the process.
void limitFileSize(long limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{rlim_t(limit), rlim_t(limit)};
    setrlimit(RLIMIT_FSIZE, &size);
}

TEST(coupledResults, secondInstanceOnOneDirectoryStopsNamingTheHolder) {
    instance first(deck(), rest);
    ASSERT_TRUE(globalTarvoTestIndex(first.index()));
    TARVO_EXPECT_FATAL(tarvoInit(first.input().c_str(), 3, rest.data(), 0.0),
                       "The results directory .*/out is in use by another run \\(process " +
                           std::to_string(getpid()) + ", started ");
    // Closed, the directory is free again.
    first.reopen(0.0, rest);
    EXPECT_TRUE(globalTarvoTestIndex(first.index()));
}

// A host rejects the step 0.2 -> 0.3 and retries it in two halves: the cleaning
// keeps the records of 0.25 and of the second 0.3.
TEST(coupledResults, retriedStepKeepsTheRecordsOfTheSmallerSteps) {
    instance run(deck({{"FORMAT", "ascii"}}), rest);
    run.step(fairlead(0.1), 0.1);
    run.step(fairlead(0.2), 0.2);
    std::vector<double> wrong = fairlead(0.3);
    wrong[0] += 2.0;
    run.step(wrong, 0.3);
    run.solve(fairlead(0.25), 0.2, 0.25, 3);
    run.solve(fairlead(0.3), 0.25, 0.3, 3);
    run.solve(fairlead(0.4), 0.3, 0.4, 3);
    const std::vector<std::string> state = lines(run.results("cable1.dat"));
    ASSERT_EQ(state.size(), 7u);
    run.close();
    const std::vector<std::string> times = lines(run.results("time.dat"));
    EXPECT_EQ(times, (std::vector<std::string>{"0", "0.1", "0.2", "0.25", "0.3", "0.4"}));
    const std::vector<std::string> cleaned = lines(run.results("cable1.dat"));
    ASSERT_EQ(cleaned.size(), 6u);
    EXPECT_EQ(cleaned[3], state[4]);
    EXPECT_EQ(cleaned[4], state[5]); // the 0.3 of the retried step, not the rejected one
    const std::vector<std::string> history = lines(run.results("APIvalues.dat"));
    ASSERT_EQ(history.size(), 6u);
    EXPECT_EQ(numbers(history[3])[0], 0.25);
}

/// An instance that rebooted from its own results, with a history that reaches 0.04.
struct rebootRun {
    instance run{deck({{"REBOOT", "yes"}}), rest};
    rebootRun() {
        for (int k = 1; k <= 4; ++k)
            run.step(fairlead(0.01 * k), 0.01 * k);
        run.close();
    }
    /// Cuts the last line of the history short by a few characters.
    void cutHistory() {
        const std::string path = run.results("APIvalues.dat");
        ASSERT_EQ(truncate(path.c_str(), off_t(fileSize(path) - 4)), 0);
    }
};

TEST(coupledResults, rebootFromACutHistoryLineStops) {
    rebootRun r;
    r.cutHistory();
    const std::vector<double> x0 = fairlead(0.04);
    TARVO_EXPECT_FATAL(tarvoInit(r.run.input().c_str(), 3, x0.data(), 0.04),
                       "coupling history .*APIvalues\\.dat that a reboot at t = 0\\.04 s "
                       "continues from \\(line 5\\) was cut short.*Reboot from the last complete "
                       "line, at t = 0\\.03 s");
}

// A reboot from an earlier, complete line goes on; the cut line after it is removed
// first, so that it does not run into the first line the reboot writes: every line
// of the history is whole while the run goes on, not only after the cleaning.
TEST(coupledResults, rebootBeforeACutLineDropsTheCutTail) {
    rebootRun r;
    r.cutHistory();
    r.run.reopen(0.03, fairlead(0.03));
    r.run.step(fairlead(0.04), 0.04);
    r.run.step(fairlead(0.05), 0.05);
    for (const std::string& line : lines(r.run.results("APIvalues.dat")))
        EXPECT_EQ(numbers(line).size(), 3u + 9u) << line;
    r.run.close();
    const std::vector<std::string> history = lines(r.run.results("APIvalues.dat"));
    ASSERT_EQ(history.size(), 6u);
    for (size_t k = 0; k < history.size(); ++k) {
        const std::vector<double> values = numbers(history[k]);
        ASSERT_EQ(values.size(), 3u + 9u) << history[k];
        EXPECT_NEAR(values[0], 0.01 * double(k), 1e-15) << history[k];
    }
}

// Coupling records that the disk refuses stop the run (they used to be lost silently).
TEST(coupledResults, refusedHistoryWriteStops) {
    instance run(deck({}, "API.syncOutput = 0;\n"), rest);
    const long size = fileSize(run.results("APIvalues.dat"));
    ASSERT_GT(size, 0);
    TARVO_EXPECT_FATAL(
        {
            // Only the history grows with each step (no record at the coupling times);
            // the limit leaves room for the message in the file that captures it.
            limitFileSize(size + 4096);
            for (int k = 1; k <= 60; ++k)
                run.step(fairlead(0.01 * k), 0.01 * k);
            std::_Exit(0);
        },
        "Cannot write the coupling record of t = 0\\.[0-9]+ s to the result file .*/out/"
        "APIvalues\\.dat");
}

// The arc-length file, written when the instance closes, that cannot be written
// stops the run with status 1 (it used to be a warning).
TEST(coupledResults, refusedArcLengthWriteAtCloseStops) {
    // 60 elements: the arc lengths (about 3 kB) do not fit under the limit, the
    // message in the file that captures it does.
    instance run(deck({{"NEL", "60"}}), rest);
    ASSERT_TRUE(globalTarvoTestIndex(run.index()));
    TARVO_EXPECT_FATAL(
        {
            // Every other file is written in full by now.
            limitFileSize(1000);
            tarvoCloseIndex(run.index());
            std::_Exit(0);
        },
        "Cannot write the result file .*/out/cable1_sPlot\\.dat");
}

} // namespace
