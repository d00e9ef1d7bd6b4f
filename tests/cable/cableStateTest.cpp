// cableState: initial mesh from the input, sizing, lag, copy, save/load and the
// state and mesh records.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "cable/cableState.h"
#include "io/globals.h"
#include "io/reader.h"
#include "testUtils.h"

namespace {

// The first argument is the space dimension: with 3, the states below get 3 components each for
// position, tangent and momentum, 9 in all. Each test calls this before it builds a state, since
// the constructor is not handed the dimension and has to find it in the settings.
void setGlobals() {
    tarvoTest::setSettings(3, {0.0, 0.0, 0.0}, 1000.0, 1.0, 1e32);
}

/// A state built from the input text for the cable cable1 of length L.
struct stateFromInput {
    // The order matters: the text must be on disk before the reader opens the directory, and the
    // settings must be in place before the state sizes itself. qAdded is added to the polynomial
    // order to give the quadrature order of an element, so 4 + 1 = 5 points.
    stateFromInput(const std::string& text, double L, int qAdded) {
        dir.write("setup.txt", text);
        in = std::make_unique<reader>(dir.path());
        tarvoTest::useSettings(*in);
        state = std::make_unique<cableState>(*in, "cable1", L, qAdded);
    }
    // Members are destroyed in reverse order, so the state goes first, then the reader, and the
    // directory last. Moving dir below the others would remove the input file while the reader
    // still exists.
    tarvoTest::tempDir dir;
    std::unique_ptr<reader> in;
    std::unique_ptr<cableState> state;
};

/// Fills the active unknowns of stage k and the lag with distinct values.
void fill(cableState& s, double offset) {
    // Steps of 0.25 and 0.5 from whole offsets are exact in binary, so the tests can compare with
    // EXPECT_EQ. The lag is negative where the unknowns are positive, which shows up a mix-up of
    // the two arrays. Only m_size and m_blockSize entries are written, not the reserved room
    // behind them.
    for (int i = 0; i < s.m_size; ++i)
        s.m_q[s.m_k][i] = offset + 0.25 * i;
    for (int i = 0; i < s.m_blockSize; ++i)
        s.m_lag[i] = -offset - 0.5 * i;
}

} // namespace

// Sizes follow from 3 elements of order 4 on length 12. Each element is 12 / 3 = 4 long and has 5
// modes and 4 + 1 = 5 points, so there are 15 modes and 15 points. One block is 15 modes times 3
// dimensions = 45, and the three blocks together hold 135 unknowns. The lag is one block long, and
// capacity counts entries per block, not the total.
TEST(cableState, initialMeshFromInput) {
    setGlobals();
    stateFromInput f("cable1.mesh.N = 3;\n", 12.0, 1);
    const cableState& s = *f.state;
    EXPECT_EQ(s.m_dim, 3);
    EXPECT_EQ(s.m_nComponents, 9);
    ASSERT_EQ(s.m_nElements, 3);
    ASSERT_EQ(s.m_elements.size(), 3u);
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(s.m_elements[e].m_elementId, e);
        EXPECT_EQ(s.m_elements[e].m_polyOrder, 4);
        EXPECT_EQ(s.m_elements[e].m_quadOrder, 5);
        EXPECT_DOUBLE_EQ(s.m_elements[e].m_deltax, 4.0);
    }
    EXPECT_EQ(s.m_nModes, 15);
    EXPECT_EQ(s.m_nQuad, 15);
    EXPECT_EQ(s.m_blockSize, 45);
    EXPECT_EQ(s.m_size, 135);
    EXPECT_EQ(s.m_capacity, 45);
    EXPECT_EQ(s.m_lag.size(), 45u);
    for (int i = 0; i < s.m_size; ++i)
        EXPECT_EQ(s.m_q[0][i], 0.0);
}

struct meshInputCase {
    // The name becomes part of the test name, where googletest accepts only letters, digits and
    // underscores, and each one must be unique within the suite.
    const char* name;
    const char* input;
    int nel;
    bool elementWarning;
    bool orderMessage;
};

class cableStateMeshInput : public ::testing::TestWithParam<meshInputCase> {};

// The key with mesh in it wins over the short one, both for N and for P. In the last row P = 3
// alone would bring the order message, but mesh.P = 4 is the value looked at, so nothing is
// printed. Whatever the input asks for, the elements keep order 4.
TEST_P(cableStateMeshInput, elementCountAndOrderMessages) {
    setGlobals();
    const meshInputCase& c = GetParam();
    std::string out;
    // Declared outside the block so that the state outlives the capture, which is limited to the
    // construction. The text has to be fetched before the capture goes out of scope.
    std::unique_ptr<stateFromInput> f;
    {
        tarvoTest::coutCapture capture;
        f = std::make_unique<stateFromInput>(c.input, 6.0, 2);
        out = capture.str();
    }
    EXPECT_EQ(f->state->m_nElements, c.nel);
    for (const element& e : f->state->m_elements)
        EXPECT_EQ(e.m_polyOrder, 4);
    const std::string warning = "Warning no input to number of elements for cable: cable1.\n"
                                "Will use a single element. Specify:  cable1.mesh.N = <int>\n";
    const std::string order = "We're sorry, but polynomial order cannot be changed in this "
                              "version. P=4 is always used instead.\n";
    // Comparing the search result with the flag checks both directions: a message that is due must
    // be there, and one that is not due must be absent.
    EXPECT_EQ(out.find(warning) != std::string::npos, c.elementWarning) << out;
    EXPECT_EQ(out.find(order) != std::string::npos, c.orderMessage) << out;
}

INSTANTIATE_TEST_SUITE_P(
    cableState, cableStateMeshInput,
    ::testing::Values(
        meshInputCase{"meshN", "cable1.mesh.N = 4;\n", 4, false, false},
        meshInputCase{"plainN", "cable1.N = 2;\n", 2, false, false},
        meshInputCase{"meshNWins", "cable1.mesh.N = 3;\ncable1.N = 5;\n", 3, false, false},
        meshInputCase{"noCount", "", 1, true, false},
        meshInputCase{"order6", "cable1.N = 2;\ncable1.mesh.P = 6;\n", 2, false, true},
        meshInputCase{"order4", "cable1.N = 2;\ncable1.P = 4;\n", 2, false, false},
        meshInputCase{"meshPOverridesP",
                      "cable1.N = 2;\ncable1.P = 3;\n"
                      "cable1.mesh.P = 4;\n",
                      2, false, false}),
    [](const ::testing::TestParamInfo<meshInputCase>& i) { return std::string(i.param.name); });

// A missing count falls back to one element with a warning, but an explicit 0 stops the program,
// since the cable length could not be divided among the elements.
TEST(cableState, elementCountBelowOneIsFatal) {
    setGlobals();
    TARVO_EXPECT_FATAL(stateFromInput("cable1.mesh.N = 0;\n", 6.0, 2),
                       "cable1 needs at least one element");
}

TEST(cableState, setSizeReservesTheFinestMeshWithoutChangingTheActiveSize) {
    setGlobals();
    stateFromInput f("cable1.mesh.N = 2;\n", 6.0, 2);
    cableState& s = *f.state;
    fill(s, 1.0);
    // The first argument is the number of refinement levels, the second the highest order. Two
    // levels turn 2 elements into 8, and order 6 has 7 modes, so a block needs 8 * 7 * 3 = 168
    // entries and the three blocks 504. The mesh in use stays at 2 * 5 * 3 * 3 = 90 unknowns.
    s.setSize(2, 6);
    EXPECT_EQ(s.m_maxP, 6);
    EXPECT_EQ(s.m_maxElements, 8);
    EXPECT_EQ(s.m_capacity, 7 * 8 * 3);
    EXPECT_EQ(s.m_lag.size(), 168u);
    EXPECT_EQ(s.capacity(), 168 * 3);
    EXPECT_EQ(s.m_size, 90);
    // The last active unknown must survive the enlargement, so the values already held have to be
    // carried over into the larger store.
    EXPECT_EQ(s.m_q[0][89], 1.0 + 0.25 * 89);
}

TEST(cableState, cleanupSubStepsTakesTheTangentRateAsLagAndResetsTheStage) {
    setGlobals();
    // Two stages are requested before the state is built, because the test writes to index 1 of
    // m_q and m_qDot, which must exist by then.
    tarvoTest::setStages(2);
    stateFromInput f("cable1.mesh.N = 1;\n", 6.0, 2);
    cableState& s = *f.state;
    const int B = s.m_blockSize;
    // The 45 rates all differ, so the expected values show which block was taken. With B = 15 the
    // lag must come from entries 15 to 29, the tangent block: its first value is 1015, and 507.5
    // once the factor 0.5 of setAsLag is applied.
    for (int i = 0; i < s.m_size; ++i) {
        s.m_qDot[1][i] = 1000.0 + i;
        s.m_q[1][i] = 2.0 * i;
    }
    s.setAsLag(1, 0.5);
    for (int i = 0; i < B; ++i)
        EXPECT_DOUBLE_EQ(s.m_lag[i], 0.5 * (1000.0 + B + i));

    // The state is put on stage 1 as if a step had just ended. The cleanup must then store the
    // unscaled rate as lag, set both stage indices back to 0 and leave the unknowns of stage 1 in
    // stage 0, where the next step starts.
    s.m_k = s.m_kDot = 1;
    s.cleanupSubSteps(1);
    for (int i = 0; i < B; ++i)
        EXPECT_DOUBLE_EQ(s.m_lag[i], 1000.0 + B + i);
    EXPECT_EQ(s.m_k, 0);
    EXPECT_EQ(s.m_kDot, 0);
    for (int i = 0; i < s.m_size; ++i)
        EXPECT_EQ(s.m_q[0][i], 2.0 * i);

    s.clear();
    for (int i = 0; i < s.m_size; ++i)
        EXPECT_EQ(s.m_q[0][i], 0.0);
}

TEST(cableState, copyTakesMeshSizesUnknownsAndLag) {
    setGlobals();
    stateFromInput small("cable1.mesh.N = 1;\n", 6.0, 2);
    stateFromInput large("cable1.mesh.N = 3;\n", 9.0, 2);
    // Two levels on one element reserve room for 4, so the three elements of the larger state fit
    // before copy is called.
    small.state->setSize(2, 4);
    fill(*large.state, 3.0);
    small.state->copy(*large.state);
    const cableState& s = *small.state;
    EXPECT_EQ(s.m_nElements, 3);
    EXPECT_EQ(s.m_nModes, 15);
    // The quadrature count is 3 * (4 + 2) = 18 here, while the mode count stays at 3 * 5 = 15. The
    // element length must be 9 / 3 = 3 from the source, not the 6 of the target's own input.
    EXPECT_EQ(s.m_nQuad, 18);
    EXPECT_EQ(s.m_blockSize, 45);
    EXPECT_EQ(s.m_size, 135);
    ASSERT_EQ(s.m_elements.size(), 3u);
    EXPECT_DOUBLE_EQ(s.m_elements[2].m_deltax, 3.0);
    for (int i = 0; i < s.m_size; ++i)
        EXPECT_EQ(s.m_q[0][i], large.state->m_q[0][i]);
    for (int i = 0; i < s.m_blockSize; ++i)
        EXPECT_EQ(s.m_lag[i], large.state->m_lag[i]);
}

TEST(cableState, loadStateRestoresMeshSizesUnknownsAndLag) {
    setGlobals();
    stateFromInput f("cable1.mesh.N = 2;\n", 6.0, 2);
    cableState& s = *f.state;
    s.setSize(1, 4);

    // Nothing saved yet: loading keeps the state.
    fill(s, 1.0);
    s.loadState();
    EXPECT_EQ(s.m_size, 90);
    EXPECT_EQ(s.m_q[0][5], 1.0 + 0.25 * 5);

    s.saveState();
    // A mesh line holds the time, the element count, the total number of modes, the unrefined
    // element length, and then order, global level and local level for each element. Here 4
    // elements at global level 1 are each 3 / 2 = 1.5 long, and the unknowns grow from 90 to 180.
    // Loading has to undo the mesh as well as the values.
    s.readMesh("1\t4\t20\t3\t4\t1\t-1\t4\t1\t1\t4\t1\t-1\t4\t1\t1", 2);
    fill(s, 7.0);
    ASSERT_EQ(s.m_size, 180);
    s.loadState();
    EXPECT_EQ(s.m_nElements, 2);
    EXPECT_EQ(s.m_nModes, 10);
    EXPECT_EQ(s.m_nQuad, 12);
    EXPECT_EQ(s.m_blockSize, 30);
    EXPECT_EQ(s.m_size, 90);
    ASSERT_EQ(s.m_elements.size(), 2u);
    EXPECT_DOUBLE_EQ(s.m_elements[1].m_deltax, 3.0);
    EXPECT_EQ(s.m_elements[1].m_globalLevel, 0);
    for (int i = 0; i < s.m_size; ++i)
        EXPECT_EQ(s.m_q[0][i], 1.0 + 0.25 * i);
    for (int i = 0; i < s.m_blockSize; ++i)
        EXPECT_EQ(s.m_lag[i], -1.0 - 0.5 * i);
}

class cableStateRecord : public ::testing::TestWithParam<bool> {};

TEST_P(cableStateRecord, printThenReadModesRestoresUnknownsAndLagBitwise) {
    setGlobals();
    const bool binary = GetParam();
    stateFromInput f("cable1.mesh.N = 2;\n", 6.0, 2);
    cableState& s = *f.state;
    // Sine and cosine give numbers with full mantissas, which a text form with too few digits
    // would change. Simple fractions would not reveal that.
    for (int i = 0; i < s.m_size; ++i)
        s.m_q[0][i] = std::sin(1.0 + i) * 1e3;
    for (int i = 0; i < s.m_blockSize; ++i)
        s.m_lag[i] = std::cos(2.0 + i) / 7.0;
    recordBuffer buffer;
    s.print(buffer, 0.125, binary);
    // Binary mode keeps the stream from translating bytes that happen to look like line ends,
    // which would spoil the raw doubles.
    std::stringstream record(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(buffer.writeTo(record));
    if (binary) {
        // The record is the time followed by four blocks of 30 values, the three of the unknowns
        // and the lag: 121 doubles. No element count or level is stored with it, so the state that
        // reads it must already have the same mesh.
        EXPECT_EQ(record.str().size(), sizeof(double) * (1 + 4 * 3 * 10));
    }

    stateFromInput g("cable1.mesh.N = 2;\n", 6.0, 2);
    cableState& back = *g.state;
    EXPECT_EQ(back.readModes(record, binary), 0.125);
    // Text numbers are written in their shortest round-trip form: both forms read back exactly.
    for (int i = 0; i < s.m_size; ++i)
        EXPECT_EQ(back.m_q[0][i], s.m_q[0][i]) << i;
    for (int i = 0; i < s.m_blockSize; ++i)
        EXPECT_EQ(back.m_lag[i], s.m_lag[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(cableState, cableStateRecord, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             // The name of a parameterized test may not contain spaces or
                             // punctuation, so the flag is turned into a plain word.
                             return i.param ? "binary" : "text";
                         });

TEST(cableState, shortTextRecordLeavesTheRemainingUnknownsUnchanged) {
    setGlobals();
    stateFromInput f("cable1.mesh.N = 1;\n", 6.0, 2);
    cableState& s = *f.state;
    fill(s, 5.0);
    // After the time 2.5 come only three values for 45 unknowns. Entries 0 to 2 are replaced,
    // while entry 3 keeps 5.75 and the lag keeps its first value of -5.
    std::istringstream record("2.5\t-1\t-2\t-3\n");
    EXPECT_EQ(s.readModes(record, false), 2.5);
    EXPECT_EQ(s.m_q[0][0], -1.0);
    EXPECT_EQ(s.m_q[0][2], -3.0);
    EXPECT_EQ(s.m_q[0][3], 5.0 + 0.25 * 3);
    EXPECT_EQ(s.m_lag[0], -5.0);
}

TEST(cableState, meshLineRebuildsTheMesh) {
    setGlobals();
    stateFromInput f("cable1.mesh.N = 3;\n", 6.0, 1);
    cableState& s = *f.state;
    // The second element is at global level 1, so its length is 4 / 2 = 2. Its local level of -1
    // is kept as read. With one added point per order each element has 5 points, which makes 10
    // for the mesh.
    EXPECT_EQ(s.readMesh("0.5\t2\t10\t4.0\t4\t0\t0\t4\t1\t-1", 1), 0.5);
    ASSERT_EQ(s.m_elements.size(), 2u);
    EXPECT_EQ(s.m_nElements, 2);
    EXPECT_EQ(s.m_nModes, 10);
    EXPECT_EQ(s.m_nQuad, 10);
    EXPECT_EQ(s.m_blockSize, 30);
    EXPECT_EQ(s.m_size, 90);
    EXPECT_EQ(s.m_elements[0].m_quadOrder, 5);
    EXPECT_DOUBLE_EQ(s.m_elements[0].m_deltax, 4.0);
    EXPECT_DOUBLE_EQ(s.m_elements[1].m_deltax, 2.0);
    EXPECT_EQ(s.m_elements[1].m_localLevel, -1);
}

TEST(cableState, meshLineWithFewerElementsThanAnnouncedKeepsTheRest) {
    setGlobals();
    stateFromInput f("cable1.mesh.N = 2;\n", 6.0, 2);
    cableState& s = *f.state;
    // Three elements are announced but only one triple of order and levels follows. The first
    // becomes 2 / 2 = 1 long, the second keeps its 6 / 2 = 3, and the third is appended so that
    // the list has the announced length.
    s.readMesh("1\t3\t15\t2\t4\t1\t1", 2);
    ASSERT_EQ(s.m_elements.size(), 3u);
    EXPECT_DOUBLE_EQ(s.m_elements[0].m_deltax, 1.0);
    EXPECT_EQ(s.m_elements[0].m_localLevel, 1);
    EXPECT_DOUBLE_EQ(s.m_elements[1].m_deltax, 3.0); // as before
    // An appended element takes its position as id, so the last element is found by id.
    EXPECT_EQ(s.m_elements[2].m_elementId, 2);
}

// A count that no mesh holds (a damaged file) is no mesh line: nothing is sized by it.
TEST(cableState, meshLineWithAnAbsurdElementCountIsIgnored) {
    setGlobals();
    stateFromInput f("cable1.mesh.N = 2;\n", 6.0, 2);
    cableState& s = *f.state;
    // The first count is the largest 32-bit int, the second is just above ten million. Both the
    // parser and readMesh must turn them down before any memory is reserved for them, and the two
    // elements from the input stay in use.
    for (const char* count : {"2147483647", "10000001"}) {
        std::vector<element> elements;
        double t = -1.0;
        int nel = -1, N = -1;
        EXPECT_FALSE(cableState::parseMeshLine(std::string("1\t") + count + "\t5\t6\t4\t0\t0", 2,
                                               elements, t, nel, N))
            << count;
        EXPECT_TRUE(elements.empty());
        s.readMesh(std::string("1\t") + count + "\t5\t6\t4\t0\t0", 2);
        EXPECT_EQ(s.m_nElements, 2) << count;
        EXPECT_EQ(s.m_elements.size(), 2u) << count;
    }
}

TEST(cableState, readMeshFromAFileStopsAtItsEndReadyToAppend) {
    setGlobals();
    stateFromInput f("cable1.mesh.N = 2;\n", 6.0, 2);
    cableState& s = *f.state;
    const std::string path =
        f.dir.write("mesh.dat", "0\t2\t10\t3\t4\t0\t0\t4\t0\t0\n1\t1\t5\t6\t4\t0\t0\n");
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // One call reads one line and returns its time, so repeated calls walk through the file and
    // the state ends up with the mesh of the last line read.
    EXPECT_EQ(s.readMesh(file, 2), 0.0);
    EXPECT_EQ(s.m_nElements, 2);
    EXPECT_EQ(s.readMesh(file, 2), 1.0);
    EXPECT_EQ(s.m_nElements, 1);
    EXPECT_DOUBLE_EQ(s.m_elements[0].m_deltax, 6.0);
    // A stream with its end or fail flag set would refuse the write below. The test does no seek
    // of its own, so readMesh must leave the position behind the last line.
    ASSERT_TRUE(file.good());
    file << "2\t1\t5\t6\t4\t0\t0\n";
    // Closing flushes the buffer; without it the file read back could lack the appended line.
    file.close();
    EXPECT_EQ(tarvoTest::readFile(path),
              "0\t2\t10\t3\t4\t0\t0\t4\t0\t0\n1\t1\t5\t6\t4\t0\t0\n2\t1\t5\t6\t4\t0\t0\n");
}

TEST(cableState, meshLineOfAFinerMeshThanTheStoresGrowsThem) {
    setGlobals();
    stateFromInput f("cable1.mesh.N = 1;\n", 6.0, 2);
    cableState& s = *f.state;
    // No setSize call precedes this, so the stores have room for one element, 45 unknowns. The
    // line needs 4 * 15 * 3 = 180 and a lag of 60. The checks allow for more, as the growth may
    // reserve extra room.
    s.readMesh("0\t4\t20\t6\t4\t2\t-2\t4\t2\t2\t4\t1\t1\t4\t1\t1", 2);
    EXPECT_EQ(s.m_size, 180);
    EXPECT_GE(s.capacity(), 180);
    EXPECT_GE(int(s.m_lag.size()), 60);
    // Touching the last entry makes a memory checker report a store that only claims the new size.
    s.m_q[0][179] = 1.0;
    EXPECT_EQ(s.m_q[0][179], 1.0);
}
