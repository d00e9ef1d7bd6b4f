// Restarting a cable from its result files, in place (mode a) and from another
// directory (mode c), text and binary: the state read back, the records
// carried over, incomplete records of a stopped run, cleaning and re-reading.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "cableFixture.h"
#include "io/printer.h"
#include "io/resultsDirectory.h"

using cableTest::deck;

namespace {

const char* const fileNames[8] = {
    "cable1.dat",         "cable1_mesh.dat",    "cable1_position.dat", "cable1_velocity.dat",
    "cable1_tangent.dat", "cable1_tension.dat", "cable1_strain.dat",   "cable1_strainRate.dat"};

/// A cable built from deck in an existing results directory (a run of its own).
struct run {
    numLib lib{4, 0, 2};
    std::unique_ptr<reader> in;
    std::unique_ptr<cable> c;
    run(const std::string& directory, const deck& input) {
        std::ofstream(directory + "/setup.txt") << input.text();
        in = std::make_unique<reader>(directory);
        tarvoTest::useSettings(*in);
        c = std::make_unique<cable>(*in, input.key, lib);
    }
};

/// The state of time t: unknowns and lag that name t, fields evaluated from them.
void setState(cable& c, double t) {
    cableState& s = c.m_state;
    for (int i = 0; i < s.m_size; ++i)
        s.m_q[0][i] = (i % 7 == 0 ? 1.0 : 0.01) + t / 3.0 + 1e-3 * i;
    for (int i = 0; i < s.m_blockSize; ++i)
        s.m_lag[i] = -t / 7.0 - 1e-4 * i;
    c.getStrain();
    c.getTension(t);
}

void printAt(cable& c, double t) {
    setState(c, t);
    c.print(t);
}

deck inputFor(bool binary, int nel = 2) {
    deck input;
    input.nel = nel;
    input.extra = binary ? "print.format = binary;\n" : "print.format = ascii;\n";
    return input;
}

/// Keep flags of the time history times, as the system finds them at close.
std::vector<bool> keepFlags(const std::string& times) {
    std::istringstream in(times);
    std::vector<bool> keep;
    EXPECT_FALSE(reader::checkCausality(in, keep));
    return keep;
}

/// Cuts the last bytes off a file, as a run stopped while writing would leave it.
void chop(const std::string& path, long bytes) {
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    ASSERT_EQ(truncate(path.c_str(), info.st_size - bytes), 0) << path;
}

struct restartCase {
    const char* name;
    char mode;
    bool binary;
};

class cableRestart : public ::testing::TestWithParam<restartCase> {};

} // namespace

// Run A writes 0, 0.5, 1. Run B writes 0, 0.5, restarts from record 2 and writes 0.5, 1;
// after cleaning its files are byte for byte A's.
TEST_P(cableRestart, restartThenCleaningGivesTheFilesOfAnUninterruptedRun) {
    cableTest::setGlobals();
    const restartCase& rc = GetParam();
    tarvoTest::tempDir dir;
    for (const char* sub : {"A", "B", "C"})
        mkdir(dir.file(sub).c_str(), 0777);
    const deck input = inputFor(rc.binary);
    {
        run a(dir.file("A"), input);
        a.c->printOpen(*a.in, -1, 't');
        for (double t : {0.0, 0.5, 1.0})
            printAt(*a.c, t);
        a.c->printClose();
    }
    {
        run b(dir.file("B"), input);
        b.c->printOpen(*b.in, -1, 't');
        for (double t : {0.0, 0.5})
            printAt(*b.c, t);
        b.c->printClose();
    }
    const std::string target = dir.file(rc.mode == 'a' ? "B" : "C");
    run restarted(target, input);
    restarted.in->sourcename() = dir.file("B");
    cable& c = *restarted.c;
    for (int i = 0; i < c.m_state.m_size; ++i)
        c.m_state.m_q[0][i] = -99.0;
    c.printOpen(*restarted.in, 2, rc.mode, 0.5);

    // The state of record 2, to the 16 digits of a text record.
    run reference(dir.file("A"), input);
    setState(*reference.c, 0.5);
    for (int i = 0; i < c.m_state.m_size; ++i)
        ASSERT_TRUE(tarvoTest::near(c.m_state.m_q[0][i], reference.c->m_state.m_q[0][i], 0.0,
                                    rc.binary ? 0.0 : 1e-15))
            << i;
    for (int i = 0; i < c.m_state.m_blockSize; ++i)
        ASSERT_TRUE(tarvoTest::near(c.m_state.m_lag[i], reference.c->m_state.m_lag[i], 0.0,
                                    rc.binary ? 0.0 : 1e-15))
            << i;

    for (double t : {0.5, 1.0})
        printAt(c, t);
    EXPECT_TRUE(c.printCloseAndClean(target, keepFlags("0\n0.5\n0.5\n1\n")));
    for (const char* name : fileNames)
        EXPECT_EQ(tarvoTest::readFile(target + "/" + name),
                  tarvoTest::readFile(dir.file("A") + "/" + name))
            << name;
    if (rc.mode == 'c') { // the source is only read
        EXPECT_EQ(tarvoTest::readFile(dir.file("B/cable1_mesh.dat")),
                  tarvoTest::readFile(dir.file("A/cable1_mesh.dat")));
    }
}

INSTANTIATE_TEST_SUITE_P(modes, cableRestart,
                         ::testing::Values(restartCase{"inPlaceText", 'a', false},
                                           restartCase{"inPlaceBinary", 'a', true},
                                           restartCase{"copiedText", 'c', false},
                                           restartCase{"copiedBinary", 'c', true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct stoppedRunCase {
    const char* name;
    bool binary;
    const char* file; // the file whose last record is cut short
};

class cableStoppedRun : public ::testing::TestWithParam<stoppedRunCase> {};

} // namespace

// A run stopped while writing its third record: two records are complete, the file cut
// short is named, reading the third is fatal, and cutting leaves two whole records.
TEST_P(cableStoppedRun, incompleteLastRecordIsFoundCutAndNeverRead) {
    cableTest::setGlobals();
    const stoppedRunCase& sc = GetParam();
    tarvoTest::tempDir dir;
    mkdir(dir.file("A").c_str(), 0777);
    mkdir(dir.file("B").c_str(), 0777);
    const deck input = inputFor(sc.binary);
    for (const char* sub : {"A", "B"}) {
        run r(dir.file(sub), input);
        r.c->printOpen(*r.in, -1, 't');
        printAt(*r.c, 0.0);
        printAt(*r.c, 0.5);
        if (std::string(sub) == "B") printAt(*r.c, 1.0);
        r.c->printClose();
    }
    chop(dir.file(std::string("B/") + sc.file), 3);

    run b(dir.file("B"), input);
    std::string shortest;
    EXPECT_EQ(b.c->countRecords(dir.file("B"), shortest), 2);
    EXPECT_EQ(shortest, dir.file(std::string("B/") + sc.file));
    if (std::string(sc.file) == "cable1.dat") {
        TARVO_EXPECT_FATAL(b.c->printOpen(*b.in, 3, 'a', 1.0), "Cannot read record 3 of");
    }

    ASSERT_TRUE(b.c->cutRecords(dir.file("B"), 2));
    for (const char* name : fileNames)
        EXPECT_EQ(tarvoTest::readFile(dir.file(std::string("B/") + name)),
                  tarvoTest::readFile(dir.file(std::string("A/") + name)))
            << name;
    EXPECT_EQ(b.c->countRecords(dir.file("B"), shortest), 2);
}

INSTANTIATE_TEST_SUITE_P(
    cases, cableStoppedRun,
    ::testing::Values(stoppedRunCase{"textState", false, "cable1.dat"},
                      stoppedRunCase{"binaryState", true, "cable1.dat"},
                      stoppedRunCase{"textStrainRate", false, "cable1_strainRate.dat"},
                      stoppedRunCase{"binaryPosition", true, "cable1_position.dat"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(cableRestart, textRecordWithTooFewFieldsIsFatal) {
    cableTest::setGlobals();
    tarvoTest::tempDir dir;
    {
        run r(dir.path(), inputFor(false));
        r.c->printOpen(*r.in, -1, 't');
        printAt(*r.c, 0.0);
        r.c->printClose();
    }
    // A whole line, but one value short.
    std::string text = tarvoTest::readFile(dir.file("cable1.dat"));
    text = text.substr(0, text.rfind('\t')) + "\n";
    dir.write("cable1.dat", text);
    run b(dir.path(), inputFor(false));
    std::string shortest;
    EXPECT_EQ(b.c->countRecords(dir.path(), shortest), 0);
    TARVO_EXPECT_FATAL(b.c->printOpen(*b.in, 1, 'a'), "Cannot read record 1 of");
}

TEST(cableRestart, recordOfAnotherTimeThanTheTimeFileIsFatal) {
    cableTest::setGlobals();
    tarvoTest::tempDir dir;
    {
        run r(dir.path(), inputFor(true));
        r.c->printOpen(*r.in, -1, 't');
        printAt(*r.c, 0.0);
        printAt(*r.c, 0.5);
        r.c->printClose();
    }
    run b(dir.path(), inputFor(true));
    TARVO_EXPECT_FATAL(b.c->printOpen(*b.in, 2, 'a', 0.25),
                       "holds time 0.5, but line 2 of the time file holds 0.25");
}

// The single mesh line of a fixed mesh stands for every record: it survives a cleaning
// that drops the first record (a repeated first step), in text and binary form.
TEST(cableRestart, fixedMeshLineSurvivesCleaningOfTheFirstRecord) {
    cableTest::setGlobals();
    for (bool binary : {false, true}) {
        tarvoTest::tempDir dir;
        run r(dir.path(), inputFor(binary));
        r.c->printOpen(*r.in, -1, 't');
        for (double t : {0.0, 0.0, 0.5})
            printAt(*r.c, t);
        const std::string mesh = tarvoTest::readFile(dir.file("cable1_mesh.dat"));
        ASSERT_EQ(std::count(mesh.begin(), mesh.end(), '\n'), 1);
        EXPECT_TRUE(r.c->printCloseAndClean(dir.path(), keepFlags("0\n0\n0.5\n")));
        EXPECT_EQ(tarvoTest::readFile(dir.file("cable1_mesh.dat")), mesh) << binary;

        // ... and the cleaned files restart.
        run again(dir.path(), inputFor(binary));
        again.c->printOpen(*again.in, 2, 'a', 0.5);
        EXPECT_EQ(again.c->m_state.m_nModes, 10);
    }
}

// When one cleaned copy cannot be written, no file of the cable is changed.
TEST(cableRestart, failedCleaningLeavesEveryFileOfTheCable) {
    cableTest::setGlobals();
    tarvoTest::tempDir dir;
    run r(dir.path(), inputFor(true));
    r.c->printOpen(*r.in, -1, 't');
    for (double t : {0.0, 0.5, 0.5})
        printAt(*r.c, t);
    r.c->printClose();
    std::vector<std::string> before;
    for (const char* name : fileNames)
        before.push_back(tarvoTest::readFile(dir.file(name)));
    // Blocks that copy.
    mkdir(dir.file(resultsDirectory::temporaryName("cable1_tension.dat")).c_str(), 0777);

    tarvoTest::coutCapture capture;
    EXPECT_FALSE(r.c->printCloseAndClean(dir.path(), keepFlags("0\n0.5\n0.5\n")));
    EXPECT_NE(capture.str().find("Cannot create temporary file"), std::string::npos);
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(tarvoTest::readFile(dir.file(fileNames[f])), before[f]) << fileNames[f];
        if (f != 5) {
            EXPECT_NE(access(dir.file(resultsDirectory::temporaryName(fileNames[f])).c_str(), F_OK),
                      0)
                << fileNames[f];
        }
    }
}

// Results of a finer mesh than the input's: the mesh comes from the files and every
// point and mode array, and the fluid state, take its size.
TEST(cableRestart, meshOfTheFilesSizesTheArrays) {
    cableTest::setGlobals();
    tarvoTest::tempDir dir;
    {
        run r(dir.path(), inputFor(true, 3));
        r.c->printOpen(*r.in, -1, 't');
        printAt(*r.c, 0.0);
        r.c->printClose();
    }
    run b(dir.path(), inputFor(true, 1));
    cable& c = *b.c;
    c.printOpen(*b.in, 1, 'a', 0.0);
    const int nq = 18, N = 15;
    EXPECT_EQ(c.m_state.m_nElements, 3);
    EXPECT_EQ(c.m_state.m_nModes, N);
    EXPECT_EQ(c.m_state.m_nQuad, nq);
    EXPECT_GE(c.m_nodal.size(), 9u * nq);
    EXPECT_GE(c.m_tensionModes.size(), 3u * N);
    EXPECT_GE(c.m_strainRate.size(), std::size_t(nq));
    EXPECT_EQ(c.m_fluid.m_nPoints, nq);
    EXPECT_EQ(c.m_fluid.m_density.size(), std::size_t(nq));
    EXPECT_EQ(c.m_fluid.m_positions.size(), 3u * nq);
    // The fields of the restarted state can be evaluated: the last point is the cable's end.
    c.getStrain();
    run reference(dir.path(), inputFor(true, 3));
    setState(*reference.c, 0.0);
    for (int j = 0; j < 9 * nq; ++j)
        ASSERT_EQ(c.m_nodal[j], reference.c->m_nodal[j]) << j;
}

// reload reads any record, reloadNext the one after it; printing afterwards still appends.
TEST(cableRestart, reloadAndReloadNextReadRecordsAndLeaveWritingAtTheEnd) {
    cableTest::setGlobals();
    for (bool binary : {false, true}) {
        tarvoTest::tempDir dir;
        run r(dir.path(), inputFor(binary));
        cable& c = *r.c;
        c.printOpen(*r.in, -1, 't');
        for (double t : {0.0, 0.5, 1.0})
            printAt(c, t);
        EXPECT_EQ(c.reload(2), 0.5);
        const double second = c.m_state.m_q[0][3];
        EXPECT_EQ(c.reloadNext(), 1.0);
        EXPECT_NE(c.m_state.m_q[0][3], second);
        printAt(c, 1.5);
        EXPECT_EQ(c.reload(4), 1.5);
        TARVO_EXPECT_FATAL(c.reloadNext(), "Cannot read the next record");
        TARVO_EXPECT_FATAL(c.reload(5), "Cannot read record 5");
        c.printClose();
        std::string shortest;
        EXPECT_EQ(c.countRecords(dir.path(), shortest), 4) << binary;
    }
}
