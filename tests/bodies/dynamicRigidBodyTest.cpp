// The body base: reading rules, vertex exchange with slaves, pose setting and
// the binary results file with restart and cleaning.
#include "bodies/dynamicRigidBody.h"

#include <cmath>
#include <fstream>
#include <vector>

#include "bodies/quaternion.h"
#include "bodyTestUtils.h"

namespace {

using bodyTest::inputFile;
using bodyTest::make;
using tarvoTest::near;

// Bodies take gravity and water density from the run settings while they are constructed, so the
// settings must be in place before any call to make.
class dynamicRigidBodyTest : public ::testing::Test {
protected:
    void SetUp() override { bodyTest::setGlobals(); }
};

// Copies the 13 values of the current stage m_k, so a test can compare the state before and after
// a call. The order is position (0-2), quaternion with w first (3-6), velocity in the body frame
// (7-9) and spin in the body frame (10-12).
std::vector<double> state(const dynamicRigidBody& b) {
    const double* x = b.m_state.m_q[b.m_state.m_k];
    return std::vector<double>(x, x + 13);
}

// Expected state of a body at rest and unrotated: the 1 in entry 3 is the w of the identity
// quaternion.
std::vector<double> identityAt(double x, double y, double z) {
    return {x, y, z, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

// ---- reading ----

struct stateCase {
    const char* name;
    // Appended to a vertex, a mass and a volume, which each case therefore leaves out.
    std::string keys;
    std::vector<double> expected;
};

// Parameterised tests need a fixture derived from TestWithParam, so the settings are made here
// again instead of being inherited from dynamicRigidBodyTest.
class dynamicRigidBodyInitialState : public ::testing::TestWithParam<stateCase> {
protected:
    void SetUp() override { bodyTest::setGlobals(); }
};

TEST_P(dynamicRigidBodyInitialState, readsTheState) {
    const stateCase& c = GetParam();
    auto b = make<dynamicRigidBody>("rb1.vertex = 1;\nrb1.mass = 10;\nrb1.volume = 1;\n" + c.keys);
    const std::vector<double> x = state(*b);
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE(near(x[i], c.expected[i], 1e-15)) << "entry " << i;
    // The rotation matrix follows the quaternion read.
    double R[9];
    quaternion::setRotationMatrix(&x[3], R);
    // Compared exactly, unlike the state above: the body's matrix must come from the quaternion as
    // stored after normalising. A matrix built from the raw input, such as [2 0 0 0], would
    // differ.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(b->m_R[i], R[i]);
}

// cos 45 = sin 45 degrees = 0.7071. A quarter turn about an axis has the quaternion (h, h * axis),
// because a quaternion holds half the angle.
const double h = std::sqrt(0.5);

// Worked cases: [1 1 1 1] has length 2 and becomes 0.5 in each entry. In qWinsOverRpy, [0 0 0 3]
// becomes a half turn about z, (0, 0, 0, 1); had rpy been used, the result would be (h, 0, 0, h).
// A full 13-value state overrides the separate keys, so r = [9 9 9] leaves no trace.
INSTANTIATE_TEST_SUITE_P(
    variants, dynamicRigidBodyInitialState,
    ::testing::Values(
        stateCase{"none", "", identityAt(0, 0, 0)},
        stateCase{"parts",
                  "rb1.initialState.r = [1 2 3];\nrb1.initialState.v = [4 5 6];\n"
                  "rb1.initialState.omega = [7 8 9];\n",
                  {1, 2, 3, 1, 0, 0, 0, 4, 5, 6, 7, 8, 9}},
        stateCase{"qNormalised", "rb1.initialState.q = [2 0 0 0];\n", identityAt(0, 0, 0)},
        stateCase{"qNormalisedGeneral",
                  "rb1.initialState.q = [1 1 1 1];\n",
                  {0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0, 0, 0, 0, 0, 0}},
        stateCase{"qWinsOverRpy",
                  "rb1.initialState.q = [0 0 0 3];\nrb1.initialState.rpy = [0 0 90];\n",
                  {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        stateCase{"rpyInDegrees",
                  "rb1.initialState.rpy = [0 0 90];\n",
                  {0, 0, 0, h, 0, 0, h, 0, 0, 0, 0, 0, 0}},
        stateCase{"wholeStateIgnoresParts",
                  "rb1.initialState = [1 2 3 0 1 0 0 4 5 6 7 8 9];\n"
                  "rb1.initialState.r = [9 9 9];\nrb1.initialState.q = [1 0 0 0];\n",
                  {1, 2, 3, 0, 1, 0, 0, 4, 5, 6, 7, 8, 9}}),
    [](const ::testing::TestParamInfo<stateCase>& i) { return std::string(i.param.name); });

TEST_F(dynamicRigidBodyTest, massVolumeBuoyancyAndWeight) {
    // The short spellings .m and .V are the alternatives.
    auto b = make<dynamicRigidBody>("rb1.vertex = 4;\nrb1.m = 200;\nrb1.V = 0.5;\n");
    EXPECT_EQ(b->m_mass, 200.0);
    EXPECT_EQ(b->m_volume, 0.5);
    // 0.5 m^3 of water gives 4905 N upwards and 200 kg gives 1962 N downwards; the two are kept
    // apart and carry their own signs.
    EXPECT_TRUE(near(b->m_buoyancy, 0.5 * 1000 * 9.81, 1e-9));
    EXPECT_TRUE(near(b->m_weight, -200 * 9.81, 1e-9));
    EXPECT_EQ(b->m_nVertices, 1);
    EXPECT_EQ(b->m_vertexIndex.at(4), 0);
    EXPECT_EQ(b->m_dim, 3);
    EXPECT_EQ(b->m_nProbePoints, 1);
    EXPECT_EQ(b->getFluid().m_nPoints, 1);
    EXPECT_EQ(b->m_state.m_size, 13);
}

// The same class also serves names starting with bc. Such a body starts without mass or volume
// keys, which are fatal to leave out for rb1, and reads its vertex from vertexNumber. Its weight
// is zero although the mass stands at 1000, so the weight cannot be recomputed from the mass for
// these bodies.
TEST_F(dynamicRigidBodyTest, bcNamesReadNeitherMassNorVolume) {
    auto b = make<dynamicRigidBody>("bc1.vertexNumber = 2;\n", "bc1");
    EXPECT_EQ(b->m_mass, 1000.0);
    EXPECT_EQ(b->m_volume, 0.0);
    EXPECT_EQ(b->m_buoyancy, 0.0);
    EXPECT_EQ(b->m_weight, 0.0);
    EXPECT_EQ(b->m_vertexIndex.at(2), 0);
}

// ---- vertex exchange with slaves ----

const char* slaveKeys =
    "rb1.vertex = 1;\nrb1.slaves = [2, 3];\n"
    "rb1.slavePositions = [10, 0, 0, 0, 5, 0];\nrb1.mass = 1;\nrb1.volume = 0;\n";

// The master takes index 0 and a zero offset is put in front of the slave positions. Index i
// therefore addresses both the offset at 3 i and the load at 6 i; three vertices give 9 offsets
// and 18 load entries.
TEST_F(dynamicRigidBodyTest, slavesFollowTheMasterInListOrder) {
    auto b = make<dynamicRigidBody>(slaveKeys);
    EXPECT_EQ(b->m_nVertices, 3);
    EXPECT_EQ(b->m_vertexIndex.at(1), 0);
    EXPECT_EQ(b->m_vertexIndex.at(2), 1);
    EXPECT_EQ(b->m_vertexIndex.at(3), 2);
    EXPECT_EQ(b->m_slavePositions, (std::vector<double>{0, 0, 0, 10, 0, 0, 0, 5, 0}));
    EXPECT_EQ(b->m_vertexForces.size(), 18u);
}

TEST_F(dynamicRigidBodyTest, projectPositionsRotatesTheSlaves) {
    auto b = make<dynamicRigidBody>(slaveKeys);
    // Six numbers are a position followed by roll, pitch and yaw in radians, whereas the input key
    // rpy is in degrees.
    const double pose[6] = {1, 2, 3, 0, 0, M_PI / 2}; // yaw 90 degrees
    b->setState(pose, 6);
    double out[9];
    b->projectPositions(out);
    // A yaw of 90 degrees takes (x, y) to (-y, x). The slave offset (10, 0, 0) becomes (0, 10, 0)
    // and lands at (1, 12, 3); (0, 5, 0) becomes (-5, 0, 0) and lands at (-4, 2, 3).
    const double expected[9] = {1, 2, 3, 1, 12, 3, -4, 2, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(near(out[i], expected[i], 1e-14)) << "entry " << i;
}

TEST_F(dynamicRigidBodyTest, vertexValuesGiveWorldPositionAndVelocity) {
    auto b = make<dynamicRigidBody>(slaveKeys);
    // Yaw 90 degrees, body velocity (1, 0, 0), spin 2 rad/s about the body z axis.
    const double s = std::sqrt(0.5);
    const double x[13] = {1, 2, 3, s, 0, 0, s, 1, 0, 0, 0, 0, 2};
    b->setState(x);
    // q is filled with a marker value so that a write to it would show.
    double r[3], q[3] = {7, 7, 7}, v[3];
    b->vertexValues(1, r, q, v);
    // The master has no offset, so the spin adds nothing: its body velocity (1, 0, 0) is only
    // turned into the world y direction.
    const double rMaster[3] = {1, 2, 3}, vMaster[3] = {0, 1, 0};
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(near(r[j], rMaster[j], 1e-14));
        EXPECT_TRUE(near(v[j], vMaster[j], 1e-14));
        EXPECT_EQ(q[j], 7.0); // the tangent is not written
    }
    // Slave at s = (10, 0, 0): body velocity v + omega x s = (1, 20, 0), world (-20, 1, 0).
    b->vertexValues(2, r, q, v);
    const double rSlave[3] = {1, 12, 3}, vSlave[3] = {-20, 1, 0};
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(near(r[j], rSlave[j], 1e-13));
        EXPECT_TRUE(near(v[j], vSlave[j], 1e-13));
    }
}

TEST_F(dynamicRigidBodyTest, setVertexValuesMovesOnlyTheMaster) {
    auto b = make<dynamicRigidBody>(slaveKeys + std::string("rb1.initialState.rpy = [0 0 90];\n"));
    const double r[3] = {5, 6, 7}, q[3] = {0, 0, 1}, v[3] = {0, 3, 0};
    // Slave positions follow from the body's pose, so values handed in for a slave must leave all
    // 13 entries bit for bit as they were; accepting them would let several vertices fight over
    // one state.
    const std::vector<double> before = state(*b);
    b->setVertexValues(2, r, q, v);
    b->setVertexValues(3, r, q, v);
    EXPECT_EQ(state(*b), before);
    b->setVertexValues(1, r, q, v);
    const std::vector<double> x = state(*b);
    EXPECT_EQ(x[0], 5.0);
    EXPECT_EQ(x[1], 6.0);
    EXPECT_EQ(x[2], 7.0);
    // World velocity (0, 3, 0) is the body x direction after a yaw of 90 degrees.
    EXPECT_TRUE(near(x[7], 3, 1e-14));
    EXPECT_TRUE(near(x[8], 0, 1e-14));
    EXPECT_TRUE(near(x[9], 0, 1e-14));
}

TEST_F(dynamicRigidBodyTest, sumVertexForcesAddsTheMomentsOfSlaveForces) {
    // The reaction to the load at vertex 2 is (0, 0, 1), acting at s = (10, 0, 0). Its moment s x
    // F is (0, -10, 0), so on top of the ones already in load the result is 2 for the z force and
    // -9 for the y moment.
    auto b = make<dynamicRigidBody>(slaveKeys);
    // The vertex hands over the cables' load; the body keeps its reaction.
    const double cableLoad[6] = {0, 0, -1, 0, 0, 0};
    b->setVertexForces(2, cableLoad);
    double load[6] = {1, 1, 1, 1, 1, 1}; // added into
    EXPECT_EQ(b->sumVertexForces(load), 3);
    const double expected[6] = {1, 1, 2, 1, -9, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(near(load[i], expected[i], 1e-14)) << "entry " << i;
}

TEST_F(dynamicRigidBodyTest, setVertexForcesStoresTheBodyFrameReaction) {
    auto b = make<dynamicRigidBody>(slaveKeys + std::string("rb1.initialState.rpy = [0 0 90];\n"));
    const double cableLoad[6] = {0, 2, 0, 1, 0, 0}; // world frame
    b->setVertexForces(3, cableLoad);
    // -R^T F: the world y force is the body x force, the world x moment the body -y moment.
    const double expected[6] = {-2, 0, 0, 0, 1, 0};
    // Vertex 3 has index 2, so its six entries start at 6 * 2 = 12. The entries of the other two
    // vertices must stay zero.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(near(b->m_vertexForces[12 + i], expected[i], 1e-14)) << "entry " << i;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(b->m_vertexForces[i], 0.0);
    // The master's load alone sums to itself.
    auto single = make<dynamicRigidBody>("rb1.vertex = 1;\nrb1.mass = 1;\nrb1.volume = 0;\n");
    // Without rotation or offset there is nothing to round, so the sum is exactly the negated
    // load, moments included.
    const double F[6] = {1, 2, 3, 4, 5, 6};
    single->setVertexForces(1, F);
    double load[6] = {0, 0, 0, 0, 0, 0};
    single->sumVertexForces(load);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(load[i], -F[i]);
}

TEST_F(dynamicRigidBodyTest, setStateByType) {
    auto b = make<dynamicRigidBody>("rb1.vertex = 1;\nrb1.mass = 1;\nrb1.volume = 0;\n"
                                    "rb1.initialState = [0 0 0 1 0 0 0 1 1 1 2 2 2];\n");
    // The second argument of setState chooses what is set: 3 is the position, 7 adds the
    // quaternion, 13 is the whole state, and 6 is the position with angles. Entries not covered
    // keep their values, which is why the body starts with velocities 1 and 2 that differ from
    // those in p.
    const double p[13] = {1, 2, 3, 0, 0, 1, 0, 4, 5, 6, 7, 8, 9};
    b->setState(p, 3); // position only
    EXPECT_EQ(state(*b), (std::vector<double>{1, 2, 3, 1, 0, 0, 0, 1, 1, 1, 2, 2, 2}));
    b->setState(p, 7);
    EXPECT_EQ(state(*b), (std::vector<double>{1, 2, 3, 0, 0, 1, 0, 1, 1, 1, 2, 2, 2}));
    // R[0] = 1 - 2 (y^2 + z^2) = -1 for the quaternion (0, 0, 1, 0), so setState also refreshes
    // the matrix.
    EXPECT_EQ(b->m_R[0], -1.0); // half turn about y
    b->setState(p, 13);
    EXPECT_EQ(state(*b), std::vector<double>(p, p + 13));
    const double pose[6] = {0, 0, 0, M_PI / 2, 0, 0}; // roll 90 degrees
    b->setState(pose, 6);
    // The matrix is stored by rows: entry 7 is row 2, column 1, the world z component of the body
    // y axis.
    EXPECT_TRUE(near(b->m_R[7], 1, 1e-15)); // body y turns onto world z
    EXPECT_TRUE(near(state(*b)[3], h, 1e-15));
    EXPECT_TRUE(near(state(*b)[4], h, 1e-15));
}

TEST_F(dynamicRigidBodyTest, baseSolveKeepsTheDerivativesAndGetQuadPointsGivesTheReference) {
    auto b =
        make<dynamicRigidBody>("rb1.vertex = 1;\nrb1.mass = 1;\nrb1.volume = 0;\n"
                               "rb1.initialState.r = [4 5 6];\nrb1.initialState.v = [1 0 0];\n");
    auto env = bodyTest::stillWater();
    // The initial velocity of 1 is there so that a solve which filled in the rate of position
    // would show as a non-zero derivative.
    b->solve(0.0, *env);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(b->m_state.m_qDot[0][i], 0.0);
    double out[3];
    // The returned count is the number of points written, three numbers each; here it is the
    // position alone.
    EXPECT_EQ(b->getQuadPoints(out), 1);
    EXPECT_EQ(out[0], 4.0);
    EXPECT_EQ(out[1], 5.0);
    EXPECT_EQ(out[2], 6.0);
}

// ---- input errors ----

struct fatalCase {
    const char* name;
    std::string keys;
    // Written as plain text. TARVO_EXPECT_FATAL takes a pattern, so the test passes the message
    // through literal to keep dots and brackets from acting as pattern characters.
    std::string message;
};

class dynamicRigidBodyFatal : public ::testing::TestWithParam<fatalCase> {};

TEST_P(dynamicRigidBodyFatal, stopsWithMessage) {
    const fatalCase& c = GetParam();
    // This fixture has no SetUp, so the settings are made here, before the body is constructed.
    bodyTest::setGlobals();
    TARVO_EXPECT_FATAL(make<dynamicRigidBody>(c.keys), tarvoTest::literal(c.message));
}

// Holds both required quantities, so that each case stops on its own fault and not on a missing
// mass or volume.
const std::string body = "rb1.mass = 1;\nrb1.volume = 1;\n";

// Slave positions need three numbers per slave, so two slaves require 6 and a list of 5 is
// refused. A zero quaternion has the right length but cannot be normalised, hence its own message.
INSTANTIATE_TEST_SUITE_P(
    input, dynamicRigidBodyFatal,
    ::testing::Values(
        fatalCase{"noVertex", body, "Cannot find value of rb1.vertex in input file."},
        fatalCase{"slavesWithoutPositions", body + "rb1.vertex = 1;\nrb1.slaves = [2 3];\n",
                  "Cannot find value of rb1.slavePositions in input file."},
        fatalCase{"twoNumbersForASlave",
                  body +
                      "rb1.vertex = 1;\nrb1.slaves = [2 3];\nrb1.slavePositions = [10 0 0 0 5];\n",
                  "Expected vector of size 6 for input rb1.slavePositions. Found length 5"},
        fatalCase{"shortState", body + "rb1.vertex = 1;\nrb1.initialState = [0 0 0 1 0 0 0];\n",
                  "Expected vector of size 13 for input rb1.initialState. Found length 7"},
        fatalCase{"shortR", body + "rb1.vertex = 1;\nrb1.initialState.r = [1 2];\n",
                  "Expected vector of size 3 for input rb1.initialState.r. Found length 2"},
        fatalCase{"shortV", body + "rb1.vertex = 1;\nrb1.initialState.v = [1];\n",
                  "Expected vector of size 3 for input rb1.initialState.v. Found length 1"},
        fatalCase{"longOmega", body + "rb1.vertex = 1;\nrb1.initialState.omega = [1 2 3 4];\n",
                  "Expected vector of size 3 for input rb1.initialState.omega. Found length 4"},
        fatalCase{"shortQ", body + "rb1.vertex = 1;\nrb1.initialState.q = [1 0 0];\n",
                  "Expected vector of size 4 for input rb1.initialState.q. Found length 3"},
        fatalCase{"zeroQ", body + "rb1.vertex = 1;\nrb1.initialState.q = [0 0 0 0];\n",
                  "The orientation quaternion of rb1.initialState.q is zero"},
        fatalCase{"shortRpy", body + "rb1.vertex = 1;\nrb1.initialState.rpy = [0 90];\n",
                  "Expected vector of size 3 for input rb1.initialState.rpy. Found length 2"},
        fatalCase{"noMass", "rb1.vertex = 1;\nrb1.volume = 1;\n",
                  "Cannot find value of rb1.mass in input file."},
        fatalCase{"noVolume", "rb1.vertex = 1;\nrb1.mass = 1;\n",
                  "Cannot find value of rb1.volume in input file."}),
    [](const ::testing::TestParamInfo<fatalCase>& i) { return std::string(i.param.name); });

TEST(dynamicRigidBodyDimension, belowThreeDimensionsIsFatal) {
    // The dimension comes from the run settings; the keys themselves are complete, so only the
    // dimension can stop this body.
    bodyTest::setGlobals(2);
    TARVO_EXPECT_FATAL(make<dynamicRigidBody>("rb1.vertex = 1;\n" + body),
                       "Rigid body rb1 works in three dimensions, but this run has "
                       "dimensionNumber = 2");
}

// ---- results file ----

std::vector<double> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<double> values;
    double x;
    // Reads until a whole double can no longer be had; the callers check the length against 14
    // numbers per record.
    while (in.read(reinterpret_cast<char*>(&x), sizeof x))
        values.push_back(x);
    return values;
}

const char* fileKeys = "rb1.vertex = 1;\nrb1.mass = 1;\nrb1.volume = 0;\n";

// Writes records at t = 0, 1, 2 with r_x = 10 t into rb1.dat of the directory.
void writeThreeRecords(inputFile& in) {
    dynamicRigidBody b(in.r, "rb1");
    // Mode 't' starts a new file, with no record to restart from.
    b.printOpen(in.r, 0, 't');
    for (int t = 0; t < 3; ++t) {
        const double p[3] = {10.0 * t, 0, 0};
        // Only the position is set, so each record keeps the identity quaternion and zero
        // velocities.
        b.setState(p, 3);
        EXPECT_TRUE(b.print(double(t)));
    }
    // Closed before returning, because the tests open the same file straight afterwards.
    b.printClose();
}

TEST_F(dynamicRigidBodyTest, recordsAreTheTimeAndTheThirteenValues) {
    inputFile in(fileKeys);
    writeThreeRecords(in);
    const std::vector<double> all = readAll(in.dir.file("rb1.dat"));
    // An ASSERT, since the indexing below would run past the end of a shorter file.
    ASSERT_EQ(all.size(), 3u * 14u);
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(all[14 * t], double(t));
        EXPECT_EQ(all[14 * t + 1], 10.0 * t);
        EXPECT_EQ(all[14 * t + 4], 1.0); // w of the quaternion
    }
}

TEST_F(dynamicRigidBodyTest, restartInPlaceRestoresTheRecordAndAppends) {
    inputFile in(fileKeys);
    writeThreeRecords(in);
    dynamicRigidBody b(in.r, "rb1");
    // Mode 'a' continues in the existing file. Records are counted from 1, and opening also loads
    // the chosen record into the state.
    b.printOpen(in.r, 2, 'a'); // restart at record 2 (t = 1)
    EXPECT_EQ(state(b)[0], 10.0);
    b.reload(1); // record 1 sits at byte 0
    EXPECT_EQ(state(b)[0], 0.0);
    // Continues from the record read by reload and returns the time stored in it.
    EXPECT_EQ(b.reloadNext(), 1.0);
    EXPECT_EQ(state(b)[0], 10.0);
    // Reading earlier records must not move the place of writing: the new record lands after the
    // three present, at entry 3 * 14 = 42, with the position 10 that reloadNext left in the state.
    EXPECT_TRUE(b.print(1.5));
    b.printClose();
    const std::vector<double> all = readAll(in.dir.file("rb1.dat"));
    ASSERT_EQ(all.size(), 4u * 14u);
    EXPECT_EQ(all[3 * 14], 1.5);
    EXPECT_EQ(all[3 * 14 + 1], 10.0);
}

// A body file out of step with the time file (a cleaning cut short) is never read
// as the state of another time.
TEST_F(dynamicRigidBodyTest, recordOfAnotherTimeThanTheTimeFileIsFatal) {
    inputFile in(fileKeys);
    writeThreeRecords(in);
    dynamicRigidBody b(in.r, "rb1");
    // The last argument is the time expected for the record. Record 2 holds time 1, so 1.5 is
    // refused before the run can go on from it.
    TARVO_EXPECT_FATAL(b.printOpen(in.r, 2, 'a', 1.5),
                       "holds time 1, but line 2 of the time file holds 1.5");
}

TEST_F(dynamicRigidBodyTest, restartFromAnotherDirectoryCopiesUpToTheRecord) {
    inputFile old(fileKeys);
    writeThreeRecords(old);
    inputFile in(fileKeys);
    in.r.sourcename() = old.dir.path();
    dynamicRigidBody b(in.r, "rb1");
    // Mode 'c' copies records 1 and 2 from the source directory into the output directory and
    // leaves out the third.
    b.printOpen(in.r, 2, 'c');
    EXPECT_EQ(state(b)[0], 10.0);
    EXPECT_TRUE(b.print(2.0));
    b.printClose();
    const std::vector<double> all = readAll(in.dir.file("rb1.dat"));
    ASSERT_EQ(all.size(), 3u * 14u);
    EXPECT_EQ(all[2 * 14], 2.0);
    // The old record at t = 2 held 20; finding 10 shows that this one was written after the
    // restart and not copied.
    EXPECT_EQ(all[2 * 14 + 1], 10.0);
}

TEST_F(dynamicRigidBodyTest, restartFromAMissingRecordIsFatal) {
    inputFile in(fileKeys);
    writeThreeRecords(in);
    dynamicRigidBody b(in.r, "rb1");
    // The file has three records, so there is no fourth to restart from.
    TARVO_EXPECT_FATAL(b.printOpen(in.r, 4, 'a'),
                       "Cannot read the state of rigid body rb1 from its results file .*rb1.dat");
}

TEST_F(dynamicRigidBodyTest, cleaningKeepsTheFlaggedRecords) {
    inputFile in(fileKeys);
    writeThreeRecords(in);
    dynamicRigidBody b(in.r, "rb1");
    b.printOpen(in.r, 3, 'a');
    // One flag per record in file order: the records at t = 0 and t = 2 stay and close up, so the
    // second record now begins at entry 14.
    b.printCloseAndClean(in.dir.path(), std::vector<bool>{true, false, true});
    const std::vector<double> all = readAll(in.dir.file("rb1.dat"));
    ASSERT_EQ(all.size(), 2u * 14u);
    EXPECT_EQ(all[0], 0.0);
    EXPECT_EQ(all[14], 2.0);
    EXPECT_EQ(all[15], 20.0);
}

// A results file that cannot be opened stops the run at once, naming it; a
// record that does not reach its file is reported by print.
TEST_F(dynamicRigidBodyTest, aRecordThatCannotBeWrittenIsReported) {
    inputFile in(fileKeys);
    in.r.outputname() = in.dir.file("missing/dir");
    dynamicRigidBody b(in.r, "rb1");
    TARVO_EXPECT_FATAL(b.printOpen(in.r, 0, 't'),
                       "Cannot open the result file .*missing/dir/rb1.dat for writing");
    // The same body is opened again, now in a directory that exists, so a failed opening must
    // leave it usable.
    in.r.outputname() = in.dir.path();
    b.printOpen(in.r, 0, 't');
    EXPECT_TRUE(b.print(0.0));
    b.printClose();
    // With the file closed, print returns false instead of stopping the run; the caller has to
    // check the result.
    EXPECT_FALSE(b.print(0.1));
}

} // namespace
