// Orientation arithmetic against closed forms: rotation matrices of elementary
// rotations composed in the yaw-pitch-roll order, and the time derivative of
// a quaternion turning at a constant body-frame rate.
#include "bodies/quaternion.h"

#include <cmath>

#include "testUtils.h"

namespace {

using tarvoTest::near;

const double deg = M_PI / 180.0;

// Row-major 3 x 3 product C = A B.
void multiply(const double* A, const double* B, double* C) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            C[3 * i + j] = 0.0;
            for (int k = 0; k < 3; ++k)
                C[3 * i + j] += A[3 * i + k] * B[3 * k + j];
        }
}

// Rz(yaw) Ry(pitch) Rx(roll) from the elementary rotation matrices.
void eulerMatrix(double roll, double pitch, double yaw, double* R) {
    const double Rx[9] = {
        1, 0, 0, 0, std::cos(roll), -std::sin(roll), 0, std::sin(roll), std::cos(roll)};
    const double Ry[9] = {std::cos(pitch),  0, std::sin(pitch), 0, 1, 0,
                          -std::sin(pitch), 0, std::cos(pitch)};
    const double Rz[9] = {
        std::cos(yaw), -std::sin(yaw), 0, std::sin(yaw), std::cos(yaw), 0, 0, 0, 1};
    double T[9];
    multiply(Ry, Rx, T);
    multiply(Rz, T, R);
}

struct eulerCase {
    double roll, pitch, yaw; // degrees
};

class quaternionEuler : public ::testing::TestWithParam<eulerCase> {};

TEST_P(quaternionEuler, rotationMatrixIsYawThenPitchThenRoll) {
    const eulerCase c = GetParam();
    const double a[3] = {c.roll * deg, c.pitch * deg, c.yaw * deg};
    double q[4], R[9], expected[9];
    quaternion::updateFromEuler(a, q);
    EXPECT_TRUE(near(quaternion::norm(q), 1.0, 1e-15));
    quaternion::setRotationMatrix(q, R);
    eulerMatrix(a[0], a[1], a[2], expected);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(near(R[i], expected[i], 1e-14)) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(angles, quaternionEuler,
                         ::testing::Values(eulerCase{0, 0, 0}, eulerCase{0, 0, 90},
                                           eulerCase{90, 0, 0}, eulerCase{0, -90, 0},
                                           eulerCase{30, 45, 60}, eulerCase{-170, 10, 135}));

TEST(quaternion, yaw90TurnsBodyXOntoWorldY) {
    const double a[3] = {0, 0, 90 * deg};
    double q[4], R[9];
    quaternion::updateFromEuler(a, q);
    const double h = std::sqrt(0.5);
    EXPECT_TRUE(near(q[0], h, 1e-15));
    EXPECT_TRUE(near(q[1], 0, 1e-15));
    EXPECT_TRUE(near(q[2], 0, 1e-15));
    EXPECT_TRUE(near(q[3], h, 1e-15));
    quaternion::setRotationMatrix(q, R);
    // First column: the image of the body x axis.
    EXPECT_TRUE(near(R[0], 0, 1e-15));
    EXPECT_TRUE(near(R[3], 1, 1e-15));
    EXPECT_TRUE(near(R[6], 0, 1e-15));
}

struct rateCase {
    double q[4];     // start orientation (normalised in the test)
    double omega[3]; // body-frame angular velocity, rad/s
};

class quaternionRate : public ::testing::TestWithParam<rateCase> {};

// For a constant body-frame rate q(t) = q0 (cos(|w| t/2), sin(|w| t/2) w/|w|); its
// central difference at t = 0 must match ddt.
TEST_P(quaternionRate, ddtMatchesFiniteDifference) {
    rateCase c = GetParam();
    quaternion::unit(c.q);
    const double* w = c.omega;
    const double W = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    auto at = [&](double t, double* out) {
        const double s = std::sin(0.5 * W * t) / W;
        const double p[4] = {std::cos(0.5 * W * t), s * w[0], s * w[1], s * w[2]};
        const double* q = c.q;
        out[0] = q[0] * p[0] - q[1] * p[1] - q[2] * p[2] - q[3] * p[3];
        out[1] = q[0] * p[1] + q[1] * p[0] + q[2] * p[3] - q[3] * p[2];
        out[2] = q[0] * p[2] - q[1] * p[3] + q[2] * p[0] + q[3] * p[1];
        out[3] = q[0] * p[3] + q[1] * p[2] - q[2] * p[1] + q[3] * p[0];
    };
    const double dt = 1e-5;
    double plus[4], minus[4], rate[4];
    at(dt, plus);
    at(-dt, minus);
    quaternion::ddt(c.q, w, rate);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(rate[i], (plus[i] - minus[i]) / (2 * dt), 1e-8)) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(cases, quaternionRate,
                         ::testing::Values(rateCase{{1, 0, 0, 0}, {0, 0, 1}},
                                           rateCase{{1, 0, 0, 0}, {0.3, -0.2, 0.1}},
                                           rateCase{{0.5, 0.5, -0.5, 0.5}, {1, 2, 3}},
                                           rateCase{{0.9, 0.1, 0.3, -0.2}, {-0.7, 0.4, 0.0}}));

TEST(quaternion, unitScalesToLengthOne) {
    double q[4] = {2, 0, 0, 0};
    quaternion::unit(q);
    EXPECT_EQ(q[0], 1.0);
    double p[4] = {1, 1, 1, 1};
    quaternion::unit(p);
    for (double x : p)
        EXPECT_DOUBLE_EQ(x, 0.5);
}

} // namespace
