// Cylinders at the water surface: buoyancy, added mass and drag of the wetted
// part give a floating buoy its waterplane stiffness, a released buoy comes to
// rest at its floating draft, and the centre of buoyancy of a tilted cylinder
// is the centroid of its wetted volume.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "bodies/quaternion.h"
#include "bodies/rigidCylinder.h"
#include "bodyTestUtils.h"

namespace {

using bodyTest::g;
using bodyTest::make;
using bodyTest::rho;
using tarvoTest::near;

// A cylinder of diameter 2 m and height 4 m with its reference point at the
// bottom (centre of the cylinder 2 m above it), floating at a draft of 2 m.
const double D = 2.0, h = 4.0, A = M_PI, V = A * h, draft = 2.0;
const double mass = rho * A * draft;

std::string buoy(double z0, const std::string& more) {
    std::ostringstream s;
    s.precision(17);
    s << "rb1.type = cylinder;\nrb1.vertex = 1;\nrb1.mass = " << mass << ";\nrb1.volume = " << V
      << ";\nrb1.height = " << h << ";\nrb1.cob = 2;\nrb1.momentOfInertia = [40000 3000];\n"
      << "rb1.surfacePiercing = 1;\nrb1.initialState.r = [0 0 " << z0 << "];\n"
      << more;
    return s.str();
}

// Classical fourth-order Runge-Kutta on the 13 state values through solve().
void step(rigidCylinder& b, environment& env, double t, double dt) {
    double* x = b.m_state.m_q[b.m_state.m_k];
    const double* dx = b.m_state.m_qDot[b.m_state.m_kDot];
    double x0[13], k[4][13];
    std::copy(x, x + 13, x0);
    const double c[4] = {0.0, 0.5, 0.5, 1.0};
    for (int s = 0; s < 4; ++s) {
        if (s > 0)
            for (int i = 0; i < 13; ++i)
                x[i] = x0[i] + c[s] * dt * k[s - 1][i];
        b.solve(t + c[s] * dt, env);
        std::copy(dx, dx + 13, k[s]);
    }
    for (int i = 0; i < 13; ++i)
        x[i] = x0[i] + dt / 6.0 * (k[0][i] + 2.0 * k[1][i] + 2.0 * k[2][i] + k[3][i]);
    quaternion::unit(x + 3);
}

class surfacePiercing : public ::testing::Test {
protected:
    void SetUp() override { bodyTest::setGlobals(); }
};

TEST_F(surfacePiercing, floatingBuoyHeavesAtTheWaterplanePeriod) {
    tarvoTest::coutCapture quiet;
    auto b = make<rigidCylinder>(buoy(-draft + 0.02, "rb1.CM = [1 0.5];\n"));
    auto env = bodyTest::stillWater();
    // Heave added mass of the wetted half: 0.5 rho V / 2.
    const double a = 0.5 * rho * V * 0.5;
    const double T = 2.0 * M_PI * std::sqrt((mass + a) / (rho * g * A));
    const double dt = T / 400.0;
    std::vector<double> upCrossings;
    double previous = 0.02, t = 0.0;
    while (upCrossings.size() < 4) {
        step(*b, *env, t, dt);
        t += dt;
        const double z = b->m_state.m_q[0][2] + draft;
        if (previous < 0.0 && z >= 0.0) upCrossings.push_back(t - dt * z / (z - previous));
        previous = z;
        ASSERT_LT(t, 10.0 * T) << "no heave oscillation";
    }
    const double measured = (upCrossings[3] - upCrossings[0]) / 3.0;
    EXPECT_TRUE(near(measured, T, 0, 0.01)) << measured << " against " << T;
}

TEST_F(surfacePiercing, releasedBuoyComesToRestAtItsDraft) {
    tarvoTest::coutCapture quiet;
    // Released 4 m under its floating position; axial drag on the end area damps it.
    auto b = make<rigidCylinder>(buoy(-draft - 4.0, "rb1.CM = [1 0.5];\nrb1.CD = [1 4 0];\n"));
    auto env = bodyTest::stillWater();
    double t = 0.0, highest = -1e9;
    const double dt = 0.005;
    while (t < 200.0) {
        step(*b, *env, t, dt);
        t += dt;
        highest = std::max(highest, b->m_state.m_q[0][2]);
    }
    const double* x = b->m_state.m_q[0];
    EXPECT_TRUE(near(x[2], -draft, 0.02)) << x[2];
    EXPECT_TRUE(near(x[9], 0.0, 0.02)) << x[9];
    EXPECT_GT(highest, -draft); // it shot up past its draft
    EXPECT_LT(highest, 0.0);    // and fell back without leaving the water
    EXPECT_TRUE(near(b->m_wetFraction, draft / h, 0.01));
}

TEST_F(surfacePiercing, withoutTheKeyBuoyancyActsInFullAboveTheWater) {
    tarvoTest::coutCapture quiet;
    std::string keys = buoy(5.0, "");
    keys.replace(keys.find("rb1.surfacePiercing = 1"), 23, "rb1.surfacePiercing = 0");
    auto b = make<rigidCylinder>(keys);
    auto env = bodyTest::stillWater();
    b->solve(0.0, *env);
    EXPECT_TRUE(near(b->m_state.m_qDot[0][9], (rho * V - mass) * g / mass, 1e-9));
    auto dry = make<rigidCylinder>(buoy(5.0, ""));
    dry->solve(0.0, *env);
    EXPECT_TRUE(near(dry->m_state.m_qDot[0][9], -g, 1e-12));
}

// Under a wave the wetted length reaches up to the elevation where the axis
// meets the surface: a crest (eta = A) at t = 0, a trough half a period later.
TEST_F(surfacePiercing, wetLengthFollowsTheWaveElevation) {
    tarvoTest::coutCapture quiet;
    const std::string wave =
        "wave.type = regular;\nwave.amplitude = 0.5;\nwave.k = [0.05 0];\nwave.depth = 100;\n";
    bodyTest::inputFile in(buoy(-draft, wave));
    rigidCylinder b(in.r, "rb1");
    environment env(in.r);
    b.solve(0.0, env);
    EXPECT_TRUE(near(b.m_wetFraction, (draft + 0.5) / h, 1e-12));
    const double period = 2.0 * M_PI / std::sqrt(g * 0.05 * std::tanh(0.05 * 100.0));
    b.solve(0.5 * period, env);
    EXPECT_TRUE(near(b.m_wetFraction, (draft - 0.5) / h, 1e-12));
}

// The wetted volume and its centroid, by a quadrature over the disk of the
// length below the tilted water plane, against the body's centre of buoyancy
// and the buoyancy moment it takes.
TEST_F(surfacePiercing, tiltedCylinderBuoyancyActsAtTheWettedCentroid) {
    tarvoTest::coutCapture quiet;
    auto b = make<rigidCylinder>(buoy(-2.2, "rb1.initialState.rpy = [12 -7 30];\n"));
    auto env = bodyTest::stillWater();
    b->solve(0.0, *env);

    double R[9];
    quaternion::setRotationMatrix(b->m_state.m_q[0] + 3, R);
    const double s[3] = {R[6], R[7], R[8]}, rz = b->m_state.m_q[0][2];
    const int n = 400;
    double volume = 0.0, moment[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = -1.0 + (i + 0.5) * D / n, y = -1.0 + (j + 0.5) * D / n;
            if (x * x + y * y > 1.0) continue;
            // World height of body point (x, y, z): rz + s . (x, y, z); wet below 0.
            const double top = std::min(h, -(rz + s[0] * x + s[1] * y) / s[2]);
            const double L = std::max(0.0, top);
            const double dA = (D / n) * (D / n);
            volume += L * dA;
            moment[0] += x * L * dA;
            moment[1] += y * L * dA;
            moment[2] += 0.5 * L * L * dA;
        }
    EXPECT_TRUE(near(b->m_wetFraction * V, volume, 0, 2e-3));
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(near(b->m_buoyancyCentre[c], moment[c] / volume, 2e-3)) << c;

    // The buoyancy moment is c x (B s) about the reference point: compare the
    // angular acceleration with a body without surface piercing whose centre of
    // buoyancy is put on the axis at the same height (the lateral part is what
    // a centroid on the axis would miss).
    const double B = rho * g * volume;
    const double Mx = B * (moment[1] / volume * s[2] - moment[2] / volume * s[1]);
    const double* dx = b->m_state.m_qDot[0];
    const double* Mi = b->m_invMassMatrix.data();
    // Without lines, drag or fluid acceleration the roll rate follows from
    // the buoyancy moment alone plus the transverse coupling of the mass matrix.
    const double Fy = (B - mass * g) * s[1];
    EXPECT_TRUE(near(dx[10], Mi[3 * 6 + 1] * Fy + Mi[3 * 6 + 3] * Mx, 0, 5e-3));
}

} // namespace
