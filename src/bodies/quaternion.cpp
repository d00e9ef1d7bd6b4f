/*
 * Converts orientations between roll-pitch-yaw angles, quaternions and rotation matrices, and
 * gives the quaternion's time derivative. Only unit scales its input; the other functions use the
 * quaternion as given.
 */
#include "bodies/quaternion.h"

#include <cmath>

void quaternion::setRotationMatrix(const double* q, double* R) {
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    // The diagonal uses squares of all four parts, so a quaternion of length 2 would scale vectors
    // by 4.
    R[0] = w * w + x * x - y * y - z * z;
    R[1] = 2.0 * (x * y - w * z);
    R[2] = 2.0 * (x * z + w * y);
    R[3] = 2.0 * (x * y + w * z);
    R[4] = w * w - x * x + y * y - z * z;
    R[5] = 2.0 * (y * z - w * x);
    R[6] = 2.0 * (x * z - w * y);
    R[7] = 2.0 * (y * z + w * x);
    R[8] = w * w - x * x - y * y + z * z;
}

void quaternion::ddt(const double* q, const double* omega, double* out) {
    // dq/dt = q (0, omega) / 2 for a body-frame angular velocity.
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const double a = omega[0], b = omega[1], c = omega[2];
    // The derivative is perpendicular to q, so the exact motion keeps its length. For the identity
    // and omega = (0, 0, 1) it is (0, 0, 0, 0.5).
    out[0] = -0.5 * (x * a + y * b + z * c);
    out[1] = 0.5 * (w * a + (y * c - z * b));
    out[2] = 0.5 * (w * b + (z * a - x * c));
    out[3] = 0.5 * (w * c + (x * b - y * a));
}

void quaternion::updateFromEuler(const double* a, double* q) {
    // Half angles enter: a yaw of 90 degrees alone gives (0.7071, 0, 0, 0.7071).
    const double c0 = std::cos(0.5 * a[0]), s0 = std::sin(0.5 * a[0]);
    const double c1 = std::cos(0.5 * a[1]), s1 = std::sin(0.5 * a[1]);
    const double c2 = std::cos(0.5 * a[2]), s2 = std::sin(0.5 * a[2]);
    q[0] = c0 * c1 * c2 + s0 * s1 * s2;
    q[1] = s0 * c1 * c2 - c0 * s1 * s2;
    q[2] = c0 * s1 * c2 + s0 * c1 * s2;
    q[3] = c0 * c1 * s2 - s0 * s1 * c2;
}

double quaternion::norm(const double* q) {
    return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
}

void quaternion::unit(double* q) {
    // Taken before the loop overwrites q; it must not be zero.
    const double l = norm(q);
    for (int i = 0; i < 4; ++i)
        q[i] /= l;
}
