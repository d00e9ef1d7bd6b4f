// Cables and bodies evaluated on a pool of threads: the results of a system of
// several lines of different meshes, a buoy, seabed contact with averaging and
// waves are bitwise those of one thread, with and without bending stiffness, on
// independent groups of lines and with lines joined at an anchor and a buoy;
// the thread count comes from the input or the command line (which wins).
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bc/bcFactory.h"
#include "bc/sineBC.h"
#include "io/reader.h"
#include "io/tarvoError.h"
#include "system/mooringSystem.h"
#include "system/systemDeck.h"
#include "testUtils.h"

namespace {

// Three chains of 5, 8 and 3 elements (one of order 6) between anchors on the
// seabed and surging fairleads, and a line from an anchor to a point buoy; joined,
// two more lines from the buoy through a free junction (vertex 9) to the third
// chain's anchor make the third chain, the buoy's three lines and the buoy one
// group of lines.
std::string multiLineDeck(int threads, bool bending, bool joined = false,
                          const std::string& scheme = "RK3") {
    std::string text = R"(dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
waterLevel = 0.0;
ground.type = springDampGround;
ground.level = -50.0;
ground.stiffness = 3.0e6;
ground.dampingCoeff = 1.0;
ground.keepGravity = 1;
ground.averageN = 1;
wave.type = regular;
wave.amplitude = 1.0;
wave.k = [0.05 0.02];
time.end = 0.2;
time.cfl = 0.5;
print.dt = 0.1;
print.format = binary;
vertexLocations = [1 0 0 -50  2 150 0 -5  3 0 20 -50  4 140 20 -5
                   5 0 40 -50  6 150 40 -5  7 0 60 -50  8 6 60 -20.4];
bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = sine;
bc2.vertex = 2;
bc2.amplitude = [3.0 0.0 0.0];
bc2.frequency = 0.2;
bc3.mode = fixed;
bc3.vertex = 3;
bc4.mode = sine;
bc4.vertex = 4;
bc4.amplitude = [0.0 2.0 1.0];
bc4.frequency = 0.3;
bc5.mode = fixed;
bc5.vertex = 5;
bc6.mode = fixed;
bc6.vertex = 6;
bc7.mode = fixed;
bc7.vertex = 7;
rb1.type = point;
rb1.vertex = 8;
rb1.mass = 200.0;
rb1.volume = 1.0;
rb1.CD = 1.0;
rb1.CM = 0.5;
cableType1.gamma0 = 50.0;
cableType1.diameter = 0.1;
cableType1.CDn = 1.2;
cableType1.CDt = 0.2;
cableType1.CMn = 1.0;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1.0e8;
cableType1.materialModel.xi = 1.0e5;
cableType2.gamma0 = 10.0;
cableType2.diameter = 0.05;
cableType2.CDn = 1.2;
cableType2.CMn = 1.0;
cableType2.materialModel.type = biLinear;
cableType2.materialModel.EA = 1.0e6;
cableType2.materialModel.xi = 2.0e3;
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 170.0;
cable1.mesh.N = 5;
cable1.IC.type = catenary;
cable2.typeNumber = 1;
cable2.startVertex = 3;
cable2.endVertex = 4;
cable2.length = 160.0;
cable2.mesh.N = 8;
cable2.IC.type = catenary;
cable3.typeNumber = 1;
cable3.startVertex = 5;
cable3.endVertex = 6;
cable3.length = 175.0;
cable3.mesh.N = 3;
cable3.mesh.P = 6;
cable3.IC.type = catenary;
cable4.typeNumber = 2;
cable4.startVertex = 7;
cable4.endVertex = 8;
cable4.length = 30.0;
cable4.mesh.N = 6;
cable4.IC.type = preStrain;
)";
    if (bending)
        text += "cableType1.materialModel.EI = 2.0e4;\ncableType2.materialModel.EI = 20.0;\n";
    if (joined) {
        const std::string last = "8 6 60 -20.4]";
        text.replace(text.find(last), last.size(), "8 6 60 -20.4  9 3 50 -35]");
        text += "cable5.typeNumber = 2;\ncable5.startVertex = 8;\ncable5.endVertex = 9;\n"
                "cable5.length = 17.5;\ncable5.mesh.N = 4;\ncable5.IC.type = preStrain;\n"
                "cable6.typeNumber = 2;\ncable6.startVertex = 9;\ncable6.endVertex = 5;\n"
                "cable6.length = 18.0;\ncable6.mesh.N = 3;\ncable6.IC.type = preStrain;\n";
    }
    return text + "time.scheme = " + scheme + ";\nthreads = " + std::to_string(threads) + ";\n";
}

// The chains on six times the elements (with less internal damping, whose step
// limit falls with the square of the element length), over 0.05 s with
// interpolated output every 0.01 s: a state large enough for the dense output to
// copy it on the pool.
std::string denseDeck(const std::string& deck) {
    std::string text = deck;
    for (const char* mesh : {"cable1.mesh.N = 5;", "cable2.mesh.N = 8;", "cable3.mesh.N = 3;"}) {
        const std::string key(mesh);
        const std::size_t at = text.find(key);
        const int n = std::stoi(key.substr(key.find('=') + 1));
        text.replace(at, key.size(),
                     key.substr(0, key.find('=') + 2) + std::to_string(6 * n) + ";");
    }
    for (const char* key :
         {"time.end = 0.2;", "print.dt = 0.1;", "cableType1.materialModel.xi = 1.0e5;"})
        text.replace(text.find(key), std::strlen(key), "");
    return text + "cableType1.materialModel.xi = 1.0e3;\ntime.end = 0.05;\nprint.dt = 0.01;\n"
                  "print.interpolate = 1;\nprint.mode = both;\ncable1.channelPoints = [10 90];\n"
                  "cable4.channelPoints = [15];\n";
}

// n independent lines (an anchor and a surging fairlead each, 4 elements, points
// along two of them) writing only the channel file at interpolated instants: from
// the Courant step with several instants in one step, or from a fixed step that
// lands on every second instant.
std::string channelDeck(int threads, int lines, bool fixedStep) {
    std::string text = R"(dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
waterLevel = 0.0;
ground.type = springDampGround;
ground.level = -100.0;
ground.stiffness = 3.0e6;
ground.dampingCoeff = 3.09;
ground.keepGravity = 1;
time.end = 0.1;
print.mode = channels;
print.interpolate = 1;
cableType1.gamma0 = 110.0;
cableType1.diameter = 0.14;
cableType1.CDn = 1.2;
cableType1.CDt = 0.2;
cableType1.CMn = 1.0;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 5.0e8;
cableType1.materialModel.xi = 2.0e5;
cable2.channelPoints = [20 200];
cable5.channelPoints = [340];
)";
    text += fixedStep ? "time.scheme = RK3;\ntime.dt = 0.004;\nprint.dt = 0.002;\n"
                      : "time.scheme = RK45;\ntime.cfl = 2.3;\nprint.dt = 0.001;\n";
    return text + systemTest::sideBySideLines(lines, 4, "5.0 0.0 1.0") +
           "threads = " + std::to_string(threads) + ";\n";
}

std::vector<char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<char> bytes(const std::vector<double>& v) {
    std::vector<char> b(v.size() * sizeof(double));
    if (!v.empty()) std::memcpy(b.data(), v.data(), b.size());
    return b;
}

struct threadCase {
    bool bending;
    bool joined;
    const char* scheme;
    bool dense = false;
};

class threadCounts : public ::testing::TestWithParam<threadCase> {};

TEST_P(threadCounts, resultsAreBitwiseThoseOfOneThread) {
    const threadCase c = GetParam();
    const int cables = c.joined ? 6 : 4;
    std::vector<char> reference, referenceFile, referenceForce, referenceChannels;
    std::vector<double> start;
    for (int threads : {1, 2, 3, 7}) {
        SCOPED_TRACE("threads = " + std::to_string(threads));
        const std::string deck = multiLineDeck(threads, c.bending, c.joined, c.scheme);
        systemTest::run r(c.dense ? denseDeck(deck) : deck);
        ASSERT_EQ(r.m_system.m_nCables, cables);
        ASSERT_EQ(r.m_system.m_nBodies, 1);
        // Workers beyond the cables have nothing to do and are not started.
        const int workers = std::min(threads, cables);
        EXPECT_EQ(r.m_system.workers(), workers);
        // Whole groups per worker where there are enough groups (four independent
        // ones, three joined), the shared-out phases otherwise: both paths are run.
        if (threads > 1) {
            EXPECT_EQ(r.m_system.groupCount(), c.joined && workers > 3 ? 0 : (c.joined ? 3 : 4));
            EXPECT_EQ(r.m_system.grouped(), !c.joined || workers <= 3);
        }
        if (threads == 1) start = r.unknowns();
        if (c.dense) {
            ASSERT_GE(start.size(), 4096u); // the size from which the copies go to the pool
        }
        EXPECT_DOUBLE_EQ(r.solve(), c.dense ? 0.05 : 0.2);
        const std::vector<double> state = r.unknowns();
        const std::vector<char> file = readBytes(r.results("cable2.dat"));
        const std::vector<char> force = bytes(r.conditionForce(1));
        const std::vector<char> channels = readBytes(r.results("channels.csv"));
        if (c.dense) {
            EXPECT_EQ(std::count(channels.begin(), channels.end(), '\n'), 7); // header, 0 to 0.05
        }
        if (threads == 1) {
            // The lines have moved: the comparison is between non-trivial runs.
            ASSERT_EQ(state.size(), start.size());
            EXPECT_NE(bytes(state), bytes(start));
            EXPECT_FALSE(file.empty());
            reference = bytes(state);
            referenceFile = file;
            referenceForce = force;
            referenceChannels = channels;
            continue;
        }
        EXPECT_TRUE(bytes(state) == reference);
        EXPECT_TRUE(file == referenceFile);
        EXPECT_TRUE(force == referenceForce);
        EXPECT_TRUE(channels == referenceChannels);
    }
}

TEST(mooringSystemThreads, theChannelFileOfInterpolatedInstantsIsThatOfOneThread) {
    // On groups of lines each worker interpolates, evaluates and formats its own lines
    // at an instant and the caller joins the texts: the file must be that of one thread,
    // with several instants in one step and with instants on step ends.
    for (bool fixedStep : {false, true}) {
        SCOPED_TRACE(fixedStep ? "fixed step" : "Courant step");
        std::vector<char> reference, referenceState;
        for (int threads : {1, 2, 3, 7}) {
            SCOPED_TRACE("threads = " + std::to_string(threads));
            systemTest::run r(channelDeck(threads, 7, fixedStep));
            EXPECT_EQ(r.m_system.grouped(), threads > 1);
            EXPECT_DOUBLE_EQ(r.solve(), 0.1);
            const std::vector<char> channels = readBytes(r.results("channels.csv"));
            const std::vector<char> state = bytes(r.unknowns());
            if (threads == 1) {
                // The header and a record for every instant from 0 to 0.1 s.
                EXPECT_EQ(std::count(channels.begin(), channels.end(), '\n'), fixedStep ? 52 : 102);
                reference = channels;
                referenceState = state;
                continue;
            }
            EXPECT_TRUE(channels == reference);
            EXPECT_TRUE(state == referenceState);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    mooringSystemThreads, threadCounts,
    ::testing::Values(threadCase{false, false, "RK3"}, threadCase{true, false, "RK3"},
                      threadCase{false, true, "RK3"}, threadCase{true, true, "RK3"},
                      threadCase{false, false, "RK45"}, threadCase{true, true, "RK45"},
                      threadCase{false, false, "RK45", true}),
    [](const ::testing::TestParamInfo<threadCase>& info) {
        return std::string(info.param.bending ? "withBending" : "withoutBending") +
               (info.param.joined ? "Joined" : "Independent") + info.param.scheme +
               (info.param.dense ? "Interpolated" : "");
    });

TEST(mooringSystemThreads, aBlowUpIsStoppedWithTheMessageOfOneThread) {
    // A fixed step far above the stable one: on groups of lines the workers check
    // their own lines at each step's end; the run must stop at the same time naming
    // the same object as on one thread.
    std::string reference;
    for (int threads : {1, 3}) {
        SCOPED_TRACE("threads = " + std::to_string(threads));
        std::string deck = multiLineDeck(threads, false);
        deck.replace(deck.find("time.cfl = 0.5;"), 15, "time.cfl = 0;\ntime.dt = 0.02;");
        systemTest::run r(deck);
        EXPECT_EQ(r.m_system.grouped(), threads > 1);
        std::string message;
        try {
            r.solve();
        } catch (const tarvoError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("is not finite"), std::string::npos) << message;
        if (threads == 1)
            reference = message;
        else
            EXPECT_EQ(message, reference);
    }
}

// A surging fairlead that fails (the library's error, naming it and the evaluation) at
// its evaluation number ".failAt". (It throws without the console frame, which two
// workers failing at once would print into the test's capture of the console together.)
class failingSineBC : public sineBC {
public:
    failingSineBC(reader& r, const std::string& name)
        : sineBC(r, name), m_name(name), m_failAt(reader::read(r.input(), name + ".failAt", 0)) {}
    void evaluate(const double& t) override {
        if (++m_calls == m_failAt)
            throw tarvoError(m_name + " fails at evaluation " + std::to_string(m_calls));
        sineBC::evaluate(t);
    }
    std::string m_name;
    int m_failAt;
    int m_calls = 0;
};

TEST(mooringSystemThreads, aFailureInsideAStepIsThatOfTheEarliestStageAsOnOneThread) {
    // Two fairleads fail one evaluation apart, the later one on the first line: with a
    // whole RK3 step per hand-out the first line's group may fail in a later stage of the
    // same step before the other's; the run must stop with the failure one thread meets.
    bcFactory::getRegistry()["failingSine"] = &bcMaker<failingSineBC>::create;
    std::string reference;
    for (int threads : {1, 3}) {
        SCOPED_TRACE("threads = " + std::to_string(threads));
        std::string deck = multiLineDeck(threads, false);
        deck.replace(deck.find("bc2.mode = sine;"), 16, "bc2.mode = failingSine;");
        deck.replace(deck.find("bc4.mode = sine;"), 16, "bc4.mode = failingSine;");
        systemTest::run r(deck + "bc4.failAt = 40;\nbc2.failAt = 41;\n");
        EXPECT_EQ(r.m_system.grouped(), threads > 1);
        std::string message;
        try {
            r.solve();
        } catch (const tarvoError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("bc4 fails at evaluation 40"), std::string::npos) << message;
        if (threads == 1)
            reference = message;
        else
            EXPECT_EQ(message, reference);
    }
}

TEST(mooringSystemThreads, commandLineCountWinsOverTheInputKey) {
    tarvoTest::tempDir dir;
    const std::string input = dir.write("case.m", multiLineDeck(2, false));
    const std::string out = dir.file("out");
    for (const char* j : {"", "3"}) {
        std::vector<const char*> argv = {"tarvo", "-f", input.c_str(), "-o", out.c_str()};
        if (*j) {
            argv.push_back("-j");
            argv.push_back(j);
        }
        tarvoTest::coutCapture capture;
        reader in(int(argv.size()), argv.data());
        mooringSystem system(0);
        system.initialise(in);
        EXPECT_EQ(system.threads(), *j ? 3 : 2);
        EXPECT_EQ(system.workers(), *j ? 3 : 2);
    }
}

// Builds a system from the deck with the given command-line additions.
void initialiseWith(const std::string& input, const std::string& out,
                    std::vector<const char*> extra) {
    std::vector<const char*> argv = {"tarvo", "-f", input.c_str(), "-o", out.c_str()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    reader in(int(argv.size()), argv.data());
    mooringSystem system(0);
    system.initialise(in);
}

TEST(mooringSystemThreadsDeath, badCountsAreFatalAndNameTheirSource) {
    tarvoTest::tempDir dir;
    const std::string input = dir.write("case.m", multiLineDeck(0, false));
    const std::string out = dir.file("out");
    TARVO_EXPECT_FATAL(initialiseWith(input, out, {}), "threads");
    for (const char* j : {"0", "two", "2x"})
        TARVO_EXPECT_FATAL(initialiseWith(input, out, {"-j", j}),
                           tarvoTest::literal(std::string("-j ") + j + ": the thread count"));
}

} // namespace
