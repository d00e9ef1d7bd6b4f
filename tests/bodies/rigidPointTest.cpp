// The point body: accelerations in still water and in a given flow against
// the closed form (m + C_M rho V) dv/dt = F + (B + W) e_z + K |w| w
// + (1 + C_M) rho V a, and the world-frame rules of a rotated point body.
#include "bodies/rigidPoint.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "bodyTestUtils.h"

namespace {

using bodyTest::g;
using bodyTest::make;
using bodyTest::rho;
using tarvoTest::near;

std::string keys(double m, double V, double CM, double CD, double v0 = 0.0) {
    std::ostringstream s;
    s.precision(17);
    s << "rb1.vertex = 1;\nrb1.mass = " << m << ";\nrb1.volume = " << V << ";\nrb1.CM = " << CM
      << ";\nrb1.CD = " << CD << ";\nrb1.initialState.v = [" << v0 << " 0 " << -v0 << "];\n";
    return s.str();
}

struct stillCase {
    double m, V, CM;
    double F[3]; // cable load handed over by the vertex (world)
};

class rigidPointStillWater : public ::testing::TestWithParam<stillCase> {};

TEST_P(rigidPointStillWater, accelerationFromCableBuoyancyAndWeight) {
    bodyTest::setGlobals();
    const stillCase c = GetParam();
    auto b = make<rigidPoint>(keys(c.m, c.V, c.CM, 0.0));
    auto env = bodyTest::stillWater();
    const double F[6] = {c.F[0], c.F[1], c.F[2], 5, 6, 7}; // the moment is not used
    b->setVertexForces(1, F);
    b->solve(0.0, *env);
    const double* dx = b->m_state.m_qDot[0];
    const double mass = c.m + c.CM * rho * c.V;
    const double net = (c.V * rho - c.m) * g; // buoyancy + weight
    const double expected[3] = {-c.F[0] / mass, -c.F[1] / mass, (net - c.F[2]) / mass};
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(near(dx[7 + j], expected[j], 1e-12, 1e-14));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(dx[i], 0.0) << "entry " << i; // at rest, no turning
    for (int i = 10; i < 13; ++i)
        EXPECT_EQ(dx[i], 0.0);
}

INSTANTIATE_TEST_SUITE_P(cases, rigidPointStillWater,
                         ::testing::Values(stillCase{100, 0, 0, {0, 0, 0}},
                                           stillCase{100, 0.5, 0, {0, 0, 0}},
                                           stillCase{2000, 1, 0, {10, -20, 300}},
                                           stillCase{500, 2, 0.5, {0, 0, 5000}}));

struct dragCase {
    double V, CD;
    const char* area; // input text, empty for the default
    double A;         // expected drag area
    double v[3];      // body velocity
    double u[3];      // fluid velocity (external flow)
};

class rigidPointDrag : public ::testing::TestWithParam<dragCase> {};

TEST_P(rigidPointDrag, quadraticDragOfTheRelativeVelocity) {
    bodyTest::setGlobals();
    const dragCase c = GetParam();
    std::ostringstream s;
    s.precision(17);
    s << "rb1.vertex = 1;\nrb1.mass = " << rho * c.V << ";\nrb1.volume = " << c.V
      << ";\nrb1.CD = " << c.CD << ";\nrb1.initialState.v = [" << c.v[0] << " " << c.v[1] << " "
      << c.v[2] << "];\n"
      << c.area;
    auto b = make<rigidPoint>(s.str());
    EXPECT_TRUE(near(b->m_dragFactor, 0.5 * rho * c.A * c.CD, 1e-9, 1e-14));
    const double zero[3] = {0, 0, 0}, density = rho;
    b->getFluid().setFluid(0.0, 1, c.u, zero, &density);
    auto env = bodyTest::stillWater();
    b->solve(0.0, *env);
    // Neutrally buoyant: only the drag accelerates the body.
    double w[3], wn = 0;
    for (int j = 0; j < 3; ++j) {
        w[j] = c.u[j] - c.v[j];
        wn += w[j] * w[j];
    }
    wn = std::sqrt(wn);
    for (int j = 0; j < 3; ++j) {
        const double expected = 0.5 * rho * c.A * c.CD * wn * w[j] / (rho * c.V);
        EXPECT_TRUE(near(b->m_state.m_qDot[0][7 + j], expected, 1e-12, 1e-12)) << j;
        EXPECT_EQ(b->m_state.m_qDot[0][j], c.v[j]);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, rigidPointDrag,
                         ::testing::Values(
                             // V = pi: the default area pi (V/pi)^(2/3) is pi.
                             dragCase{M_PI, 1.0, "", M_PI, {2, 0, 0}, {0, 0, 0}},
                             dragCase{M_PI, 0.8, "", M_PI, {1, -2, 2}, {0, 0, 0}},
                             dragCase{8 * M_PI, 1.2, "", 4 * M_PI, {0, 0, -1}, {0, 0, 0}},
                             dragCase{1.0, 0.5, "rb1.area = 3;\n", 3.0, {0, 0, 0}, {1.5, 0.5, 0}},
                             dragCase{1.0, 1.0, "rb1.area = 2;\n", 2.0, {1, 0, 0}, {1, 0, 0}}));

TEST(rigidPoint, withoutDragCoefficientTheAreaIsNotUsed) {
    bodyTest::setGlobals();
    auto b = make<rigidPoint>("rb1.vertex = 1;\nrb1.mass = 1;\nrb1.volume = 1;\nrb1.area = 5;\n");
    EXPECT_EQ(b->m_dragFactor, 0.0);
    EXPECT_TRUE(near(b->m_massFactor, 1.0, 1e-15));
    EXPECT_TRUE(near(b->m_fkFactor, rho, 1e-12));
}

TEST(rigidPoint, fluidAccelerationActsWithFroudeKrylovAndAddedMass) {
    bodyTest::setGlobals();
    const double m = 300, V = 0.2, CM = 0.7;
    auto b = make<rigidPoint>(keys(m, V, CM, 0.0));
    const double u[3] = {0, 0, 0}, a[3] = {0.5, -1, 2}, density = rho;
    b->getFluid().setFluid(0.0, 1, u, a, &density);
    auto env = bodyTest::stillWater();
    b->solve(0.0, *env);
    const double mass = m + CM * rho * V, net = (V * rho - m) * g;
    for (int j = 0; j < 3; ++j) {
        const double expected = ((1 + CM) * rho * V * a[j] + (j == 2 ? net : 0.0)) / mass;
        EXPECT_TRUE(near(b->m_state.m_qDot[0][7 + j], expected, 1e-12, 1e-14)) << j;
    }
}

TEST(rigidPoint, probePositionIsTheReferencePoint) {
    bodyTest::setGlobals();
    auto b = make<rigidPoint>(keys(1, 0, 0, 0) + "rb1.initialState.r = [1 2 3];\n");
    auto env = bodyTest::stillWater();
    b->solve(0.0, *env);
    EXPECT_EQ(b->getFluid().m_positions, (std::vector<double>{1, 2, 3}));
    // Above the still water level (0) the wave model reports air.
    EXPECT_EQ(b->getFluid().m_density[0], 1.2);
}

TEST(rigidPoint, rotatedPointBodyMovesInTheWorldFrame) {
    bodyTest::setGlobals();
    auto b = make<rigidPoint>("rb1.vertex = 1;\nrb1.slaves = 2;\nrb1.slavePositions = [1 0 0];\n"
                              "rb1.mass = 10;\nrb1.volume = 0.01;\n"
                              "rb1.initialState.rpy = [0 0 90];\nrb1.initialState.v = [1 0 0];\n"
                              "rb1.initialState.omega = [0 0 1];\n");
    const std::vector<double> q(b->m_state.m_q[0] + 3, b->m_state.m_q[0] + 7);
    double r[3], t[3], v[3];
    b->vertexValues(1, r, t, v);
    EXPECT_EQ(v[0], 1.0); // the state velocity is the world velocity
    EXPECT_EQ(v[1], 0.0);
    b->vertexValues(2, r, t, v);
    EXPECT_TRUE(near(r[1], 1.0, 1e-15)); // the slave sits at R s for the fixed orientation
    EXPECT_EQ(v[0], 1.0);                // and moves with the body, which does not turn
    EXPECT_EQ(v[1], 0.0);

    const double vin[3] = {0, 2, 0}, rin[3] = {0, 0, -1};
    b->setVertexValues(1, rin, t, vin);
    EXPECT_EQ(b->m_state.m_q[0][8], 2.0);

    const double F[6] = {-100, 0, 0, 0, 0, 0}; // the cables pull the body along +x
    b->setVertexForces(1, F);
    auto env = bodyTest::stillWater();
    b->solve(0.0, *env);
    const double* dx = b->m_state.m_qDot[0];
    EXPECT_TRUE(near(dx[7], 10.0, 1e-13));
    EXPECT_TRUE(near(dx[8], 0.0, 1e-13));
    EXPECT_EQ(dx[1], 2.0);
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(dx[i], 0.0);
    EXPECT_EQ(std::vector<double>(b->m_state.m_q[0] + 3, b->m_state.m_q[0] + 7), q);
}

} // namespace
