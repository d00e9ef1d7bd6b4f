// Restarting whole runs through the driver: a line from an anchor to a
// released point buoy, run without a break (A) and with one (B, restarted in
// place or into another directory C), in text and binary form, with and
// without a last record cut short by a stopped run.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "api/tarvo.h"
#include "io/resultsDirectory.h"
#include "systemDeck.h"
#include "testDecks.h"
#include "testUtils.h"

namespace {

// The shared buoy deck with tangential drag and added mass on the line.
std::string deckText(bool binary) {
    return tarvoTest::buoy({{"FORMAT", binary ? "binary" : "ascii"}},
                           "cableType1.CDt = 0.2;\ncableType1.CMn = 1.0;");
}

const char* const resultFiles[] = {"time.dat",
                                   "rb1.dat",
                                   "cable1.dat",
                                   "cable1_mesh.dat",
                                   "cable1_position.dat",
                                   "cable1_velocity.dat",
                                   "cable1_tangent.dat",
                                   "cable1_tension.dat",
                                   "cable1_strain.dat",
                                   "cable1_strainRate.dat",
                                   "cable1_sPlot.dat"};

/// One run of the driver with these options; returns its console output.
std::string runDriver(const std::vector<std::string>& options) {
    return tarvoTest::runInProcess(options);
}

/// Every number of a result file: raw doubles, or the fields of its text lines.
std::vector<double> numbers(const std::string& path, bool binary) {
    const std::string bytes = tarvoTest::readFile(path);
    std::vector<double> out;
    if (binary) {
        EXPECT_EQ(bytes.size() % sizeof(double), 0u) << path;
        out.resize(bytes.size() / sizeof(double));
        std::copy(bytes.begin(), bytes.begin() + out.size() * sizeof(double),
                  reinterpret_cast<char*>(out.data()));
        return out;
    }
    std::istringstream text(bytes);
    double v;
    while (text >> v)
        out.push_back(v);
    return out;
}

struct restartCase {
    const char* name;
    bool binary;
    bool inPlace;        // mode a; otherwise from B into C (mode c)
    const char* stopped; // file of B whose last record is cut short, or nullptr
    bool coarserInput;   // the restart's input has one element, the results four
};

class mooringSystemRestart : public ::testing::TestWithParam<restartCase> {};

} // namespace

// A runs 0 .. 0.2. B runs 0 .. 0.1 and restarts from 0.1 to 0.2 (from 0.05 when its
// last record was cut short). After cleaning, every result file of the restarted run
// holds each time once, with A's records to round-off.
TEST_P(mooringSystemRestart, restartedRunEndsWithTheFilesOfAnUninterruptedRun) {
    const restartCase& rc = GetParam();
    tarvoTest::tempDir dir;
    const std::string input = dir.write("case.m", deckText(rc.binary));
    const std::string A = dir.file("A"), B = dir.file("B"), C = dir.file("C");

    runDriver({"-f", input, "-o", A});
    runDriver({"-f", input, "-o", B, "-endTime", "0.1"});
    ASSERT_EQ(tarvoTest::readFile(B + "/time.dat"), "0\n0.05\n0.1\n");
    if (rc.stopped) {
        const std::string path = B + "/" + rc.stopped;
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        ASSERT_EQ(truncate(path.c_str(), info.st_size - 3), 0);
    }
    std::vector<std::string> before;
    for (const char* name : resultFiles)
        before.push_back(tarvoTest::readFile(B + "/" + name));

    const std::string target = rc.inPlace ? B : C;
    std::vector<std::string> restart{"-f", input, "-o", target, "-startState"};
    if (!rc.inPlace) restart.push_back(B);
    for (const char* o : {"-startTime", "0.1", "-endTime", "0.2"})
        restart.push_back(o);
    if (rc.coarserInput)
        for (const char* o : {"-addInput", "cable1.mesh.N", "1"})
            restart.push_back(o);
    const std::string console = runDriver(restart);

    const std::string said =
        rc.stopped ? "Continuing from record 2 at t = 0.05, the last complete record of " + B +
                         ": record 3 at t = 0.1 is not complete in " + B + "/" + rc.stopped + "."
                   : "Continuing from record 3 at t = 0.1 of " + B + ".";
    EXPECT_NE(
        console.find(said + (rc.stopped && rc.inPlace ? " The records after record 2" : "\n")),
        std::string::npos)
        << console;
    // The record of the restart time is in the files already: nothing to clean.
    EXPECT_EQ(console.find("time file was not causal"), std::string::npos) << console;
    EXPECT_NE(console.find("simulation ended at t = 0.2 s."), std::string::npos) << console;

    EXPECT_EQ(tarvoTest::readFile(target + "/time.dat"), "0\n0.05\n0.1\n0.15\n0.2\n");
    for (const char* name : resultFiles) {
        const bool binary = rc.binary && std::string(name).find("mesh") == std::string::npos &&
                            std::string(name).find("sPlot") == std::string::npos &&
                            std::string(name) != "time.dat";
        const bool body = std::string(name) == "rb1.dat"; // binary in every run
        const std::vector<double> a = numbers(A + "/" + name, binary || body);
        const std::vector<double> b = numbers(target + "/" + name, binary || body);
        ASSERT_EQ(a.size(), b.size()) << name;
        ASSERT_FALSE(a.empty()) << name;
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE(tarvoTest::near(b[i], a[i], 1e-9, 1e-9)) << name << " value " << i;
    }
    if (!rc.inPlace) { // the source directory is only read
        for (std::size_t f = 0; f < before.size(); ++f)
            EXPECT_EQ(tarvoTest::readFile(B + "/" + resultFiles[f]), before[f]) << resultFiles[f];
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, mooringSystemRestart,
    ::testing::Values(restartCase{"inPlaceText", false, true, nullptr, false},
                      restartCase{"inPlaceBinary", true, true, nullptr, false},
                      restartCase{"copiedText", false, false, nullptr, false},
                      restartCase{"copiedBinary", true, false, nullptr, false},
                      restartCase{"copiedBinaryCoarserInput", true, false, nullptr, true},
                      restartCase{"stoppedInPlaceText", false, true, "cable1.dat", false},
                      restartCase{"stoppedInPlaceBinary", true, true, "cable1_position.dat", false},
                      restartCase{"stoppedCopiedBinary", true, false, "rb1.dat", false}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

std::string deckFor(bool binary) {
    return deckText(binary);
}

/// A driver run that ends its process without closing its files (no cleaning).
void runAndStop(const std::vector<std::string>& options) {
    std::vector<const char*> argv{"tarvo"};
    for (const std::string& o : options)
        argv.push_back(o.c_str());
    tarvoTest::coutCapture quiet;
    new tarvo(int(argv.size()), argv.data());
    std::_Exit(0);
}

/// The lines of a text file.
std::vector<std::string> lines(const std::string& path) {
    std::istringstream text(tarvoTest::readFile(path));
    std::vector<std::string> out;
    for (std::string line; std::getline(text, line);)
        out.push_back(line);
    return out;
}

} // namespace

// A run stopped after a restart in place from 0.05, before its cleaning, leaves two
// records of 0.1; a restart from 0.1 reads the later one, which the cleaning keeps.
TEST(mooringSystemRestart, supersededRecordsAreNotReadBack) {
    tarvoTest::tempDir dir;
    const std::string input = dir.write("case.m", deckFor(false));
    const std::string B = dir.file("B");
    runDriver({"-f", input, "-o", B, "-endTime", "0.1"});
    // A heavier buoy from 0.05 on, in a process that stops without closing its files.
    ASSERT_EXIT(runAndStop({"-f", input, "-o", B, "-startState", "-startTime", "0.05", "-endTime",
                            "0.1", "-addInput", "rb1.mass", "250"}),
                ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(tarvoTest::readFile(B + "/time.dat"), "0\n0.05\n0.1\n0.1\n");
    const std::vector<std::string> stopped = lines(B + "/cable1.dat");
    ASSERT_EQ(stopped.size(), 4u);
    ASSERT_NE(stopped[2], stopped[3]);

    const std::string console = runDriver({"-f", input, "-o", B, "-startState", "-startTime", "0.1",
                                           "-endTime", "0.15", "-addInput", "rb1.mass", "250"});
    EXPECT_NE(console.find("Continuing from record 4 at t = 0.1 of " + B + ".\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(tarvoTest::readFile(B + "/time.dat"), "0\n0.05\n0.1\n0.15\n");
    const std::vector<std::string> cleaned = lines(B + "/cable1.dat");
    ASSERT_EQ(cleaned.size(), 4u);
    EXPECT_EQ(cleaned[1], stopped[1]);
    EXPECT_EQ(cleaned[2], stopped[3]);
}

// When one cleaned copy cannot be written, no result file of the run is changed: every
// file keeps all its records, in step with the time file.
TEST(mooringSystemRestart, failedCleaningLeavesEveryFileOfTheRun) {
    tarvoTest::tempDir dir;
    const std::string input = dir.write("case.m", deckFor(false));
    const std::string B = dir.file("B");
    runDriver({"-f", input, "-o", B, "-endTime", "0.1"});
    mkdir((B + "/" + resultsDirectory::temporaryName("cable1_tension.dat")).c_str(),
          0777); // blocks that copy
    // From 0.05: the earlier record of 0.1 is superseded and is to be cleaned.
    const std::string console =
        runDriver({"-f", input, "-o", B, "-startState", "-startTime", "0.05", "-endTime", "0.2"});
    EXPECT_NE(
        console.find("WARNING: Cleaning failed; every result file in " + B + " was left as it was"),
        std::string::npos)
        << console;
    EXPECT_EQ(tarvoTest::readFile(B + "/time.dat"), "0\n0.05\n0.1\n0.1\n0.15\n0.2\n");
    for (const char* name : resultFiles) {
        const std::string file = name;
        if (file == "time.dat" || file == "cable1_mesh.dat" || file == "cable1_sPlot.dat") continue;
        if (file == "rb1.dat") {
            EXPECT_EQ(tarvoTest::readFile(B + "/rb1.dat").size(), 6u * 14u * sizeof(double));
        } else {
            EXPECT_EQ(lines(B + "/" + file).size(), 6u) << file;
        }
        if (file != "cable1_tension.dat") {
            EXPECT_NE(access((B + "/" + resultsDirectory::temporaryName(file)).c_str(), F_OK), 0)
                << file;
        }
    }
}

// reload restores any instant of the run's own files and reloadNext the one after it;
// the records printed afterwards go to the end of every file.
TEST(mooringSystemRestart, reloadAndReloadNextThenPrintAppends) {
    for (bool binary : {false, true}) {
        systemTest::run sim(deckFor(binary));
        EXPECT_EQ(sim.solve(), 0.2);
        mooringSystem& system = sim.m_system;
        const std::vector<double> last = sim.unknowns();
        std::vector<std::string> before;
        for (const char* name : resultFiles)
            before.push_back(tarvoTest::readFile(sim.results(name)));

        system.reload(0.1);
        const std::vector<double> atReload = sim.unknowns();
        EXPECT_NE(atReload, last);
        EXPECT_EQ(system.reloadNext(), 0.15);
        EXPECT_EQ(system.reloadNext(), 0.2);
        const std::vector<double> atEnd = sim.unknowns();
        ASSERT_EQ(atEnd.size(), last.size());
        for (std::size_t i = 0; i < last.size(); ++i)
            ASSERT_TRUE(tarvoTest::near(atEnd[i], last[i], 1e-12, binary ? 0.0 : 1e-14))
                << binary << " " << i;

        system.print(0.25);
        system.reload(0.1);
        EXPECT_EQ(sim.unknowns(), atReload) << binary;
        system.printClose();
        EXPECT_EQ(tarvoTest::readFile(sim.results("time.dat")), before[0] + "0.25\n");
        for (std::size_t f = 1; f < before.size() - 1; ++f) {
            const std::string now = tarvoTest::readFile(sim.results(resultFiles[f]));
            EXPECT_EQ(now.substr(0, before[f].size()), before[f]) << resultFiles[f];
            if (std::string(resultFiles[f]) != "cable1_mesh.dat") {
                EXPECT_GT(now.size(), before[f].size()) << resultFiles[f];
            }
        }
    }
}

namespace {

// A line from a fixed anchor to vertex 2, which the block FAIRLEAD drives or
// holds: a condition that starts and ramps by the defaults of startTime and
// endTime, or a point buoy.
const char* const drivenDeck = R"(dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
waterLevel = 0.0;
time.scheme = SCHEME;
time.end = 0.2;
time.cfl = 0.2;
print.dt = 0.05;
print.format = binary;
vertexLocations = [1, 0.0, 0.0, -50.0, 2, 6.0, 0.0, -20.4];
bc1.mode = fixed;
bc1.vertex = 1;
FAIRLEAD
cableType1.gamma0 = 10.0;
cableType1.diameter = 0.05;
cableType1.CDn = 1.2;
cableType1.CDt = 0.2;
cableType1.CMn = 1.0;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1.0e6;
cableType1.materialModel.xi = 2.0e3;
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 30.0;
cable1.mesh.N = 4;
cable1.IC.type = preStrain;
)";

struct fairleadCase {
    const char* name;
    const char* block;
};

const fairleadCase fairleads[] = {
    {"sine", "bc2.mode = sine;\nbc2.vertex = 2;\nbc2.amplitude = [1.0 0.0 0.5];\n"
             "bc2.frequency = 2.0;\n"},
    {"rampedSine", "bc2.mode = sine;\nbc2.vertex = 2;\nbc2.amplitude = [1.0 0.0 0.5];\n"
                   "bc2.frequency = 2.0;\nbc2.rampTime = 0.3;\n"},
    {"quadraticInterpolation", "bc2.mode = quadraticInterpolation;\nbc2.vertex = 2;\n"
                               "bc2.startValue = [6 0 -20.4];\nbc2.endValue = [7 0 -20];\n"
                               "bc2.startVelocity = [0 0 0];\n"},
    {"body", "rb1.type = point;\nrb1.vertex = 2;\nrb1.mass = 200.0;\nrb1.volume = 1.0;\n"
             "rb1.CD = 1.0;\nrb1.CM = 0.5;\n"},
};

struct continuationCase {
    std::string name;
    const char* scheme;
    const fairleadCase* fairlead;
};

std::vector<continuationCase> continuationCases() {
    std::vector<continuationCase> out;
    for (const char* scheme : {"eulerFwd", "RK3", "RK45", "AB3"})
        for (const fairleadCase& f : fairleads)
            out.push_back({std::string(scheme) + "_" + f.name, scheme, &f});
    return out;
}

class mooringSystemContinuation : public ::testing::TestWithParam<continuationCase> {};

} // namespace

// A run stopped at 0.1 and continued to 0.2, with either spelling of the start time
// or none, writes the same binary records as a run without a break: the restart
// continues the conditions, the body and the scheme of the run it continues.
TEST_P(mooringSystemContinuation, restartedRunRepeatsTheUninterruptedRunBitwise) {
    const continuationCase& c = GetParam();
    tarvoTest::tempDir dir;
    std::string text = drivenDeck;
    text.replace(text.find("SCHEME"), 6, c.scheme);
    text.replace(text.find("FAIRLEAD"), 8, c.fairlead->block);
    const std::string input = dir.write("case.m", text);
    const std::string A = dir.file("A");
    runDriver({"-f", input, "-o", A});
    const std::vector<std::string> spellings[] = {{"-startTime", "0.1", "-endTime", "0.2"},
                                                  {"-time.start", "0.1", "-time.end", "0.2"},
                                                  {"-endTime", "0.2"}};
    int k = 0;
    for (const std::vector<std::string>& times : spellings) {
        const std::string B = dir.file("B" + std::to_string(k++));
        runDriver({"-f", input, "-o", B, "-endTime", "0.1"});
        std::vector<std::string> restart{"-f", input, "-o", B, "-startState"};
        restart.insert(restart.end(), times.begin(), times.end());
        const std::string console = runDriver(restart);
        EXPECT_NE(console.find("Continuing from record 3 at t = 0.1"), std::string::npos)
            << console;
        EXPECT_EQ(tarvoTest::readFile(B + "/time.dat"), tarvoTest::readFile(A + "/time.dat"));
        for (const char* name :
             {"cable1.dat", "cable1_position.dat", "cable1_tension.dat", "rb1.dat"}) {
            const std::string a = tarvoTest::readFile(A + "/" + name);
            EXPECT_TRUE(a == tarvoTest::readFile(B + "/" + name)) << name << " " << times[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(cases, mooringSystemContinuation, ::testing::ValuesIn(continuationCases()),
                         [](const auto& info) { return info.param.name; });
