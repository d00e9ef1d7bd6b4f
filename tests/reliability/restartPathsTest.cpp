// Restarts and reused results directories through the stand-alone driver: what
// is refused leaves every byte of the results as it was; what goes on says what
// it does and continues the run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>

#include "driverRun.h"
#include "testUtils.h"

namespace {

using reliabilityTest::buoyDeck;
using reliabilityTest::runDriver;
using reliabilityTest::runResult;

/// Name and content of every file of a directory.
std::map<std::string, std::string> snapshot(const std::string& path) {
    std::map<std::string, std::string> files;
    if (DIR* d = opendir(path.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") files[name] = tarvoTest::readFile(path + "/" + name);
        }
        closedir(d);
    }
    return files;
}

/// A text run of the buoy deck from 0 to 0.2 s in dir/B.
void firstRun(const tarvoTest::tempDir& dir) {
    dir.write("case.m", reliabilityTest::deck(buoyDeck, ""));
    const runResult run = runDriver({"-f", "case.m", "-o", "B"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
}

struct refusedCase {
    const char* name;
    std::vector<std::string> args;
    const char* prepare;  // file of B removed before the restart, or ""
    const char* expected; // text the message must hold
};

class refusedRestart : public ::testing::TestWithParam<refusedCase> {};

} // namespace

TEST_P(refusedRestart, stopsWithStatus1AndLeavesEveryByte) {
    const refusedCase& c = GetParam();
    tarvoTest::tempDir dir;
    firstRun(dir);
    if (*c.prepare) {
        ASSERT_EQ(std::remove(dir.file(std::string("B/") + c.prepare).c_str()), 0);
    }
    const std::map<std::string, std::string> before = snapshot(dir.file("B"));
    const runResult run = runDriver(c.args, dir.path());
    EXPECT_TRUE(run.fatal()) << run.status << "\n" << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    EXPECT_TRUE(snapshot(dir.file("B")) == before) << "the results were changed";
}

INSTANTIATE_TEST_SUITE_P(
    cases, refusedRestart,
    ::testing::Values(
        refusedCase{
            "otherFormat",
            {"-f", "case.m", "-o", "B", "-startState", "-addInput", "print.format", "binary"},
            "",
            "differs from the earlier run in print.format"},
        refusedCase{"otherDimension",
                    {"-f", "case.m", "-o", "B", "-startState", "-addInput", "dimensionNumber", "2"},
                    "",
                    "differs from the earlier run in dimensionNumber"},
        refusedCase{"otherQuadraturePoints",
                    {"-o", "B", "-startState", "-addInput", "numLib.qPointsAdded", "3"},
                    "",
                    "differs from the earlier run in numLib.qPointsAdded"},
        refusedCase{"otherBodies",
                    {"-o", "B", "-startState", "-addInput", "rb2.mass", "3"},
                    "",
                    "differs from the earlier run in the bodies: the earlier run has rb1, this "
                    "input rb2, rb1"},
        refusedCase{"noSetupFile",
                    {"-f", "case.m", "-o", "B", "-startState", "-startTime", "0.1"},
                    "setup.txt",
                    "Cannot restart from B: B/setup.txt does not exist"},
        refusedCase{"noTimeFile",
                    {"-f", "case.m", "-o", "B", "-startState"},
                    "time.dat",
                    "its time file time.dat cannot be opened"}),
    [](const auto& info) { return std::string(info.param.name); });

// -startState alone continues from the last complete record, keeps every earlier
// record and says so; no key of the start state draws the typo warning and
// nothing needs cleaning at the end. Without -f the command is the same.
TEST(restartPaths, restartWithoutStartTimeContinuesFromTheLastRecord) {
    for (bool withInput : {true, false}) {
        tarvoTest::tempDir dir;
        firstRun(dir);
        const std::string before = tarvoTest::readFile(dir.file("B/cable1.dat"));
        std::vector<std::string> args{"-o", "B", "-startState", "-endTime", "0.4"};
        if (withInput) args.insert(args.begin(), {"-f", "case.m"});
        const runResult run = runDriver(args, dir.path());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Continuing from record 3 at t = 0.2, the last complete "
                                  "record of B (no start time was given)."),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("is not read by tarvo"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("not causal"), std::string::npos) << run.output;
        EXPECT_EQ(tarvoTest::readFile(dir.file("B/time.dat")), "0\n0.1\n0.2\n0.3\n0.4\n");
        EXPECT_EQ(tarvoTest::readFile(dir.file("B/cable1.dat")).compare(0, before.size(), before),
                  0);
    }
}

// A fresh run into the directory of another case removes that case's files: the
// directory then holds the files of one run, the one its setup.txt describes.
TEST(restartPaths, freshRunIntoAReusedDirectoryRemovesTheEarlierRunsFiles) {
    tarvoTest::tempDir dir;
    dir.write("two.m", reliabilityTest::deck(buoyDeck, "cable2.typeNumber = 1;\n"
                                                       "cable2.startVertex = 1;\n"
                                                       "cable2.endVertex = 2;\n"
                                                       "cable2.length = 30.0;\n"
                                                       "cable2.mesh.N = 3;\n"
                                                       "cable2.IC.type = preStrain;\n"));
    ASSERT_EQ(runDriver({"-f", "two.m", "-o", "B"}, dir.path()).status, 0);
    ASSERT_EQ(access(dir.file("B/cable2_tension.dat").c_str(), F_OK), 0);
    dir.write("B/notes.txt", "mine\n");
    dir.write("case.m", reliabilityTest::deck(buoyDeck, "rb1.mass = 150;\n"));
    const runResult run = runDriver({"-f", "case.m", "-o", "B"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("result files of the earlier run in B"), std::string::npos)
        << run.output;
    std::vector<std::string> names;
    for (const auto& f : snapshot(dir.file("B")))
        names.push_back(f.first);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.rfind("cable2", 0) == 0; }),
              0);
    EXPECT_NE(std::find(names.begin(), names.end(), "notes.txt"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "cable1_tension.dat"), names.end());
}

// A start on the command line at or after the end takes no step and ends cleanly;
// an input whose own end lies before its start is refused.
TEST(restartPaths, startAfterTheEndTakesNoStep) {
    tarvoTest::tempDir dir;
    firstRun(dir);
    const runResult fresh = runDriver({"-f", "case.m", "-o", "C", "-startTime", "0.5"}, dir.path());
    EXPECT_EQ(fresh.status, 0) << fresh.output;
    EXPECT_NE(fresh.output.find("no step is taken"), std::string::npos) << fresh.output;
    EXPECT_EQ(tarvoTest::readFile(dir.file("C/time.dat")), "0.5\n");

    const std::string before = tarvoTest::readFile(dir.file("B/time.dat"));
    const runResult restart = runDriver(
        {"-f", "case.m", "-o", "B", "-startState", "-startTime", "0.2", "-endTime", "0.1"},
        dir.path());
    EXPECT_EQ(restart.status, 0) << restart.output;
    EXPECT_NE(restart.output.find("no step is taken"), std::string::npos) << restart.output;
    EXPECT_EQ(tarvoTest::readFile(dir.file("B/time.dat")), before);

    dir.write("inverted.m", reliabilityTest::deck(buoyDeck, "time.start = 1;\n"));
    const runResult inverted = runDriver({"-f", "inverted.m", "-o", "D"}, dir.path());
    EXPECT_TRUE(inverted.fatal()) << inverted.output;
    EXPECT_NE(inverted.output.find("The end time time.end = 0.2 lies before the start time "
                                   "time.start = 1."),
              std::string::npos)
        << inverted.output;
}

// The AB3 history is kept for the time its run ended: a restart at another time
// starts it anew and says so; a run of another scheme removes it.
TEST(restartPaths, ab3HistoryOnlyForTheTimeItsRunEnded) {
    tarvoTest::tempDir dir;
    dir.write("case.m", reliabilityTest::deck(buoyDeck, "", {{"SCHEME", "AB3"}, {"CFL", "0.2"}}));
    ASSERT_EQ(runDriver({"-f", "case.m", "-o", "B"}, dir.path()).status, 0);
    ASSERT_EQ(access(dir.file("B/AB3history.dat").c_str(), F_OK), 0);
    const runResult atEnd = runDriver({"-o", "B", "-startState", "-endTime", "0.3"}, dir.path());
    ASSERT_EQ(atEnd.status, 0) << atEnd.output;
    EXPECT_EQ(atEnd.output.find("AB3 starts its history anew"), std::string::npos) << atEnd.output;
    const runResult earlier =
        runDriver({"-o", "B", "-startState", "-startTime", "0.1", "-endTime", "0.3"}, dir.path());
    ASSERT_EQ(earlier.status, 0) << earlier.output;
    EXPECT_NE(earlier.output.find("AB3 starts its history anew at t = 0.1 s"), std::string::npos)
        << earlier.output;
    const runResult other =
        runDriver({"-o", "B", "-startState", "-endTime", "0.4", "-addInput", "time.scheme", "RK3"},
                  dir.path());
    ASSERT_EQ(other.status, 0) << other.output;
    EXPECT_NE(access(dir.file("B/AB3history.dat").c_str(), F_OK), 0);
}

// Output instants lie on the grid of the run's start, in the run and in its restarts:
// summed print intervals reach 0.9999999999999999 for the tenth instant of 0.1 s, and
// 7 x 0.1 is 0.7000000000000001, so a run stopped at 1 s or 0.7 s and restarted there
// met other instants (and other steps) than the run it continues. Stopped and
// restarted at such times, both spellings: bitwise the same.
TEST(restartPaths, restartAtARoundTimeMeetsTheInstantsOfTheUninterruptedRun) {
    tarvoTest::tempDir dir;
    dir.write("case.m", reliabilityTest::deck(reliabilityTest::lineDeck, "",
                                              {{"END", "1.5"}, {"FORMAT", "binary"}}));
    ASSERT_EQ(runDriver({"-f", "case.m", "-o", "whole"}, dir.path()).status, 0);
    for (const char* stop : {"1", "0.7"})
        for (const char* option : {"-startTime", "-time.start"}) {
            const std::string out = std::string("parts") + stop + option;
            ASSERT_EQ(runDriver({"-f", "case.m", "-o", out, "-endTime", stop}, dir.path()).status,
                      0);
            const runResult rest = runDriver(
                {"-f", "case.m", "-o", out, "-startState", option, stop, "-endTime", "1.5"},
                dir.path());
            ASSERT_EQ(rest.status, 0) << rest.output;
            const auto whole = snapshot(dir.file("whole")), parts = snapshot(dir.file(out));
            for (const char* file : {"time.dat", "cable1.dat", "cable1_tension.dat"})
                EXPECT_TRUE(whole.at(file) == parts.at(file))
                    << file << " after a stop at " << stop << " and " << option;
        }
}

// print.mode is a word: a run of "full" or "both" writes every field file like one
// without the key. A fresh run into such a directory removes the field files of a
// line it no longer has, and a restart that only adds the channel file is accepted.
TEST(restartPaths, printModeWordsCountAsTheRunReadsThem) {
    tarvoTest::tempDir dir;
    dir.write("two.m", reliabilityTest::deck(buoyDeck, "print.mode = full;\n"
                                                       "cable2.typeNumber = 1;\n"
                                                       "cable2.startVertex = 1;\n"
                                                       "cable2.endVertex = 2;\n"
                                                       "cable2.length = 30.0;\n"
                                                       "cable2.mesh.N = 3;\n"
                                                       "cable2.IC.type = preStrain;\n"));
    ASSERT_EQ(runDriver({"-f", "two.m", "-o", "B"}, dir.path()).status, 0);
    ASSERT_EQ(access(dir.file("B/cable2_tension.dat").c_str(), F_OK), 0);
    dir.write("case.m", reliabilityTest::deck(buoyDeck, ""));
    const runResult fresh = runDriver({"-f", "case.m", "-o", "B"}, dir.path());
    ASSERT_EQ(fresh.status, 0) << fresh.output;
    for (const auto& f : snapshot(dir.file("B")))
        EXPECT_NE(f.first.rfind("cable2", 0), 0u) << f.first << " of the earlier run is left";

    for (const char* mode : {"1", "full", "both"}) {
        const runResult restart = runDriver({"-f", "case.m", "-o", "B", "-startState", "-endTime",
                                             "0.3", "-addInput", "print.mode", mode},
                                            dir.path());
        EXPECT_EQ(restart.status, 0) << mode << "\n" << restart.output;
    }
    const runResult fewer = runDriver(
        {"-f", "case.m", "-o", "B", "-startState", "-addInput", "print.mode", "0"}, dir.path());
    EXPECT_TRUE(fewer.fatal()) << fewer.output;
    EXPECT_NE(fewer.output.find("print.mode: the earlier run has both, this input 0"),
              std::string::npos)
        << fewer.output;
}

// A result file of the earlier run that cannot be written (read-only) stops an
// in-place restart when the files are opened, naming it, before any file takes a
// record; it used to fail at the first record, after the other files had it.
TEST(restartPaths, aResultFileThatCannotBeWrittenStopsTheRestartBeforeAnyRecord) {
    tarvoTest::tempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    if (!reliabilityTest::unprivilegedCanRun(dir.path()))
        GTEST_SKIP() << "run as root, and user nobody cannot reach the driver or the directory";
    reliabilityTest::runLimits limits;
    limits.unprivileged = true;
    dir.write("case.m", reliabilityTest::deck(buoyDeck, ""));
    ASSERT_EQ(runDriver({"-f", "case.m", "-o", "B"}, dir.path(), limits).status, 0);
    ASSERT_EQ(chmod(dir.file("B/cable1_tension.dat").c_str(), 0444), 0);
    const std::map<std::string, std::string> before = snapshot(dir.file("B"));
    const runResult run = runDriver({"-f", "case.m", "-o", "B", "-startState", "-endTime", "0.4"},
                                    dir.path(), limits);
    EXPECT_TRUE(run.fatal()) << run.output;
    EXPECT_NE(run.output.find("Cannot open the result file B/cable1_tension.dat for writing: "
                              "Permission denied. No record was written"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(snapshot(dir.file("B")) == before) << "the results were changed";
}

// A result file of the source that cannot be read is named as such (it used to
// read as a file without a complete record).
TEST(restartPaths, aSourceFileThatCannotBeReadIsNamed) {
    tarvoTest::tempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    if (!reliabilityTest::unprivilegedCanRun(dir.path()))
        GTEST_SKIP() << "run as root, and user nobody cannot reach the driver or the directory";
    reliabilityTest::runLimits limits;
    limits.unprivileged = true;
    dir.write("case.m", reliabilityTest::deck(buoyDeck, ""));
    ASSERT_EQ(runDriver({"-f", "case.m", "-o", "B"}, dir.path(), limits).status, 0);
    ASSERT_EQ(chmod(dir.file("B/cable1.dat").c_str(), 0), 0);
    const runResult run = runDriver(
        {"-f", "case.m", "-o", "C", "-startState", "B", "-endTime", "0.4"}, dir.path(), limits);
    EXPECT_TRUE(run.fatal()) << run.output;
    EXPECT_NE(run.output.find("Cannot restart from B: B/cable1.dat cannot be read (Permission "
                              "denied)."),
              std::string::npos)
        << run.output;
}
