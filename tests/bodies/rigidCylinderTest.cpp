// The cylinder body: dimensions, inertia and inverse mass matrix against
// closed forms, hydrostatic righting, drag variants, probe points and the
// layout of its fluid state, and the input errors.
#include "bodies/rigidCylinder.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "bodies/quaternion.h"
#include "bodyTestUtils.h"
#include "environment/waveModel.h"
#include "numerics/matrixOp.h"

namespace {

using bodyTest::g;
using bodyTest::inputFile;
using bodyTest::make;
using bodyTest::rho;
using tarvoTest::near;

// Explicit inertia for tests about something else. It keeps the constructor from falling back to
// the solid-cylinder values and printing its warning.
const std::string inertia = "rb1.momentOfInertia = [50 20];\n";

// Builds the input text of body rb1. Mass and volume are written here, and the caller's keys
// follow in more, each ended by a semicolon and a newline.
std::string cylinder(double m, double V, const std::string& more) {
    std::ostringstream s;
    // 17 significant digits carry a double through text unchanged. With the stream's default of 6,
    // a volume such as M_PI / 2 would be rounded and the 1e-14 comparisons of the dimensions would
    // fail.
    s.precision(17);
    s << "rb1.type = cylinder;\nrb1.vertex = 1;\nrb1.mass = " << m << ";\nrb1.volume = " << V
      << ";\n"
      << more;
    return s.str();
}

// Resets the global settings before each test. The parameterised suites below derive from
// TestWithParam instead of this class, so their tests call setGlobals themselves before they build
// a body.
class rigidCylinderTest : public ::testing::Test {
protected:
    void SetUp() override { bodyTest::setGlobals(); }
};

// ---- dimensions and inertia ----

struct dimensionCase {
    // Becomes the suffix of the test name, so it must be unique within the suite and hold only
    // letters and digits.
    const char* name;
    double V;
    std::string keys;
    // Expected dimensions, tied to the volume by V = pi D^2 h / 4. One given dimension therefore
    // fixes the other: V = pi with D = 0.5 gives h = 4 pi / (pi 0.25) = 16.
    double h, D;
};

class rigidCylinderDimensions : public ::testing::TestWithParam<dimensionCase> {};

TEST_P(rigidCylinderDimensions, fromHeightOrDiameter) {
    bodyTest::setGlobals();
    const dimensionCase& c = GetParam();
    auto b = make<rigidCylinder>(cylinder(10, c.V, c.keys + inertia));
    EXPECT_TRUE(near(b->m_height, c.h, 1e-14));
    EXPECT_TRUE(near(b->m_diameter, c.D, 1e-14));
}

// The first case gives both keys. With V = pi/2 and height 2 the diameter follows as sqrt(4 V /
// (pi h)) = 1, so the given 7 must be ignored.
INSTANTIATE_TEST_SUITE_P(
    keys, rigidCylinderDimensions,
    ::testing::Values(dimensionCase{"heightWinsOverDiameter", M_PI / 2,
                                    "rb1.height = 2;\nrb1.diameter = 7;\n", 2, 1},
                      dimensionCase{"shortHeight", M_PI, "rb1.h = 4;\n", 4, 1},
                      dimensionCase{"diameter", 2 * M_PI, "rb1.diameter = 2;\n", 2, 2},
                      dimensionCase{"shortDiameter", M_PI, "rb1.d = 0.5;\n", 16, 0.5}),
    [](const ::testing::TestParamInfo<dimensionCase>& i) { return std::string(i.param.name); });

TEST_F(rigidCylinderTest, solidInertiaWithWarning) {
    // m = 12, h = 3, D = 2: about the centre I1 = m (3 r^2 + h^2) / 12, I2 = m r^2 / 2.
    tarvoTest::coutCapture out;
    // The volume 3 pi with h = 3 makes r = 1, which is why r drops out of the expected values: I1
    // = 12 (3 + 9) / 12 = 12 and I2 = 6.
    auto b = make<rigidCylinder>(cylinder(12, 3 * M_PI, "rb1.h = 3;\n"));
    EXPECT_NE(out.str().find(" Warning, no rb1.momentOfInertia specified. Assuming solid "
                             "cylinder values of:\n"),
              std::string::npos);
    EXPECT_TRUE(near(b->m_inertia[0], 12 * (3 + 9) / 12.0, 1e-13));
    EXPECT_TRUE(near(b->m_inertia[1], 12 / 2.0, 1e-13));
    // Off the centre of buoyancy the transverse inertia grows by m z_b^2 / 4.
    auto off = make<rigidCylinder>(cylinder(12, 3 * M_PI, "rb1.h = 3;\nrb1.cob = 2;\n"));
    // With z_b = 2 the extra term is 12 * 4 / 4 = 12, so the transverse inertia doubles from 12 to
    // 24.
    EXPECT_TRUE(near(off->m_inertia[0], 12 + 12 * 4 / 4.0, 1e-13));
}

TEST_F(rigidCylinderTest, givenInertiaUnderEitherKey) {
    tarvoTest::coutCapture out;
    auto a = make<rigidCylinder>(cylinder(1, 1, "rb1.h = 1;\nrb1.I = [3 4];\n"));
    auto b = make<rigidCylinder>(cylinder(1, 1,
                                          "rb1.h = 1;\nrb1.momentOfInertia = [5 6];\n"
                                          "rb1.I = [3 4];\n"));
    EXPECT_EQ(a->m_inertia, (std::vector<double>{3, 4}));
    EXPECT_EQ(b->m_inertia, (std::vector<double>{5, 6}));
    EXPECT_EQ(out.str().find("Warning"), std::string::npos);
}

// ---- inverse mass matrix ----

TEST_F(rigidCylinderTest, inverseMassMatrixIsDiagonalWithoutOffsetOrAddedMass) {
    // With no cob and no CM given, nothing couples translation to rotation, so the inverse is just
    // the reciprocals of m, I1 and I2 on the diagonal.
    auto b = make<rigidCylinder>(cylinder(40, 2, "rb1.h = 2;\n" + inertia));
    const double diag[6] = {1 / 40.0, 1 / 40.0, 1 / 40.0, 1 / 50.0, 1 / 50.0, 1 / 20.0};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_TRUE(near(b->m_invMassMatrix[6 * i + j], i == j ? diag[i] : 0.0, 1e-16))
                << i << "," << j;
}

// CM0 and CM1 are the transverse and axial added mass coefficients, each scaled by the displaced
// mass rho V. I1 and I2 are the transverse and axial moments of inertia, and zb is the height of
// the centre of buoyancy on the body axis.
struct massCase {
    double m, V, h, zb, CM0, CM1, I1, I2;
};

class rigidCylinderMass : public ::testing::TestWithParam<massCase> {};

// The mass matrix about the reference point: solid m and diag(I1, I1, I2), the
// transverse added mass m_a1 at (0, 0, z_b) with the line inertia m_a1 h^2/12,
// the axial added mass m_a2. Its product with the stored inverse is the identity.
TEST_P(rigidCylinderMass, inverseTimesMassMatrixIsIdentity) {
    bodyTest::setGlobals();
    const massCase c = GetParam();
    std::ostringstream k;
    k << "rb1.h = " << c.h << ";\nrb1.cob = " << c.zb << ";\nrb1.CM = [" << c.CM0 << " " << c.CM1
      << "];\nrb1.I = [" << c.I1 << " " << c.I2 << "];\n";
    auto b = make<rigidCylinder>(cylinder(c.m, c.V, k.str()));
    const double a1 = c.CM0 * rho * c.V, a2 = c.CM1 * rho * c.V;
    // Row-major 6 x 6 with the translations first and the rotations after them. Diagonal entries
    // lie 7 apart: 0, 7 and 14 are the masses along x, y and z, and 21, 28 and 35 the inertias
    // about them.
    double M[36] = {0};
    M[0] = M[7] = c.m + a1;
    M[14] = c.m + a2;
    M[21] = M[28] = c.I1 + a1 * (c.zb * c.zb + c.h * c.h / 12);
    M[35] = c.I2;
    // Transverse acceleration at z_b from turning: a_x += alpha_y z_b, a_y -= alpha_x z_b.
    M[0 * 6 + 4] = M[4 * 6 + 0] = a1 * c.zb;
    // The sign is opposite to the x-pitch pair because alpha x (0, 0, z_b) = (alpha_y z_b,
    // -alpha_x z_b, 0). Both halves of each pair are set, since the mass matrix is symmetric.
    M[1 * 6 + 3] = M[3 * 6 + 1] = -a1 * c.zb;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            double p = 0;
            for (int l = 0; l < 6; ++l)
                p += b->m_invMassMatrix[6 * i + l] * M[6 * l + j];
            // Checking the product instead of the inverse entries lets one tolerance serve bodies
            // from 1 kg to 800 kg, whose inverse entries differ by orders of magnitude.
            EXPECT_TRUE(near(p, i == j ? 1.0 : 0.0, 1e-12)) << i << "," << j;
        }
}

// The cases go from a plain diagonal matrix to transverse added mass at an offset, then both added
// masses with the buoyancy centre below the reference point, and last a light body whose offset is
// six times its height.
INSTANTIATE_TEST_SUITE_P(cases, rigidCylinderMass,
                         ::testing::Values(massCase{40, 2, 2, 0, 0, 0, 50, 20},
                                           massCase{40, 2, 2, 0.5, 1, 0, 50, 20},
                                           massCase{800, 1.5, 6, -2, 0.8, 0.3, 4000, 90},
                                           massCase{1, 0.01, 0.5, 3, 2, 2, 0.1, 0.01}));

// ---- hydrostatics ----

struct tiltCase {
    double angle; // roll, degrees
};

class rigidCylinderTilt : public ::testing::TestWithParam<tiltCase> {};

// Upright the net vertical force acts alone; tilted by theta about x the
// buoyancy at z_b gives M_x = -B z_b sin(theta).
TEST_P(rigidCylinderTilt, buoyancyAtTheCentreOfBuoyancyRightsTheBody) {
    bodyTest::setGlobals();
    const double theta = GetParam().angle * M_PI / 180;
    const double m = 500, V = 1, zb = 1.5, I1 = 300, I2 = 40;
    std::ostringstream k;
    // No CD or CM is given and the water is still, so weight and buoyancy are the only loads and
    // the accelerations are simply force over m and moment over I1.
    k << "rb1.h = 2;\nrb1.cob = " << zb << ";\nrb1.I = [" << I1 << " " << I2
      << "];\nrb1.initialState.rpy = [" << GetParam().angle << " 0 0];\n";
    auto b = make<rigidCylinder>(cylinder(m, V, k.str()));
    auto env = bodyTest::stillWater();
    b->solve(0.0, *env);
    const double* dx = b->m_state.m_qDot[0];
    const double B = rho * V * g, net = B - m * g;
    // State rates in the order position, quaternion, velocity, angular velocity. The first seven
    // vanish because the body starts at rest. The velocity is in the body frame, where the world
    // vertical reads (0, sin(theta), cos(theta)) after a roll, so the net force splits between
    // entries 8 and 9.
    const double expected[13] = {0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 net * std::sin(theta) / m,
                                 net * std::cos(theta) / m,
                                 -B * zb * std::sin(theta) / I1,
                                 0,
                                 0};
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE(near(dx[i], expected[i], 1e-12, 1e-13)) << i;
}

// The negative angle checks that the moment changes sign with the tilt, so it turns the body back
// from either side.
INSTANTIATE_TEST_SUITE_P(angles, rigidCylinderTilt,
                         ::testing::Values(tiltCase{0}, tiltCase{2}, tiltCase{10}, tiltCase{-5}));

// Without loads and gravity the world momentum R m v and angular momentum R I omega
// stay constant: d/dt (R x) = R (omega x x + dx/dt).
TEST(rigidCylinderFree, torqueFreeMotionConservesMomentum) {
    // Gravity is zero here, which removes both weight and buoyancy. These settings are global, and
    // the other tests that build a cylinder set them again first.
    tarvoTest::setSettings(3, std::vector<double>{0, 0, 0}, rho, 1.2, 0.0);
    const double m = 7, I1 = 3, I2 = 1.25;
    // The 13 initial values are position, quaternion, body-frame velocity and body-frame angular
    // velocity. The quaternion has unit length as written: 0.81 + 0.01 + 0.09 + 0.09 = 1.
    auto b = make<rigidCylinder>(
        cylinder(m, 0.01,
                 "rb1.h = 1;\nrb1.I = [3 1.25];\n"
                 "rb1.initialState = [0 0 0 0.9 0.1 0.3 -0.3 1 -2 0.5 0.4 -1.1 2.5];\n"));
    auto env = bodyTest::stillWater();
    b->solve(0.0, *env);
    const double* x = b->m_state.m_q[0];
    const double* dx = b->m_state.m_qDot[0];
    const double* v = x + 7;
    const double* w = x + 10;
    const double Iw[3] = {I1 * w[0], I1 * w[1], I2 * w[2]};
    const double Iwdot[3] = {I1 * dx[10], I1 * dx[11], I2 * dx[12]};
    const double p[3] = {m * v[0], m * v[1], m * v[2]};
    const double pdot[3] = {m * dx[7], m * dx[8], m * dx[9]};
    // Component j of a x c, with the indices wrapping modulo 3. For j = 0 it is a[1] c[2] - a[2]
    // c[1].
    auto cross = [](const double* a, const double* c, int j) {
        return a[(j + 1) % 3] * c[(j + 2) % 3] - a[(j + 2) % 3] * c[(j + 1) % 3];
    };
    for (int j = 0; j < 3; ++j) {
        // In the turning frame the momentum rate must cancel omega x p. For x: omega x p = -1.1 *
        // 3.5 - 2.5 * (-14) = 31.15, so dx[7] has to be -31.15 / 7 = -4.45 even though no force
        // acts.
        EXPECT_TRUE(near(cross(w, p, j) + pdot[j], 0.0, 1e-12)) << j;
        EXPECT_TRUE(near(cross(w, Iw, j) + Iwdot[j], 0.0, 1e-12)) << j;
    }
    // Position rate in the world frame, quaternion rate from the body rate.
    double R[9], qdot[4];
    quaternion::setRotationMatrix(x + 3, R);
    quaternion::ddt(x + 3, w, qdot);
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(
            near(dx[j], R[3 * j] * v[0] + R[3 * j + 1] * v[1] + R[3 * j + 2] * v[2], 1e-14));
    // The comparison is exact, so solve has to give the very numbers that ddt gives for the same
    // orientation and body rate.
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(dx[3 + j], qdot[j]);
}

// ---- drag ----

struct dragCase {
    double zb;
    double w[3]; // fluid velocity relative to the body, body frame (omega = 0)
};

class rigidCylinderDrag : public ::testing::TestWithParam<dragCase> {};

// For omega = 0 the integrated cross-flow drag equals the lumped K_x h |w| w
// (the weights sum to 2), and its moment is that of the force at z_b.
TEST_P(rigidCylinderDrag, decoupledEqualsIntegratedWithoutTurning) {
    bodyTest::setGlobals();
    const dragCase c = GetParam();
    const double h = 4, V = M_PI, D = 1; // V = pi D^2 h / 4
    std::ostringstream k;
    k << "rb1.h = " << h << ";\nrb1.cob = " << c.zb << ";\nrb1.CD = [1.2 0.8 0.1];\n" << inertia;
    auto integrated = make<rigidCylinder>(cylinder(1000, V, k.str()));
    // The same body text with one key added, so any difference between the two results comes from
    // the drag variant alone.
    auto lumped = make<rigidCylinder>(cylinder(1000, V, k.str() + "rb1.decoupledDrag = 1;\n"));
    EXPECT_TRUE(lumped->m_decoupledDrag);
    EXPECT_FALSE(integrated->m_decoupledDrag);
    double u[3] = {c.w[0], c.w[1], c.w[2]};
    // Starting from zero keeps the check valid whether dragForce adds to the array or overwrites
    // it.
    double a[6] = {0, 0, 0, 0, 0, 0}, b[6] = {0, 0, 0, 0, 0, 0};
    integrated->dragForce(u, a);
    lumped->dragForce(u, b);

    const double Kx = 0.5 * rho * D * 1.2;
    // Axial drag has two parts: the second coefficient acts on the end area V / h = pi D^2 / 4,
    // the third on the side measured as h D.
    const double Kz = 0.5 * rho * ((V / h) * 0.8 + h * D * 0.1);
    // Cross-flow drag uses only the speed across the axis. For w = (0.3, -0.4, 2) that is 0.5, so
    // the x force is K_x * 4 * 0.5 * 0.3 = 0.6 K_x, unaffected by the axial 2 m/s.
    const double wp = std::sqrt(c.w[0] * c.w[0] + c.w[1] * c.w[1]);
    const double F[3] = {Kx * h * wp * c.w[0], Kx * h * wp * c.w[1],
                         Kz * std::fabs(c.w[2]) * c.w[2]};
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(near(a[j], F[j], 1e-9, 1e-13)) << j;
        EXPECT_TRUE(near(b[j], F[j], 1e-9, 1e-13)) << j;
    }
    // The moment is (0, 0, z_b) x F = (-z_b F_y, z_b F_x, 0). Only the integrated variant produces
    // it. The lumped one must return exactly zero moments without turning, even when z_b is not
    // zero.
    EXPECT_TRUE(near(a[3], -c.zb * F[1], 1e-9, 1e-13));
    EXPECT_TRUE(near(a[4], c.zb * F[0], 1e-9, 1e-13));
    for (int j = 3; j < 6; ++j)
        EXPECT_EQ(b[j], 0.0);
    EXPECT_EQ(a[5], 0.0);
}

INSTANTIATE_TEST_SUITE_P(cases, rigidCylinderDrag,
                         ::testing::Values(dragCase{0, {1, 0, 0}}, dragCase{0, {0.3, -0.4, 2}},
                                           dragCase{1.5, {-2, 1, 0.5}},
                                           dragCase{-0.5, {0, 0, -1}}));

TEST_F(rigidCylinderTest, rotationIsDampedAboutEveryAxis) {
    const double h = 4, D = 1;
    auto integrated = make<rigidCylinder>(cylinder(
        1000, M_PI,
        "rb1.h = 4;\nrb1.CD = [1.2 0 0.1];\nrb1.initialState.omega = [0.5 -0.2 3];\n" + inertia));
    auto lumped = make<rigidCylinder>(
        cylinder(1000, M_PI,
                 "rb1.h = 4;\nrb1.CD = [1.2 0 0.1];\nrb1.initialState.omega = [0.5 -0.2 3];\n"
                 "rb1.decoupledDrag = 1;\n" +
                     inertia));
    // There is no relative flow at the reference point, so all drag here comes from the angular
    // velocity that the body took from its initial state.
    double u[3] = {0, 0, 0};
    double a[6] = {0, 0, 0, 0, 0, 0}, b[6] = {0, 0, 0, 0, 0, 0};
    integrated->dragForce(u, a);
    lumped->dragForce(u, b);
    // Roll damping K_r |omega_z| omega_z with K_r = C_D,2 h D^4 / 8.
    const double Kr = 0.1 * h * D * D * D * D / 8;
    EXPECT_TRUE(near(a[5], -Kr * 9, 1e-12));
    EXPECT_TRUE(near(b[5], -Kr * 9, 1e-12));
    // Pitch and yaw rates meet a moment against them, lumped as K_x h^4/32 |w| w.
    const double Kx = 0.5 * rho * D * 1.2, wn = std::sqrt(0.25 + 0.04);
    EXPECT_TRUE(near(b[3], -Kx * h * h * h * h / 32 * wn * 0.5, 1e-9, 1e-13));
    EXPECT_TRUE(near(b[4], Kx * h * h * h * h / 32 * wn * 0.2, 1e-9, 1e-13));
    // Only the signs are checked for the integrated variant, because |s|^3 is not a single
    // polynomial across the centre and a fixed set of quadrature points need not reproduce h^4/32.
    EXPECT_LT(a[3], 0.0);
    EXPECT_GT(a[4], 0.0);
}

// ---- probe points and fluid ----

TEST_F(rigidCylinderTest, probePointsLieOnTheAxis) {
    auto b = make<rigidCylinder>(
        cylinder(10, 2, "rb1.h = 2;\nrb1.cob = 1;\nrb1.initialState.r = [10 0 0];\n" + inertia));
    // Point 0 is the body's reference point and points 1 to 7 are the quadrature points along the
    // axis. That is why the loops below start at 1 and read m_axialPoints at i - 1.
    EXPECT_EQ(b->m_nProbePoints, 8);
    ASSERT_EQ(b->getFluid().m_nPoints, 8);
    EXPECT_EQ(b->getFluid().m_density, std::vector<double>(8, rho));
    double out[24];
    ASSERT_EQ(b->getQuadPoints(out), 8);
    EXPECT_EQ(out[0], 10.0);
    EXPECT_EQ(out[2], 0.0);
    // GLL points of [-1, 1] mapped to [z_b - h/2, z_b + h/2] = [0, 2].
    EXPECT_TRUE(near(out[3 + 2], 0.0, 1e-15));
    EXPECT_TRUE(near(out[3 * 4 + 2], 1.0, 1e-15));
    EXPECT_TRUE(near(out[3 * 7 + 2], 2.0, 1e-15));
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(out[3 * i], 10.0);
        EXPECT_EQ(out[3 * i + 1], 0.0);
        EXPECT_TRUE(near(out[3 * i + 2], b->m_axialPoints[i - 1], 1e-15));
    }
    double sum = 0;
    // The weights stay those of [-1, 1], whose length is 2. An integral over the real axis
    // therefore needs the factor h/2, and a constant load then gives the full h.
    for (double w : b->m_axialWeights)
        sum += w;
    EXPECT_TRUE(near(sum, 2.0, 1e-14));

    // Rolled by 90 degrees the axis points along -y.
    const double pose[6] = {10, 0, 0, M_PI / 2, 0, 0};
    b->setState(pose, 6);
    b->getQuadPoints(out);
    for (int i = 1; i < 8; ++i) {
        EXPECT_TRUE(near(out[3 * i + 1], -b->m_axialPoints[i - 1], 1e-15));
        EXPECT_TRUE(near(out[3 * i + 2], 0.0, 1e-15));
    }
}

// The wave model reads the body's fluid state component-major; the values it
// leaves there belong to the probe points that getQuadPoints reports.
TEST_F(rigidCylinderTest, waveKinematicsAtEveryProbePoint) {
    // Body and waves share one input text, so both objects below are built from the same reader.
    // The offset and the two tilts give the probe points different positions in all three
    // directions.
    inputFile in(
        cylinder(10, 2,
                 "rb1.h = 6;\nrb1.cob = -3;\nrb1.initialState.r = [3 1 -2];\n"
                 "rb1.initialState.rpy = [30 20 0];\n" +
                     inertia) +
        "wave.type = regular;\nwave.amplitude = 1;\nwave.k = [0.1 0.05];\nwave.depth = 40;\n");
    rigidCylinder b(in.r, "rb1");
    environment env(in.r);
    b.solve(0.5, env);
    double points[24], positions[24], u[24], a[24], density[8];
    b.getQuadPoints(points);
    // getQuadPoints writes point by point, x0 y0 z0 x1 and so on, while the wave model wants all
    // x, then all y, then all z. Component j of point i moves from 3 i + j to 8 j + i, so the z of
    // point 2 goes from entry 8 to entry 18.
    matrixOp::transposeTo(points, positions, 8, 3);
    // Evaluated independently at the time given to solve. With another time the values could not
    // be compared with those stored in the body.
    env.m_waves->evaluate(0.5, 8, positions, u, a, density);
    const fluidState& f = b.getFluid();
    for (int i = 0; i < 24; ++i) {
        EXPECT_TRUE(near(f.m_positions[i], positions[i], 1e-14)) << i;
        EXPECT_TRUE(near(f.m_velocity[i], u[i], 1e-14)) << i;
        EXPECT_TRUE(near(f.m_acceleration[i], a[i], 1e-14)) << i;
    }
    // If all points saw the same velocity, a mix-up of points or of the memory layout could pass
    // the comparisons above unnoticed.
    EXPECT_NE(u[0], u[1]); // the points see different kinematics
}

// ---- input errors ----

struct fatalCase {
    const char* name;
    // The complete input text of the body, not just the extra keys as in the dimension cases.
    std::string keys;
    std::string message;
};

class rigidCylinderFatal : public ::testing::TestWithParam<fatalCase> {};

TEST_P(rigidCylinderFatal, stopsWithMessage) {
    bodyTest::setGlobals();
    const fatalCase& c = GetParam();
    TARVO_EXPECT_FATAL(make<rigidCylinder>(c.keys), tarvoTest::literal(c.message));
}

// The last three cases make different parts of the mass matrix singular: the axial inertia, the
// transverse block with m = 0 and I1 = 0, and the axial mass. In the last one CM = [1 0] gives the
// massless body transverse added mass, so only the axial entry is zero.
INSTANTIATE_TEST_SUITE_P(
    input, rigidCylinderFatal,
    ::testing::Values(
        fatalCase{"noDimensions", cylinder(1, 1, inertia),
                  "Can't find parameter height or diameter for cylinder type body rb1. One has "
                  "to be specified."},
        fatalCase{"zeroHeight", cylinder(1, 1, "rb1.h = 0;\n" + inertia),
                  "Cylinder type body rb1 has height 0"},
        fatalCase{"inertiaOfOne", cylinder(1, 1, "rb1.h = 1;\nrb1.I = [3];\n"),
                  "Cannot find value of rb1.momentOfInertia in input file. \n\n"
                  "Expected input of format : \n\trb1.momentOfInertia = [I1 I2]; % inertia "
                  "matrix to be set to [I1 0 0; 0 I1 0; 0 0 I2] (kgm^2)"},
        fatalCase{"addedMassOfThree", cylinder(1, 1, "rb1.h = 1;\nrb1.CM = [1 1 1];\n" + inertia),
                  "Expected vector of size 2 for input rb1.CM. Found length 3"},
        fatalCase{"dragOfTwo", cylinder(1, 1, "rb1.h = 1;\nrb1.CD = [1 1];\n" + inertia),
                  "Expected vector of size 3 for input rb1.CD. Found length 2"},
        fatalCase{"zeroAxialInertia", cylinder(1, 1, "rb1.h = 1;\nrb1.I = [3 0];\n"),
                  "The mass matrix of cylinder type body rb1 is singular"},
        fatalCase{"zeroDeterminant", cylinder(0, 1, "rb1.h = 1;\nrb1.I = [0 1];\n"),
                  "The mass matrix of cylinder type body rb1 is singular"},
        fatalCase{"zeroAxialMass", cylinder(0, 1, "rb1.h = 1;\nrb1.I = [1 1];\nrb1.CM = [1 0];\n"),
                  "The mass matrix of cylinder type body rb1 is singular"}),
    [](const ::testing::TestParamInfo<fatalCase>& i) { return std::string(i.param.name); });

} // namespace
