// No silent loss of results: a record that cannot be written stops the run
// with a message naming the file. (Result files that are links or special
// files are refused when they are opened: resultsDirectoryTest.cpp.)
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "driverRun.h"
#include "testUtils.h"

namespace {

// A disk that fills up during the run: writes past a size limit fail after the
// first records went through.
TEST(refusedWrite, diskFullDuringTheRunStops) {
    tarvoTest::tempDir dir;
    dir.write("case.m", reliabilityTest::deck(reliabilityTest::lineDeck, "", {{"END", "5"}}));
    const reliabilityTest::runResult run =
        reliabilityTest::runDriver({"-f", "case.m", "-o", "results"}, dir.path(), {120.0, 20000});
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_TRUE(run.fatal()) << run.output;
    EXPECT_NE(run.output.find("Cannot write the record of t = "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("to the result file results/cable1"), std::string::npos);
    // Records went through before the limit.
    EXPECT_GT(tarvoTest::readFile(dir.file("results/time.dat")).size(), 10u);
}

// A results directory removed during the run: its open files would take the
// records silently.
TEST(refusedWrite, removedResultsDirectoryStops) {
    tarvoTest::tempDir dir;
    dir.write("case.m", reliabilityTest::deck(reliabilityTest::lineDeck, "", {{"END", "60"}}));
    const pid_t child = fork();
    if (child == 0) {
        // Removes the results as soon as the run has written its first records.
        const std::string time = dir.file("results/time.dat");
        for (int i = 0; i < 20000; ++i) {
            if (tarvoTest::readFile(time).size() > 20) break;
            usleep(500);
        }
        _exit(std::system(("rm -rf '" + dir.file("results") + "'").c_str()) == 0 ? 0 : 1);
    }
    const reliabilityTest::runResult run =
        reliabilityTest::runDriver({"-f", "case.m", "-o", "results"}, dir.path());
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_TRUE(run.fatal()) << run.output;
    EXPECT_NE(run.output.find("to the result file results/time.dat"), std::string::npos)
        << run.output;
}

} // namespace
