#pragma once
// Orientation arithmetic on plain arrays of four doubles q = (w, x, y, z),
// scalar part first. A unit quaternion turns body-frame vectors into
// world-frame vectors; matrices are 3 x 3, row-major. No allocation.

class quaternion {
public:
    /// R (9 values, row-major) = rotation matrix of q (body to world).
    static void setRotationMatrix(const double* q, double* R);
    /// out (4 values) = dq/dt for the body-frame angular velocity omega (rad/s).
    static void ddt(const double* q, const double* omega, double* out);
    /// q = rotation by yaw a[2] about z, then pitch a[1] about y, then roll a[0] about x
    /// in the body (radians): q_z(yaw) q_y(pitch) q_x(roll), of unit length.
    static void updateFromEuler(const double* a, double* q);
    /// Divides the four numbers by their Euclidean length.
    static void unit(double* q);
    /// Euclidean length of the four numbers.
    static double norm(const double* q);
};
