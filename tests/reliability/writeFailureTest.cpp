// No silent loss of results: a record that cannot be written stops the run
// with a message naming the file, whatever the file and the record format.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "driverRun.h"
#include "testUtils.h"

namespace {

struct refusedCase {
    const char* name;
    const char* deck;
    const char* format;
    const char* file; // linked to /dev/full, where every write fails
};

class refusedWrite : public ::testing::TestWithParam<refusedCase> {};

TEST_P(refusedWrite, stopsNamingTheFile) {
    const refusedCase& c = GetParam();
    tarvoTest::tempDir dir;
    dir.write("case.m", reliabilityTest::deck(c.deck, "", {{"FORMAT", c.format}}));
    ASSERT_EQ(mkdir(dir.file("results").c_str(), 0777), 0);
    ASSERT_EQ(symlink("/dev/full", dir.file(std::string("results/") + c.file).c_str()), 0);
    const reliabilityTest::runResult run =
        reliabilityTest::runDriver({"-f", "case.m", "-o", "results"}, dir.path());
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_TRUE(run.fatal()) << run.output;
    EXPECT_NE(run.output.find(std::string("to the result file results/") + c.file),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("simulation ended"), std::string::npos);
}

const refusedCase refusedCases[] = {
    {"timeFile", reliabilityTest::lineDeck, "ascii", "time.dat"},
    {"textState", reliabilityTest::lineDeck, "ascii", "cable1.dat"},
    {"binaryState", reliabilityTest::lineDeck, "binary", "cable1.dat"},
    {"mesh", reliabilityTest::lineDeck, "ascii", "cable1_mesh.dat"},
    {"textTension", reliabilityTest::lineDeck, "ascii", "cable1_tension.dat"},
    {"binaryStrainRate", reliabilityTest::lineDeck, "binary", "cable1_strainRate.dat"},
    {"body", reliabilityTest::buoyDeck, "ascii", "rb1.dat"},
};

INSTANTIATE_TEST_SUITE_P(cases, refusedWrite, ::testing::ValuesIn(refusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
