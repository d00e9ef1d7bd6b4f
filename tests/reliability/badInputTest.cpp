// Bad input through the stand-alone driver: every value that would crash, hang
// or give a meaningless run ends it with exit status 1 and a message naming the
// key (or the object), never with a signal or a time-out.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "driverRun.h"
#include "testUtils.h"

namespace {

using reliabilityTest::buoyDeck;
using reliabilityTest::lineDeck;

struct badCase {
    const char* name;
    const char* deck;     // template the assignment is put on top of
    const char* first;    // the bad assignment(s)
    const char* expected; // text the message must hold (usually the key)
};

// Each case starts the driver as its own process in a fresh directory, so a crash or a hang ends
// that run and not the test program.
class badInput : public ::testing::TestWithParam<badCase> {};

TEST_P(badInput, stopsWithStatus1NamingTheKey) {
    const badCase& c = GetParam();
    tarvoTest::tempDir dir;
    dir.write("case.m", reliabilityTest::deck(c.deck, c.first));
    const reliabilityTest::runResult run =
        reliabilityTest::runDriver({"-f", "case.m", "-o", "results"}, dir.path());
    // A time-out, a signal and a wrong exit status are checked apart, so that a failure tells
    // which of the three happened.
    EXPECT_FALSE(run.timedOut) << "hangs on " << c.first;
    EXPECT_EQ(run.signal, 0) << "crashes on " << c.first << ":\n" << run.output;
    EXPECT_TRUE(run.fatal()) << "exit status " << run.status << " on " << c.first << ":\n"
                             << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos)
        << "the message does not name " << c.expected << ":\n"
        << run.output;
    // A finished run prints this text, as baseDecksRun checks; its absence shows that the driver
    // stopped before the end and did not merely complain on the way.
    EXPECT_EQ(run.output.find("simulation ended"), std::string::npos);
}

// Names become test names, so they must be unique and free of punctuation. vertexLocations takes
// four numbers per vertex, its number and x, y, z, so seven values cannot be split. 99999999999
// exceeds a 32-bit int and 1e999 exceeds a double. The message shows a comma as a space, hence 350
// 5 for 350,5. Some cases need more than one line, such as staticSolver.relax = 1 ahead of the bad
// staticSolver.cfl. The expected text need not be the key: an EA of 1e300 is reported through the
// number of steps.
const badCase badCases[] = {
    // Input language: text that is not a finite number, for scalars and lists.
    {"nanLength", lineDeck, "cable1.length = nan;", "cable1.length"},
    {"infEndTime", lineDeck, "time.end = inf;", "time.end"},
    {"wordForEA", lineDeck, "cableType1.materialModel.EA = stiff;", "materialModel.EA"},
    {"overflowingNumber", lineDeck, "cableType1.gamma0 = 1e999;", "cableType1.gamma0"},
    {"wordForElementCount", lineDeck, "cable1.mesh.N = ten;", "cable1.mesh.N"},
    {"intOutOfRange", lineDeck, "cable1.mesh.N = 99999999999;", "cable1.mesh.N"},
    {"wordInList", lineDeck, "vertexLocations = [1 0 0 -100 2 320 0 x];", "vertexLocations"},
    {"nanInAmplitude", lineDeck, "bc2.amplitude = [nan 0 0];", "bc2.amplitude"},
    // Input language: trailing text after a number, and decimals for whole numbers.
    {"exponentForElementCount", lineDeck, "cable1.mesh.N = 1e9;", "cable1.mesh.N = 1e9"},
    {"decimalForElementCount", lineDeck, "cable1.mesh.N = 2.5;", "cable1.mesh.N = 2.5"},
    {"lettersAfterElementCount", lineDeck, "cable1.mesh.N = 20abc;", "cable1.mesh.N = 20abc"},
    {"decimalDimension", lineDeck, "dimensionNumber = 2.9;", "dimensionNumber = 2.9"},
    {"commaAsDecimalPoint", lineDeck, "cable1.length = 350,5;", "cable1.length = 350 5"},
    {"unitAfterLength", lineDeck, "cable1.length = 350m;", "cable1.length = 350m"},
    {"wordsInBracketedLength", lineDeck, "cable1.length = [350 x 3];", "cable1.length"},
    {"strayTextAfterStatement", lineDeck, "cable1.length = 350; 5", "cable1.length"},
    // Global settings.
    {"negativeWaterDensity", lineDeck, "waterDensity = -1000;", "waterDensity"},
    {"negativeAirDensity", lineDeck, "airDensity = -1;", "airDensity"},
    {"gravityOfTwoValues", lineDeck, "gravity = [0 -9.81];", "gravity"},
    {"dimensionFour", lineDeck, "dimensionNumber = 4;", "dimensionNumber"},
    // Order library (a count below 2 crashed the set-up).
    {"noAddedQuadraturePoints", lineDeck, "numLib.qPointsAdded = 0;", "numLib.qPointsAdded"},
    {"negativeAddedPoints", lineDeck, "numLib.qPointsAdded = -1;", "numLib.qPointsAdded"},
    {"hugeOrder", lineDeck, "numLib.pMax = 100000;", "numLib.pMax"},
    {"unknownFamily", lineDeck, "numLib.pType = 2;", "numLib.pType"},
    // Time.
    {"zeroStep", lineDeck, "time.dt = 0;", "time.dt"},
    {"negativePrintInterval", lineDeck, "print.dt = -0.1;", "print.dt"},
    {"endBeforeStart", lineDeck, "time.end = -1;", "time.end"},
    {"startAfterEnd", lineDeck, "time.start = 5;", "time.start"},
    {"endlessRecords", lineDeck, "print.dt = 1e-300;", "print.dt"},
    {"stepLostInPrintInterval", lineDeck, "time.dt = 1e-300;", "time.dt"},
    {"stepTooSmallToEnd", lineDeck, "cableType1.materialModel.EA = 1e300;", "1e12 steps"},
    // Vertices and conditions.
    {"vertexListOfSeven", lineDeck, "vertexLocations = [1 0 0 -100 2 320 0];", "vertexLocations"},
    {"amplitudeOfTwo", lineDeck, "bc2.amplitude = [5 0];", "bc2.amplitude"},
    {"typeOfTwo", lineDeck, "bc2.type = [dirichlet dirichlet];", "bc2.type"},
    {"negativeRamp", lineDeck, "bc2.rampTime = -1;", "bc2.rampTime"},
    {"staggerAboveOne", lineDeck, "API.staggerTimeFraction = 2;", "API.staggerTimeFraction"},
    {"unlistedVertex", lineDeck, "bc2.vertex = 7;", "bc2"},
    {"hugeVertexNumber", lineDeck, "vertexLocations = [1e300 0 0 -100 2 320 0 -10];",
     "vertex number 1e+300"},
    {"negativeHugeVertexNumber", lineDeck, "vertexLocations = [-3e9 0 0 -100 2 320 0 -10];",
     "vertex number -3e+09"},
    {"fractionalVertexNumber", lineDeck, "vertexLocations = [1.5 0 0 -100 2 320 0 -10];",
     "vertex number 1.5"},
    {"vertexFarAway", lineDeck, "vertexLocations = [1 1e300 0 -100 2 320 0 -10];",
     "vertex 1 at x = 1e+300"},
    {"duplicateVertexNumber", lineDeck, "vertexLocations = [1 0 0 -100 1 320 0 -10];",
     "lists vertex 1 twice"},
    // Cable type and material.
    {"negativeMassPerLength", lineDeck, "cableType1.gamma0 = -110;", "cableType1.gamma0"},
    {"zeroMassPerLength", lineDeck, "cableType1.gamma0 = 0;", "cableType1.gamma0"},
    {"zeroDiameter", lineDeck, "cableType1.diameter = 0;", "cableType1.diameter"},
    {"negativeArea", lineDeck, "cableType1.area = -0.01;", "cableType1.area"},
    {"zeroDensity", lineDeck, "cableType1.rho = 0;", "cableType1.rho"},
    {"negativeDrag", lineDeck, "cableType1.CDn = -1.2;", "cableType1.CDn"},
    {"negativeAddedMass", lineDeck, "cableType1.CMn = -1;", "cableType1.CMn"},
    {"zeroEA", lineDeck, "cableType1.materialModel.EA = 0;", "materialModel.EA"},
    {"negativeEA", lineDeck, "cableType1.materialModel.EA = -5e8;", "materialModel.EA"},
    {"negativeDamping", lineDeck, "cableType1.materialModel.xi = -1;", "materialModel.xi"},
    {"negativeBending", lineDeck, "cableType1.materialModel.EI = -1;", "materialModel.EI"},
    // Cable.
    {"negativeLength", lineDeck, "cable1.length = -350;", "cable1.length"},
    {"zeroLength", lineDeck, "cable1.length = 0;", "cable1.length"},
    {"zeroElements", lineDeck, "cable1.mesh.N = 0;", "cable1.mesh.N"},
    {"billionElements", lineDeck, "cable1.mesh.N = 1000000000;", "cable1.mesh.N"},
    {"nonDimensionaliseTwo", lineDeck, "cable1.nonDimensionalise = 2;", "nonDimensionalise"},
    {"missingStartVertex", lineDeck, "cable1.startVertex = abc;", "cable1.startVertex"},
    {"refinementBeyondMemory", lineDeck, "cable1.adaptivity = 2;\nadaptivity.hMaxLevel = 40;",
     "adaptivity.hMaxLevel"},
    // Environment.
    {"negativeGroundStiffness", lineDeck, "ground.stiffness = -1;", "ground.stiffness"},
    {"negativeGroundDamping", lineDeck, "ground.dampingCoeff = -1;", "ground.dampingCoeff"},
    {"zeroFrictionSpeed", lineDeck, "ground.vc = 0;", "ground.vc"},
    {"negativeAveraging", lineDeck, "ground.averageN = -1;", "ground.averageN"},
    {"negativeWaveDepth", lineDeck, "wave.depth = -10;", "wave.depth"},
    {"waveVectorOfThree", lineDeck, "wave.k = [0.1 0 0];", "wave.k"},
    // Static solver.
    {"zeroStaticCourant", lineDeck, "staticSolver.relax = 1;\nstaticSolver.cfl = 0;",
     "staticSolver.cfl"},
    {"relaxFactorAboveOne", lineDeck, "staticSolver.relax = 1;\nstaticSolver.relaxFactor = 2;",
     "staticSolver.relaxFactor"},
    // Bodies and the pre-strained start.
    {"negativeBodyMass", buoyDeck, "rb1.mass = -200;", "rb1.mass"},
    {"nanBodyMass", buoyDeck, "rb1.mass = nan;", "rb1.mass"},
    {"noMassAtAll", buoyDeck, "rb1.mass = 0;\nrb1.CM = 0;", "rb1.mass"},
    {"negativeBodyVolume", buoyDeck, "rb1.volume = -1;", "rb1.volume"},
    {"negativeBodyDrag", buoyDeck, "rb1.CD = -1;", "rb1.CD"},
    {"negativeBodyAddedMass", buoyDeck, "rb1.CM = -0.5;", "rb1.CM"},
    {"negativeBodyArea", buoyDeck, "rb1.area = -1;", "rb1.area"},
    {"initialPositionOfTwo", buoyDeck, "rb1.initialState.r = [1 2];", "rb1.initialState.r"},
    {"strainOfMinusOne", buoyDeck, "cable1.IC.eps0 = -1;", "cable1.IC.eps0"},
    {"twoBodiesOnOneVertex", buoyDeck, "rb2.vertex = 2;\nrb2.mass = 10;\nrb2.volume = 0.1;",
     "Vertex 2 is held by rigid body rb2 and by rigid body rb1"},
    {"bodyVertexListedTwice", buoyDeck, "rb1.slaves = [2];\nrb1.slavePositions = [0 0 1];",
     "rb1 names one of its vertices twice"},
};

// The third argument turns each case's name into the test name, so a failure shows the case and
// not an index.
INSTANTIATE_TEST_SUITE_P(cases, badInput, ::testing::ValuesIn(badCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Object names become file names: no separator or other character may reach one,
// and no two objects may claim one file.
struct nameCase {
    const char* name;
    const char* deck;
    const char* first;
    // Part of the offending name, or the file that two objects would share.
    const char* expected;
};

class objectName : public ::testing::TestWithParam<nameCase> {};

TEST_P(objectName, isAnInputErrorAndWritesNothingOutside) {
    const nameCase& c = GetParam();
    tarvoTest::tempDir dir;
    dir.write("case.m", reliabilityTest::deck(c.deck, c.first));
    // The results go one level down, so the entries that may appear at the top are known in
    // advance. The parent directory is made here, and without it the run would not test the name,
    // hence the assertion.
    ASSERT_EQ(mkdir(dir.file("deep").c_str(), 0777), 0);
    const reliabilityTest::runResult run =
        reliabilityTest::runDriver({"-f", "case.m", "-o", "deep/results"}, dir.path());
    EXPECT_TRUE(run.fatal()) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    // Nothing but the input, the console log and the results tree.
    DIR* top = opendir(dir.path().c_str());
    // readdir must not be called on a null stream, so the test ends here if the directory cannot
    // be opened.
    ASSERT_NE(top, nullptr);
    // readdir gives the entries in no fixed order and returns null at the end, so each one is
    // compared with the allowed set.
    for (dirent* e = readdir(top); e; e = readdir(top)) {
        const std::string entry = e->d_name;
        // An expectation and not an assertion: the loop goes on, reports every stray file and
        // still reaches closedir.
        EXPECT_TRUE(entry == "." || entry == ".." || entry == "case.m" || entry == "driver.log" ||
                    entry == "deep")
            << "unexpected file " << entry;
    }
    closedir(top);
}

// In C++ source "rb2\\x" stands for one backslash. The last case has no forbidden character:
// cable1 writes its mesh to cable1_mesh.dat, which is also the file an object called cable1_mesh
// would claim. It gets a type and both vertices so that the clash, and not a missing value, is
// what stops the run.
const nameCase nameCases[] = {
    {"cableUpTwoDirectories", lineDeck, "cable1/../../x.length = 10;", "cable1/"},
    {"cableWithSlash", lineDeck, "cable2/x.length = 10;", "cable2/x"},
    {"bodyWithBackslash", buoyDeck, "rb2\\x.mass = 1;", "rb2\\x"},
    {"conditionWithQuote", lineDeck, "bc3'x.mode = fixed;", "bc3'x"},
    {"conditionWithColon", lineDeck, "bc3:x.mode = fixed;", "bc3:x"},
    {"cableClaimsAnotherCablesFile", lineDeck,
     "cable1_mesh.typeNumber = 1;\ncable1_mesh.startVertex = 1;\ncable1_mesh.endVertex = 2;",
     "cable1_mesh.dat"},
};

INSTANTIATE_TEST_SUITE_P(cases, objectName, ::testing::ValuesIn(nameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that are no input of a case: nothing to simulate, or bytes of no text.
TEST(badInput, fileWithoutObjectsOrOfBinaryBytesIsFatal) {
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the E would become part of it.
    const char bytes[] = "\x7f"
                         "ELF\x02\x01\x01\0\0\0\x03\0>\0\x01\0\0\0time.end = 1;\n";
    // The length is given explicitly because the bytes contain zeros, at which a plain string
    // conversion would stop. The - 1 leaves out the terminator added by the compiler.
    const std::string binary(bytes, sizeof bytes - 1);
    // The first text has valid assignments but no object, the second only a comment. The binary
    // text also defines no object, yet it has to be reported as no text file, so that check must
    // come first.
    const struct {
        std::string text;
        const char* expected;
    } files[] = {{"time.end = 0.2;\nprint.dt = 0.1;\ngravity = 1;\n", "nothing to simulate"},
                 {"% a comment only\n", "nothing to simulate"},
                 {binary, "it is no text file"}};
    for (const auto& f : files) {
        tarvoTest::tempDir dir;
        dir.write("case.m", f.text);
        const reliabilityTest::runResult run =
            reliabilityTest::runDriver({"-f", "case.m", "-o", "results"}, dir.path());
        EXPECT_TRUE(run.fatal()) << "exit status " << run.status << ":\n" << run.output;
        EXPECT_NE(run.output.find(f.expected), std::string::npos) << run.output;
        // The message has to name the input file as well as the reason.
        EXPECT_NE(run.output.find("case.m"), std::string::npos) << run.output;
    }
}

// A restart from a mesh file whose line announces 2^31 - 1 modes (a count that
// overflowed the record sizes) stops with a message, by exit, not by a signal.
TEST(badInput, restartFromAMeshLineOfAbsurdModeCountIsFatal) {
    tarvoTest::tempDir dir;
    dir.write("case.m", reliabilityTest::deck(lineDeck, ""));
    // A complete run first writes a valid mesh file; the restart would have nothing to read if it
    // failed.
    ASSERT_EQ(reliabilityTest::runDriver({"-f", "case.m", "-o", "results"}, dir.path()).status, 0);
    const std::string path = dir.file("results/cable1_mesh.dat");
    std::string mesh = tarvoTest::readFile(path);
    std::string::size_type line = 0;
    while (line < mesh.size()) { // field 3 of every line: the mode count
        // Fields are separated by tabs: a is the start of field 2, b the start of field 3 and c
        // the tab that ends it. For a line "0\t5\t3\t7" at offset 0 they are 2, 4 and 5, so just
        // the 3 is replaced.
        const auto a = mesh.find('\t', line) + 1, b = mesh.find('\t', a) + 1;
        const auto c = mesh.find('\t', b);
        mesh.replace(b, c - b, "2147483647");
        // The end of the line is searched only after the replacement, because the longer number
        // has moved it. The offset line itself stays valid, as the change lies behind it.
        line = mesh.find('\n', line) + 1;
        // Without a last newline find returns npos, and npos + 1 wraps to 0; the break keeps the
        // loop from starting over at the first line.
        if (line == 0) break;
    }
    dir.write("results/cable1_mesh.dat", mesh);
    // The restart uses the same output directory, where the changed mesh file lies, and resumes at
    // 0.1, inside the time covered by the first run.
    const reliabilityTest::runResult run = reliabilityTest::runDriver(
        {"-f", "case.m", "-o", "results", "-startState", "-time.start", "0.1", "-time.end", "0.2"},
        dir.path());
    // An overflowing size could also end the process by a signal, so this is checked apart from
    // the exit status.
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_TRUE(run.fatal()) << "exit status " << run.status << ":\n" << run.output;
    EXPECT_NE(run.output.find("cable1_mesh.dat"), std::string::npos) << run.output;
}

// Physics that is most likely a slip in the input runs, with a warning that
// names the cause; the base decks draw none of these warnings.
struct warnCase {
    const char* name;
    const char* deck;
    const char* first;
    const char* expected;
};

// The counterpart of badInput: these values are possible but unlikely, so the run has to warn and
// not refuse them.
class implausibleInput : public ::testing::TestWithParam<warnCase> {};

TEST_P(implausibleInput, warnsNamingTheCause) {
    const warnCase& c = GetParam();
    tarvoTest::tempDir dir;
    // END is set to 0.02 in the deck, a tenth of the 0.2 that the base decks reach, since the
    // warning does not need a long run.
    dir.write("case.m", reliabilityTest::deck(c.deck, c.first, {{"END", "0.02"}}));
    const reliabilityTest::runResult run =
        reliabilityTest::runDriver({"-f", "case.m", "-o", "results"}, dir.path());
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
}

// The expected texts stop in the middle of a number, such as 0.0198 or 16, so that further digits
// and the unit do not matter. A density of 25000 lies above 20 times that of water, about 20000. A
// start strain of 0.16 is reported as 16, in per cent.
const warnCase warnCases[] = {
    {"diameterInMillimetres", lineDeck, "cableType1.diameter = 84;",
     "WARNING: The line type cableType1 of cable1 has the density 0.0198"},
    {"denserThanSteelTwice", lineDeck, "cableType1.rho = 25000;", "more than 20 times the water"},
    {"noGravity", buoyDeck, "gravity = 0;", "WARNING: The input gives no gravity"},
    {"largeStartStrain", buoyDeck, "cable1.IC.eps0 = 0.16;",
     "WARNING: The start state of cable1 is stretched by up to 16"},
};

INSTANTIATE_TEST_SUITE_P(cases, implausibleInput, ::testing::ValuesIn(warnCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The base decks run: the failures above come from the one bad value.
TEST(badInput, baseDecksRun) {
    // Both decks run with no extra assignment.
    for (const char* deck : {lineDeck, buoyDeck}) {
        tarvoTest::tempDir dir;
        dir.write("case.m", reliabilityTest::deck(deck, ""));
        const reliabilityTest::runResult run =
            reliabilityTest::runDriver({"-f", "case.m", "-o", "results"}, dir.path());
        // The status counts only if the process exited by itself, so both are required.
        EXPECT_TRUE(run.exited && run.status == 0) << run.output;
        EXPECT_NE(run.output.find("simulation ended at t = 0.2 s."), std::string::npos);
        // These are parts of the warnings expected in warnCases; finding none of them here ties
        // those warnings to the changed value.
        for (const char* warning : {"has the density", "no gravity", "is stretched by"})
            EXPECT_EQ(run.output.find(warning), std::string::npos) << run.output;
    }
}

} // namespace
