// The external rigid body condition: vertex placement from a pose, the four
// coupling cases of its per-vertex quadratics, the summed and rotated load,
// and its need for three dimensions.
#include "bc/externalRigidBodyBC.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bc/bcFactory.h"
#include "bcTestUtils.h"
#include "io/globals.h"
#include "system/tarvoObject.h"

namespace {

using tarvoTest::near;

void setGlobals() {
    tarvoTest::setSettings(3, {0.0, 0.0, -9.81}, 1000.0, 1.0, 0.0);
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t j = 0; j < want.size(); ++j)
        EXPECT_TRUE(near(got[j], want[j], tol, tol)) << "entry " << j;
}

// Master vertex 1, slaves 2 and 3 at 10 m along body x and 5 m along body y.
const char* const threeVertices = "bc1.mode = externalRigidBody;\nbc1.vertex = 1;\n"
                                  "bc1.slaves = [2 3];\nbc1.slavePositions = [10 0 0  0 5 0];\n";

std::unique_ptr<boundaryCondition> fromFactory(const std::string& keys) {
    bcTest::inputFile in(keys);
    return std::unique_ptr<boundaryCondition>(
        bcFactory::createBC(in.r, "externalRigidBody", "bc1"));
}

// Value of vertex entry j of the current quadratic at time t, without the clamp.
double quadraticAt(const externalRigidBodyBC& bc, int j, double t) {
    const double tau = t - bc.m_startTime;
    return bc.m_startValue[j] + (bc.m_startVelocity[j] + 0.5 * bc.m_acceleration[j] * tau) * tau;
}

TEST(externalRigidBodyBC, placesTheMasterAtTheReferencePointAndTheSlavesInTheBodyFrame) {
    setGlobals();
    std::unique_ptr<boundaryCondition> made =
        fromFactory(std::string(threeVertices) + "bc1.rotValue = [0 0 2];\n");
    auto* bc = dynamic_cast<externalRigidBodyBC*>(made.get());
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(bc->inDofs(), 6);
    EXPECT_EQ(bc->outDofs(), 6);
    EXPECT_EQ(bc->m_vertexIndex, (std::map<int, int>{{1, 0}, {2, 1}, {3, 2}}));

    // At rest at the master's location, unturned.
    const double location[3] = {1, 2, 3};
    bc->setCoefficients(0.0, location);
    expectNear(bc->m_startValue, {1, 2, 3, 11, 2, 3, 1, 7, 3}, 1e-14);

    // Turned by 90 degrees of yaw: body x along world y, body y along world -x.
    const double pose[6] = {1, 2, 3, 0, 0, M_PI / 2};
    bc->setCoefficients(0.0, 0.0, 0.0, pose, pose, pose);
    expectNear(bc->m_values, {1, 2, 3, 1, 12, 3, -4, 2, 3}, 1e-13);
    expectNear(bc->m_velocities, std::vector<double>(9, 0.0), 0.0);

    // Every vertex has its own blocks in the exchange, the rotation values too.
    double r[3], q[3], v[3];
    bc->vertexValues(3, r, q, v);
    EXPECT_TRUE(near(r[0], -4.0, 1e-13) && near(r[1], 2.0, 1e-13) && r[2] == 3.0);
    EXPECT_EQ(std::vector<double>(q, q + 3), (std::vector<double>{0, 0, 2}));
    EXPECT_EQ(bc->m_rotValues.size(), 9u);
}

// Stagger fraction 0.5, coupling times 0, 0.1, 0.2 after a rest at 0: each call
// continues from the state at the end of the last interval (case 0) and reaches
// the newest pose's positions at the newest coupling time; repeating the call
// with another pose keeps the start state and refits the target (case 1).
TEST(externalRigidBodyBC, followsEveryVertexAlongItsQuadraticThroughTheNewestPose) {
    setGlobals();
    auto bc = bcTest::make<externalRigidBodyBC>(
        "API.staggerTimeFraction = 0.5;\nbc1.vertex = 1;\nbc1.slaves = [2];\n"
        "bc1.slavePositions = [10 0 0];\n");
    const double origin[3] = {0, 0, 0};
    bc->setCoefficients(0.0, origin);
    const double p0[6] = {0, 0, 0, 0, 0, 0};
    const double p1[6] = {1, 0, 0, 0, 0, 0};
    const double p2[6] = {2, 1, 0, 0, 0, M_PI / 2};
    bc->setCoefficients(0.0, 0.0, 0.0, p0, p0, p0); // case 2: rest
    bc->setCoefficients(0.0, 0.0, 0.1, p0, p0, p1); // case 0 from the rest at 0
    EXPECT_EQ(bc->m_startTime, 0.0);
    EXPECT_DOUBLE_EQ(bc->m_endTime, 0.05);
    EXPECT_TRUE(near(quadraticAt(*bc, 0, 0.1), 1.0, 1e-13));
    EXPECT_TRUE(near(quadraticAt(*bc, 3, 0.1), 11.0, 1e-13));

    bc->evaluate(0.05);
    const std::vector<double> reached = bc->m_values, rate = bc->m_velocities;
    bc->setCoefficients(0.0, 0.1, 0.2, p0, p1, p2); // case 0: [0.05, 0.15]
    EXPECT_DOUBLE_EQ(bc->m_startTime, 0.05);
    EXPECT_DOUBLE_EQ(bc->m_endTime, 0.15);
    expectNear(bc->m_startValue, reached, 1e-14);
    expectNear(bc->m_startVelocity, rate, 1e-14);
    const std::vector<double> target = {2, 1, 0, 2, 11, 0}; // slave turned onto world y
    for (int j = 0; j < 6; ++j)
        EXPECT_TRUE(near(quadraticAt(*bc, j, 0.2), target[j], 1e-12)) << j;
    // Frozen at the end of the interval.
    bc->evaluate(0.3);
    for (int j = 0; j < 6; ++j)
        EXPECT_TRUE(near(bc->m_values[j], quadraticAt(*bc, j, 0.15), 1e-13)) << j;

    const double other[6] = {3, 0, 0, 0, 0, 0};
    bc->setCoefficients(0.0, 0.1, 0.2, p0, p1, other); // case 1: same start, new target
    EXPECT_DOUBLE_EQ(bc->m_startTime, 0.05);
    expectNear(bc->m_startValue, reached, 1e-14);
    EXPECT_TRUE(near(quadraticAt(*bc, 0, 0.2), 3.0, 1e-12));
    EXPECT_TRUE(near(quadraticAt(*bc, 3, 0.2), 13.0, 1e-12));
}

// Any other call (a restart from a stored history) starts on the straight line
// through the two older poses, evaluated at the new start instant.
TEST(externalRigidBodyBC, otherCallsStartOnTheLineThroughTheOlderPoses) {
    setGlobals();
    auto bc = bcTest::make<externalRigidBodyBC>("bc1.vertex = 1;\n");
    const double origin[3] = {0, 0, 0};
    bc->setCoefficients(0.0, origin);
    const double p0[6] = {1, 0, 0, 0, 0, 0}, p1[6] = {2, 0, 0, 0, 0, 0}, p2[6] = {4, 0, 0, 0, 0, 0};
    bc->setCoefficients(1.0, 2.0, 3.0, p0, p1, p2); // case 3
    EXPECT_EQ(bc->m_startTime, 2.0);
    EXPECT_EQ(bc->m_endTime, 3.0);
    expectNear(bc->m_startValue, {2, 0, 0}, 1e-14);
    expectNear(bc->m_startVelocity, {1, 0, 0}, 1e-14);
    expectNear(bc->m_acceleration, {2, 0, 0}, 1e-13);

    // A newest time that repeats the previous one twice: rest at the pose.
    bc->setCoefficients(2.0, 3.0, 3.0, p1, p2, p2);
    bc->setCoefficients(3.0, 3.0, 3.0, p2, p2, p2);
    bc->evaluate(5.0);
    expectNear(bc->m_values, {4, 0, 0}, 0.0);
    expectNear(bc->m_velocities, {0, 0, 0}, 0.0);
}

// The vertices hand over the cable forces pointing out of the cables; the output
// is the load of the cables on the body: the negative sum of the forces and
// moments, plus the moments of the slave forces about the reference point, in
// world axes and interleaved (Fx, Mx, Fy, My, Fz, Mz). The same whatever stage
// block a time scheme is evaluating.
TEST(externalRigidBodyBC, sumsTheLoadsOfItsVerticesAboutTheReferencePointInWorldAxes) {
    setGlobals();
    tarvoTest::setStages(3);
    auto bc = bcTest::make<externalRigidBodyBC>("bc1.vertex = 1;\nbc1.slaves = [2];\n"
                                                "bc1.slavePositions = [10 0 0];\n");
    const double pose[6] = {5, 5, -5, 0, 0, M_PI / 2};
    bc->setCoefficients(0.0, 0.0, 0.0, pose, pose, pose);
    const double master[6] = {1, 0, 0, 0, 0, 0.5};
    const double slave[6] = {0, 0, 1, 0, 0, 0};
    for (int stage : {0, 2}) {
        bc->m_body.m_state.m_k = stage;
        bc->setVertexForces(1, master);
        bc->setVertexForces(2, slave);
        std::vector<double> out(6, 99.0);
        bc->getOutputValues(out.data());
        // Slave at R s = (0, 10, 0) from the reference point: (R s) x (0, 0, -1) = (-10, 0, 0).
        expectNear(out, {-1, -10, 0, 0, -1, -0.5}, 1e-12);
    }
}

TEST(externalRigidBodyBC, belowThreeDimensionsIsAFatalInputErrorNamingTheCondition) {
    setGlobals();
    TARVO_EXPECT_FATAL(bcTest::make<externalRigidBodyBC>("dimensionNumber = 2;\nbc1.vertex = 1;\n"),
                       "Boundary condition bc1 of mode externalRigidBody needs three "
                       "dimensions, but the input sets dimensionNumber = 2");
}

// The vertex velocities from the pose rates are the time derivatives of the
// placed vertex positions (central differences of the placement).
TEST(externalRigidBodyBC, vertexVelocitiesFollowFromThePoseRates) {
    setGlobals();
    std::unique_ptr<boundaryCondition> made = fromFactory(threeVertices);
    auto* bc = dynamic_cast<externalRigidBodyBC*>(made.get());
    ASSERT_NE(bc, nullptr);
    const double p[6] = {1, 2, 3, 0.3, -0.2, 0.9};
    const double rate[6] = {0.5, -1, 2, 0.7, 0.4, -1.1};
    std::vector<double> v(9), plus(9), minus(9);
    const double h = 1e-6;
    double pp[6], pm[6];
    for (int j = 0; j < 6; ++j) {
        pp[j] = p[j] + h * rate[j];
        pm[j] = p[j] - h * rate[j];
    }
    bc->placeVertices(pp, plus.data());
    bc->placeVertices(pm, minus.data());
    bc->placeVertices(p, v.data());
    bc->placeVertexRates(p[5], rate, v.data());
    for (int j = 0; j < 9; ++j)
        EXPECT_NEAR(v[j], (plus[j] - minus[j]) / (2 * h), 1e-7) << "entry " << j;
}

} // namespace
