// The results directory of a stand-alone run: a restart source that is the
// results directory under another name, two runs on one directory, links and
// special files planted in it, the mode it is created with, and a run ended by
// Ctrl-C or SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "driverRun.h"
#include "testUtils.h"

namespace {

using reliabilityTest::runDriver;
using reliabilityTest::runResult;

std::vector<std::string> lines(const std::string& path) {
    std::istringstream text(tarvoTest::readFile(path));
    std::vector<std::string> out;
    for (std::string line; std::getline(text, line);)
        out.push_back(line);
    return out;
}

/// Waits until the file holds at least n lines (a run has reached its time loop).
bool waitForLines(const std::string& path, size_t n) {
    for (int i = 0; i < 20000; ++i) {
        if (lines(path).size() >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

/// A text line deck of end time end.
std::string lineDeck(const std::string& end) {
    return reliabilityTest::deck(reliabilityTest::lineDeck, "", {{"END", end}});
}

// ---- another spelling of the results directory as restart source ------------

class sameDirectorySpelling : public ::testing::TestWithParam<const char*> {};

// "-o r2 -startState <spelling>" continues r2 in place: nothing is cut, the
// records of both runs follow each other.
TEST_P(sameDirectorySpelling, restartsInPlace) {
    tarvoTest::tempDir dir;
    dir.write("case.m", lineDeck("0.2"));
    ASSERT_EQ(symlink("r2", dir.file("link").c_str()), 0);
    ASSERT_EQ(runDriver({"-f", "case.m", "-o", "r2"}, dir.path()).status, 0);
    const std::string spelling = tarvoTest::fillPlaceholders(GetParam(), {{"DIR", dir.path()}});
    const runResult run = runDriver({"-f", "case.m", "-o", "r2", "-startState", spelling,
                                     "-time.start", "0.2", "-time.end", "0.4"},
                                    dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Continuing from record 3 at t = 0.2 of r2."), std::string::npos)
        << run.output;
    EXPECT_EQ(tarvoTest::readFile(dir.file("r2/time.dat")), "0\n0.1\n0.2\n0.3\n0.4\n");
    for (const char* file : {"cable1.dat", "cable1_tension.dat"})
        EXPECT_EQ(lines(dir.file(std::string("r2/") + file)).size(), 5u) << file;
}

INSTANTIATE_TEST_SUITE_P(spellings, sameDirectorySpelling,
                         ::testing::Values("./r2", "r2/", "{DIR}/r2", "link", "./link/"));

// ---- two runs on one directory -------------------------------------------------

// A second run on a directory in use stops at once, naming the holder, and leaves
// the first run's files alone; the first run gives the directory back at its end.
TEST(resultsDirectoryLock, secondRunStopsNamingTheHolder) {
    tarvoTest::tempDir dir;
    dir.write("long.m", lineDeck("600"));
    dir.write("short.m", lineDeck("0.2"));
    const pid_t first =
        reliabilityTest::startDriver({"-f", "long.m", "-o", "r"}, dir.path(), {}, "first.log");
    ASSERT_TRUE(waitForLines(dir.file("r/time.dat"), 2));
    const std::string setup = tarvoTest::readFile(dir.file("r/setup.txt"));

    const runResult second = runDriver({"-f", "short.m", "-o", "./r/"}, dir.path());
    EXPECT_TRUE(second.fatal()) << second.output;
    EXPECT_NE(second.output.find("The results directory ./r/ is in use by another run (process " +
                                 std::to_string(first) + ", started "),
              std::string::npos)
        << second.output;
    EXPECT_EQ(tarvoTest::readFile(dir.file("r/setup.txt")), setup);

    kill(first, SIGTERM);
    const runResult ended = reliabilityTest::finishDriver(first, dir.path(), {}, "first.log");
    EXPECT_EQ(ended.status, 128 + SIGTERM) << ended.output;
    EXPECT_NE(access(dir.file("r/tarvo.lock").c_str(), F_OK), 0);
    const std::vector<std::string> times = lines(dir.file("r/time.dat"));
    EXPECT_GE(times.size(), 2u);
    EXPECT_EQ(lines(dir.file("r/cable1.dat")).size(), times.size());
}

// ---- links and special files in the results directory -------------------------

struct plantedCase {
    const char* name;
    const char* deck;
    const char* format;
    const char* file; // made a link to a file outside the directory
};

class plantedLink : public ::testing::TestWithParam<plantedCase> {};

TEST_P(plantedLink, stopsNamingTheFileAndLeavesTheTargetAlone) {
    const plantedCase& c = GetParam();
    tarvoTest::tempDir dir;
    dir.write("case.m", reliabilityTest::deck(c.deck, "", {{"FORMAT", c.format}}));
    const std::string precious = dir.write("precious.txt", "keep me\n");
    ASSERT_EQ(mkdir(dir.file("results").c_str(), 0755), 0);
    ASSERT_EQ(symlink(precious.c_str(), dir.file(std::string("results/") + c.file).c_str()), 0);
    const runResult run = runDriver({"-f", "case.m", "-o", "results"}, dir.path());
    EXPECT_TRUE(run.fatal()) << run.output;
    EXPECT_NE(
        run.output.find(std::string("The result file results/") + c.file + " is a symbolic link"),
        std::string::npos)
        << run.output;
    EXPECT_EQ(tarvoTest::readFile(precious), "keep me\n");
}

const plantedCase plantedCases[] = {
    {"timeFile", reliabilityTest::lineDeck, "ascii", "time.dat"},
    {"textState", reliabilityTest::lineDeck, "ascii", "cable1.dat"},
    {"binaryState", reliabilityTest::lineDeck, "binary", "cable1.dat"},
    {"mesh", reliabilityTest::lineDeck, "ascii", "cable1_mesh.dat"},
    {"textTension", reliabilityTest::lineDeck, "ascii", "cable1_tension.dat"},
    {"binaryStrainRate", reliabilityTest::lineDeck, "binary", "cable1_strainRate.dat"},
    {"arcLengths", reliabilityTest::lineDeck, "ascii", "cable1_sPlot.dat"},
    {"body", reliabilityTest::buoyDeck, "ascii", "rb1.dat"},
};

INSTANTIATE_TEST_SUITE_P(cases, plantedLink, ::testing::ValuesIn(plantedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A link in place of a result file of an in-place restart: the restart neither
// cuts nor appends through it.
TEST(plantedLink, inPlaceRestartStopsBeforeWritingThroughIt) {
    tarvoTest::tempDir dir;
    dir.write("case.m", lineDeck("0.2"));
    ASSERT_EQ(runDriver({"-f", "case.m", "-o", "r"}, dir.path()).status, 0);
    const std::string tension = tarvoTest::readFile(dir.file("r/cable1_tension.dat"));
    ASSERT_EQ(rename(dir.file("r/cable1_tension.dat").c_str(), dir.file("outside.dat").c_str()), 0);
    ASSERT_EQ(symlink("../outside.dat", dir.file("r/cable1_tension.dat").c_str()), 0);
    const runResult run = runDriver(
        {"-f", "case.m", "-o", "r", "-startState", "-time.start", "0.1", "-time.end", "0.3"},
        dir.path());
    EXPECT_TRUE(run.fatal()) << run.output;
    EXPECT_NE(run.output.find("r/cable1_tension.dat"), std::string::npos) << run.output;
    EXPECT_EQ(tarvoTest::readFile(dir.file("outside.dat")), tension);
}

// A FIFO took the records until its buffer was full, then blocked the run for good.
TEST(plantedSpecialFile, fifoIsRefused) {
    tarvoTest::tempDir dir;
    dir.write("case.m", lineDeck("0.2"));
    ASSERT_EQ(mkdir(dir.file("results").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.file("results/cable1_tension.dat").c_str(), 0644), 0);
    const runResult run = runDriver({"-f", "case.m", "-o", "results"}, dir.path(), {60.0});
    EXPECT_TRUE(run.fatal()) << run.output;
    EXPECT_NE(run.output.find("The result file results/cable1_tension.dat is not a regular file"),
              std::string::npos)
        << run.output;
}

// The directory is made with mode 0755 less the umask (a umask of 002 used to leave
// it writable by the group).
TEST(resultsDirectoryMode, is0755LessTheUmask) {
    tarvoTest::tempDir dir;
    dir.write("case.m", lineDeck("0.1"));
    const mode_t previous = umask(002); // inherited by the driver
    const runResult run = runDriver({"-f", "case.m", "-o", "r"}, dir.path());
    umask(previous);
    ASSERT_EQ(run.status, 0) << run.output;
    struct stat info;
    ASSERT_EQ(stat(dir.file("r").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0755));
}

// ---- Ctrl-C and SIGTERM --------------------------------------------------------

struct signalCase {
    const char* name;
    int signal;
    const char* text;
    std::vector<std::string> extra; // more arguments of the stopped run
};

class stoppedBySignal : public ::testing::TestWithParam<signalCase> {};

// The run ends between two steps with exit status 128 + signal, every file holds
// the same complete records, and the command it prints continues the run.
TEST_P(stoppedBySignal, closesEveryFileAndPrintsTheRestartCommand) {
    const signalCase& c = GetParam();
    tarvoTest::tempDir dir;
    dir.write("case.m", lineDeck("600"));
    std::vector<std::string> args{"-f", "case.m", "-o", "r"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const pid_t child = reliabilityTest::startDriver(args, dir.path());
    ASSERT_TRUE(waitForLines(dir.file("r/time.dat"), 3));
    kill(child, c.signal);
    const runResult run = reliabilityTest::finishDriver(child, dir.path());
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 128 + c.signal) << run.output;
    EXPECT_NE(run.output.find(std::string("Run stopped by ") + c.text), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("simulation ended"), std::string::npos);

    const std::vector<std::string> times = lines(dir.file("r/time.dat"));
    ASSERT_GE(times.size(), 3u);
    for (const char* file :
         {"cable1.dat", "cable1_position.dat", "cable1_tension.dat", "cable1_strainRate.dat"})
        EXPECT_EQ(lines(dir.file(std::string("r/") + file)).size(), times.size()) << file;
    EXPECT_EQ(access(dir.file("r/cable1_sPlot.dat").c_str(), F_OK), 0);
    EXPECT_NE(access(dir.file("r/tarvo.lock").c_str(), F_OK), 0);
    const std::string last = "the last record is that of t = " + times.back() + " s.";
    ASSERT_NE(run.output.find(last), std::string::npos) << run.output;

    // The printed command, with an end time 0.2 s later, continues from that record.
    const std::string intro = "Continue the run with:\n  ";
    const size_t at = run.output.find(intro);
    ASSERT_NE(at, std::string::npos) << run.output;
    std::istringstream command(run.output.substr(
        at + intro.size(), run.output.find('\n', at + intro.size()) - at - intro.size()));
    std::vector<std::string> words;
    for (std::string word; command >> word;)
        words.push_back(word);
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], reliabilityTest::driverPath());
    words.erase(words.begin());
    const double tLast = std::stod(times.back());
    words.push_back("-time.end");
    words.push_back(std::to_string(tLast + 0.2));
    const runResult again = runDriver(words, dir.path());
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("Continuing from record " + std::to_string(times.size())),
              std::string::npos)
        << again.output;
    const std::vector<std::string> continued = lines(dir.file("r/time.dat"));
    ASSERT_EQ(continued.size(), times.size() + 2);
    EXPECT_TRUE(std::equal(times.begin(), times.end(), continued.begin()));
    EXPECT_EQ(lines(dir.file("r/cable1_tension.dat")).size(), continued.size());
}

INSTANTIATE_TEST_SUITE_P(signals, stoppedBySignal,
                         // A start time among the -addInput pairs would win over the one
                         // of the printed command.
                         ::testing::Values(signalCase{"interrupt", SIGINT, "SIGINT (Ctrl-C)", {}},
                                           signalCase{"terminate",
                                                      SIGTERM,
                                                      "SIGTERM",
                                                      {"-addInput", "time.start", "0", "print.dt",
                                                       "0.1"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
