#pragma once
// Stateless dense linear-algebra kernels on flat arrays of double.
//
// Matrices are row-major: entry (r, c) of a matrix with cols columns is
// element r*cols + c. Vector fields of dim components over n points are
// component-major: component d of point i is element d*n + i.
//
// The kernels used in the time loop are defined here, inline, as plain counted
// loops over raw arrays so that they inline into the callers' loops and can be
// vectorised; none of them allocates or checks its arguments. Pointers marked
// TARVO_RESTRICT must not overlap any other array of the same call. Only
// invert (one work copy) and the elimination helpers in matrixOp.cpp are
// outside the hot path.

#include <cmath>
#include <string>
#include <vector>

#if defined(__GNUC__) || defined(__clang__)
#define TARVO_RESTRICT __restrict__
#else
#define TARVO_RESTRICT
#endif

class mMatrix;

class matrixOp {
public:
    /// Point-wise vector length kernel: r_i = |a_i| over n points of a component-major field.
    using normKernel = void (*)(const int& n, const double* a, double* r);

    /// The three-component length kernel; an instance uses the kernel of its
    /// dimension, globals::m_l2Norm.
    static const normKernel l2Norm;

    // ---- solvers on mMatrix views (matrixOp.cpp) ----

    /// Gaussian elimination with partial pivoting of A to upper-triangular form;
    /// every row exchange and subtraction is applied to B as well. Fatal when singular.
    static void redUpTri(mMatrix& A, mMatrix& B);
    /// Back substitution U x = b for upper-triangular U; b and x single-column.
    static void bckSub(mMatrix& U, mMatrix& b, mMatrix& x);
    /// Solves A x = b; destroys A and b.
    static void solveAxb(mMatrix& A, mMatrix& b, mMatrix& x);
    /// B <- U^-1 B for upper-triangular U (U unchanged).
    static void upTriangleToIdentity(mMatrix& U, mMatrix& B);
    /// Replaces the n x n row-major matrix in a by its inverse. Fatal when singular.
    static void invert(std::vector<double>& a, const int& n);

    // ---- reductions ----

    /// Sum a_i b_i, i < n (n >= 1).
    static double dot(int n, const double* a, const double* b) {
        double r = a[0] * b[0];
        for (int i = 1; i < n; ++i)
            r += a[i] * b[i];
        return r;
    }
    /// Sum x_i, i < n (n >= 1).
    static double sum(int n, const double* x) {
        double r = x[0];
        for (int i = 1; i < n; ++i)
            r += x[i];
        return r;
    }
    /// Largest x_i, i < n (n >= 1).
    static double max(int n, const double* x) {
        double r = x[0];
        for (int i = 1; i < n; ++i)
            if (x[i] > r) r = x[i];
        return r;
    }
    /// Smallest x_i, i < n (n >= 1).
    static double min(int n, const double* x) {
        double r = x[0];
        for (int i = 1; i < n; ++i)
            if (x[i] < r) r = x[i];
        return r;
    }

    // ---- vector updates ----

    /// y_i += s x_i (x and y distinct).
    static void axpy(int n, const double& s, const double* TARVO_RESTRICT x,
                     double* TARVO_RESTRICT y) {
        const double f = s;
        for (int i = 0; i < n; ++i)
            y[i] += f * x[i];
    }
    /// z_i = s x_i + y_i (z may be y).
    static void axpyz(int n, const double& s, const double* x, const double* y, double* z) {
        const double f = s;
        for (int i = 0; i < n; ++i)
            z[i] = f * x[i] + y[i];
    }
    /// y_i = s x_i.
    static void axy(int n, const double& s, const double* x, double* y) {
        const double f = s;
        for (int i = 0; i < n; ++i)
            y[i] = f * x[i];
    }
    /// x_i *= s.
    static void scale(int n, const double& s, double* x) {
        const double f = s;
        for (int i = 0; i < n; ++i)
            x[i] *= f;
    }
    /// x_i += s.
    static void addConstant(int n, const double& s, double* x) {
        const double f = s;
        for (int i = 0; i < n; ++i)
            x[i] += f;
    }

    // ---- component-wise products (one component) ----

    /// c_i = a_i b_i.
    static void componentMultiply(int n, const double* a, const double* b, double* c) {
        for (int i = 0; i < n; ++i)
            c[i] = a[i] * b[i];
    }
    /// c_i *= a_i.
    static void componentMultiply(int n, const double* a, double* c) {
        for (int i = 0; i < n; ++i)
            c[i] *= a[i];
    }
    /// c_i += a_i b_i.
    static void componentMultiplyAndAdd(int n, const double* a, const double* b, double* c) {
        for (int i = 0; i < n; ++i)
            c[i] += a[i] * b[i];
    }
    /// c_i = a_i / b_i.
    static void componentDivide(int n, const double* a, const double* b, double* c) {
        for (int i = 0; i < n; ++i)
            c[i] = a[i] / b[i];
    }
    /// c_i /= a_i.
    static void componentDivide(int n, const double* a, double* c) {
        for (int i = 0; i < n; ++i)
            c[i] /= a[i];
    }
    /// c_i += a_i / b_i.
    static void componentDivideAndAdd(int n, const double* a, const double* b, double* c) {
        for (int i = 0; i < n; ++i)
            c[i] += a[i] / b[i];
    }

    // ---- dimension kernels on component-major fields (dim in 1..3) ----

    /// r_i = sum over d < dim of a[d n + i] b[d n + i].
    static void scalarProd(int dim, int n, const double* a, const double* b,
                           double* TARVO_RESTRICT r) {
        for (int i = 0; i < n; ++i)
            r[i] = a[i] * b[i];
        for (int d = 1; d < dim; ++d) {
            const double* ad = a + d * n;
            const double* bd = b + d * n;
            for (int i = 0; i < n; ++i)
                r[i] += ad[i] * bd[i];
        }
    }
    /// r[d n + i] = a[d n + i] s_i.
    static void componentMultiply(int dim, int n, const double* a, const double* s, double* r) {
        for (int d = 0; d < dim; ++d) {
            const double* ad = a + d * n;
            double* rd = r + d * n;
            for (int i = 0; i < n; ++i)
                rd[i] = ad[i] * s[i];
        }
    }
    /// r[d n + i] *= s_i.
    static void componentMultiply(int dim, int n, const double* s, double* r) {
        for (int d = 0; d < dim; ++d) {
            double* rd = r + d * n;
            for (int i = 0; i < n; ++i)
                rd[i] *= s[i];
        }
    }
    /// r[d n + i] = a[d n + i] / s_i.
    static void componentDivide(int dim, int n, const double* a, const double* s, double* r) {
        for (int d = 0; d < dim; ++d) {
            const double* ad = a + d * n;
            double* rd = r + d * n;
            for (int i = 0; i < n; ++i)
                rd[i] = ad[i] / s[i];
        }
    }
    /// r[d n + i] /= s_i.
    static void componentDivide(int dim, int n, const double* s, double* r) {
        for (int d = 0; d < dim; ++d) {
            double* rd = r + d * n;
            for (int i = 0; i < n; ++i)
                rd[i] /= s[i];
        }
    }
    /// r_i = |a_i|.
    static void l2Norm1D(const int& n, const double* TARVO_RESTRICT a, double* TARVO_RESTRICT r) {
        const int m = n;
        for (int i = 0; i < m; ++i)
            r[i] = std::fabs(a[i]);
    }
    /// r_i = sqrt(a_i^2 + a_{n+i}^2).
    static void l2Norm2D(const int& n, const double* TARVO_RESTRICT a, double* TARVO_RESTRICT r) {
        const int m = n;
        const double* a1 = a + m;
        for (int i = 0; i < m; ++i)
            r[i] = std::sqrt(a[i] * a[i] + a1[i] * a1[i]);
    }
    /// r_i = sqrt(a_i^2 + a_{n+i}^2 + a_{2n+i}^2).
    static void l2Norm3D(const int& n, const double* TARVO_RESTRICT a, double* TARVO_RESTRICT r) {
        const int m = n;
        const double* a1 = a + m;
        const double* a2 = a + 2 * m;
        for (int i = 0; i < m; ++i)
            r[i] = std::sqrt(a[i] * a[i] + a1[i] * a1[i] + a2[i] * a2[i]);
    }

    // ---- cross products, components at offsets 0, t, 2t ----

    /// c = a x b.
    static void crossProduct(const double* TARVO_RESTRICT a, const double* TARVO_RESTRICT b,
                             double* TARVO_RESTRICT c, const int& t) {
        const int s = t;
        c[0] = a[s] * b[2 * s] - a[2 * s] * b[s];
        c[s] = a[2 * s] * b[0] - a[0] * b[2 * s];
        c[2 * s] = a[0] * b[s] - a[s] * b[0];
    }
    /// c += a x b.
    static void crossProductAdd(const double* TARVO_RESTRICT a, const double* TARVO_RESTRICT b,
                                double* TARVO_RESTRICT c, const int& t) {
        const int s = t;
        c[0] += a[s] * b[2 * s] - a[2 * s] * b[s];
        c[s] += a[2 * s] * b[0] - a[0] * b[2 * s];
        c[2 * s] += a[0] * b[s] - a[s] * b[0];
    }
    /// For i < n: c = a x b with components at i, i + t, i + 2t.
    static void crossProductAll(int n, const double* TARVO_RESTRICT a,
                                const double* TARVO_RESTRICT b, double* TARVO_RESTRICT c,
                                const int& t) {
        const int s = t;
        for (int i = 0; i < n; ++i) {
            c[i] = a[i + s] * b[i + 2 * s] - a[i + 2 * s] * b[i + s];
            c[i + s] = a[i + 2 * s] * b[i] - a[i] * b[i + 2 * s];
            c[i + 2 * s] = a[i] * b[i + s] - a[i + s] * b[i];
        }
    }
    /// For i < n: c += a x b with components at i, i + t, i + 2t.
    static void crossProductAllAdd(int n, const double* TARVO_RESTRICT a,
                                   const double* TARVO_RESTRICT b, double* TARVO_RESTRICT c,
                                   const int& t) {
        const int s = t;
        for (int i = 0; i < n; ++i) {
            c[i] += a[i + s] * b[i + 2 * s] - a[i + 2 * s] * b[i + s];
            c[i + s] += a[i + 2 * s] * b[i] - a[i] * b[i + 2 * s];
            c[i + 2 * s] += a[i] * b[i + s] - a[i + s] * b[i];
        }
    }
    /// M (3 x 3) = cross-product matrix of a: M b = a x b.
    static void crossMat(const double* TARVO_RESTRICT a, double* TARVO_RESTRICT M) {
        M[0] = 0.0;
        M[1] = -a[2];
        M[2] = a[1];
        M[3] = a[2];
        M[4] = 0.0;
        M[5] = -a[0];
        M[6] = -a[1];
        M[7] = a[0];
        M[8] = 0.0;
    }

    // ---- matrix-vector and matrix-matrix products ----
    // Each y_i is accumulated over j in increasing order starting from the j = 0 term.

    /// y (m) = A (m x n) x (n); n >= 1.
    static void MV(int m, int n, const double* TARVO_RESTRICT A, const double* TARVO_RESTRICT x,
                   double* TARVO_RESTRICT y) {
        for (int i = 0; i < m; ++i) {
            const double* Ai = A + i * n;
            double r = Ai[0] * x[0];
            for (int j = 1; j < n; ++j)
                r += Ai[j] * x[j];
            y[i] = r;
        }
    }
    /// y (m) = s A (m x n) x (n).
    static void MV(int m, int n, const double& s, const double* TARVO_RESTRICT A,
                   const double* TARVO_RESTRICT x, double* TARVO_RESTRICT y) {
        const double f = s;
        for (int i = 0; i < m; ++i) {
            const double* Ai = A + i * n;
            double r = 0.0;
            for (int j = 0; j < n; ++j)
                r += Ai[j] * x[j];
            y[i] = f * r;
        }
    }
    /// y (m) += s A (m x n) x (n).
    static void MVadd(int m, int n, const double& s, const double* TARVO_RESTRICT A,
                      const double* TARVO_RESTRICT x, double* TARVO_RESTRICT y) {
        const double f = s;
        for (int i = 0; i < m; ++i) {
            const double* Ai = A + i * n;
            double r = 0.0;
            for (int j = 0; j < n; ++j)
                r += Ai[j] * x[j];
            y[i] += f * r;
        }
    }
    /// For b < nb: y[b m ..] = s A (m x n) x[b n ..].
    static void blockMV(int nb, int m, int n, const double& s, const double* TARVO_RESTRICT A,
                        const double* TARVO_RESTRICT x, double* TARVO_RESTRICT y) {
        const double f = s;
        for (int b = 0; b < nb; ++b) {
            const double* xb = x + b * n;
            double* yb = y + b * m;
            for (int i = 0; i < m; ++i) {
                const double* Ai = A + i * n;
                double r = 0.0;
                for (int j = 0; j < n; ++j)
                    r += Ai[j] * xb[j];
                yb[i] = f * r;
            }
        }
    }
    /// y (m) = A^T x for A stored n x m: y_j = sum over i < n of A[i m + j] x_i.
    static void MTV(int m, int n, const double* TARVO_RESTRICT A, const double* TARVO_RESTRICT x,
                    double* TARVO_RESTRICT y) {
        for (int j = 0; j < m; ++j)
            y[j] = 0.0;
        for (int i = 0; i < n; ++i) {
            const double* Ai = A + i * m;
            const double xi = x[i];
            for (int j = 0; j < m; ++j)
                y[j] += Ai[j] * xi;
        }
    }
    /// R (m x k) = A (m x n) times the transpose of B (stored k x n).
    static void MM(const int& m, const int& n, const int& k, const double* TARVO_RESTRICT A,
                   const double* TARVO_RESTRICT B, double* TARVO_RESTRICT R) {
        const int mm = m, nn = n, kk = k;
        for (int i = 0; i < mm; ++i)
            for (int j = 0; j < kk; ++j) {
                double r = 0.0;
                for (int l = 0; l < nn; ++l)
                    r += A[i * nn + l] * B[j * nn + l];
                R[i * kk + j] = r;
            }
    }
    /// R (m x n) = a b^T.
    static void OP(const int& m, const int& n, const double* TARVO_RESTRICT a,
                   const double* TARVO_RESTRICT b, double* TARVO_RESTRICT R) {
        const int mm = m, nn = n;
        for (int i = 0; i < mm; ++i)
            for (int j = 0; j < nn; ++j)
                R[i * nn + j] = a[i] * b[j];
    }
    /// B (cols x rows) = transpose of A (rows x cols); A and B must not overlap.
    static void transposeTo(const double* TARVO_RESTRICT A, double* TARVO_RESTRICT B,
                            const int& rows, const int& cols) {
        const int r = rows, c = cols;
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < c; ++j)
                B[j * r + i] = A[i * c + j];
    }

    // ---- line fits ----

    /// Least-squares slope (n Sxy - Sx Sy) / (n Sxx - Sx^2).
    static double leastSquaresTrend(int n, const double* x, const double* y);
    /// Least-squares line y = slope x + intercept.
    static void leastSquaresP1(int n, const double* x, const double* y, double& slope,
                               double& intercept);

    // ---- reduction of three-component settings to the run's dimension ----
    // dim 1 keeps element 0, dim 2 drops element 1 (keeps 0 and 2), dim 3 keeps all.
    static void projectToDim(const int& dim, std::vector<std::string>& v);
    static void projectToDim(const int& dim, std::vector<double>& v);
    static void projectToDim(const int& dim, std::vector<int>& v);
};
