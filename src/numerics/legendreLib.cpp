/*
 * Evaluates Jacobi polynomials by recurrence and builds the quadrature operators from them. A
 * derivative is a scaled polynomial one degree lower with both parameters raised by one; the root
 * search feeds value and derivative into Newton steps, and the quadrature takes its interior
 * points from those roots. The differentiation matrix expects these points as input, so
 * gllQuadrature has to run before gllDiff.
 */
#include "numerics/legendreLib.h"

#include <cmath>
#include <iostream>

namespace {

// Coefficients of the three-term recurrence for P_k^(alpha,beta), k >= 2:
// P_k = (a2 x + a3) P_{k-1} - a4 P_{k-2}.
struct recurrence {
    double a2, a3, a4;
    // Usable from k = 2 on: with alpha = beta = 0, k = 1 would make the divisor a1 zero, hence the
    // separate formula for degree 1. For k = 2 and alpha = beta = 0, a1 = 16, a2 = 1.5, a3 = 0 and
    // a4 = 0.5, so P_2 = 1.5 x^2 - 0.5.
    recurrence(int k, int alpha, int beta) {
        const double a = alpha, b = beta, s = a + b, kk = k;
        const double a1 = 2.0 * kk * (kk + s) * (2.0 * kk - 2.0 + s);
        a2 = (2.0 * kk - 1.0 + s) * (2.0 * kk - 2.0 + s) * (2.0 * kk + s) / a1;
        a3 = (2.0 * kk - 1.0 + s) * (a * a - b * b) / a1;
        a4 = 2.0 * (kk + a - 1.0) * (kk + b - 1.0) * (2.0 * kk + s) / a1;
    }
};

double firstDegree(int alpha, int beta, double x) {
    return ((alpha + beta + 2.0) * x + (alpha - beta)) / 2.0;
}

} // namespace

void legendreLib::jacobiPn(const int& n, const int& alpha, const int& beta, const double& x,
                           double& out) {
    if (n < 0) return;
    if (n == 0) {
        out = 1.0;
        return;
    }
    double pm2 = 1.0;
    double pm1 = firstDegree(alpha, beta, x);
    for (int k = 2; k <= n; ++k) {
        const recurrence c(k, alpha, beta);
        const double pk = (c.a2 * x + c.a3) * pm1 - c.a4 * pm2;
        pm2 = pm1;
        pm1 = pk;
    }
    out = pm1;
}

void legendreLib::jacobiPn(const int& n, const int& alpha, const int& beta, const int& m,
                           const double* x, double* out) {
    if (n < 0) return;
    for (int i = 0; i < m; ++i)
        out[i] = 1.0;
    if (n >= 1)
        for (int i = 0; i < m; ++i)
            out[m + i] = firstDegree(alpha, beta, x[i]);
    // Each row is formed from the two rows before it, so degrees must be filled in ascending
    // order.
    for (int k = 2; k <= n; ++k) {
        const recurrence c(k, alpha, beta);
        const double* p1 = out + (k - 1) * m;
        const double* p2 = out + (k - 2) * m;
        double* pk = out + k * m;
        for (int i = 0; i < m; ++i)
            pk[i] = (c.a2 * x[i] + c.a3) * p1[i] - c.a4 * p2[i];
    }
}

void legendreLib::jacobiDer(const int& n, const int& alpha, const int& beta, const double& x,
                            double& out) {
    if (n < 0) return;
    if (n == 0) {
        out = 0.0;
        return;
    }
    double p = 0.0;
    jacobiPn(n - 1, alpha + 1, beta + 1, x, p);
    out = ((n + alpha + beta + 1.0) / 2.0) * p;
}

void legendreLib::jacobiDer(const int& n, const int& alpha, const int& beta, const int& m,
                            const double* x, double* out) {
    if (n < 0) return;
    for (int i = 0; i < m; ++i)
        out[i] = 0.0;
    // For n = 0 the table has one row, so out + m must not be touched.
    if (n == 0) return;
    // d/dx P_k^(a,b) = (k + a + b + 1)/2 P_{k-1}^(a+1,b+1), rows 1..n.
    jacobiPn(n - 1, alpha + 1, beta + 1, m, x, out + m);
    // Row k holds degree k - 1 of the raised family at this point. For alpha = beta = 0 and k = 2
    // that is 2x, and f = 1.5 turns it into P_2' = 3x.
    for (int k = 1; k <= n; ++k) {
        const double f = (k + alpha + beta + 1.0) / 2.0;
        double* row = out + k * m;
        for (int i = 0; i < m; ++i)
            row[i] *= f;
    }
}

void legendreLib::jacobiRoots(int n, double alpha, double beta, double* x) {
    // Reached with n = 0 by the two-point quadrature, which has no interior points.
    if (n < 1) return;
    const int a = static_cast<int>(alpha);
    const int b = static_cast<int>(beta);
    const double tolerance = 2.220446049250313e-16;
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < n; ++k) {
        // Start from the k-th Chebyshev-Gauss point, averaged with the previous root.
        double r = -std::cos(pi / (2.0 * n));
        if (k >= 1) r = (x[k - 1] + (-std::cos((2.0 * k + 1.0) * pi / (2.0 * n)))) / 2.0;
        double delta = 0.0;
        for (int step = 0; step < 999; ++step) {
            double p = 0.0, dp = 0.0;
            jacobiPn(n, a, b, r, p);
            jacobiDer(n, a, b, r, dp);
            // Deflation by the roots already found.
            double s = 0.0;
            for (int j = 0; j < k; ++j)
                s += 1.0 / (r - x[j]);
            // Newton step for P divided by the product of (r - x[j]), which steers the iteration
            // away from roots already found.
            delta = -p / (dp - p * s);
            r += delta;
            if (std::fabs(delta) < tolerance) break;
        }
        // The negated test also catches a NaN delta. After the warning the last iterate is still
        // stored as the root.
        if (!(std::fabs(delta) < tolerance))
            std::cout << "Warning!! : The polynomial zeros algorithm for quad point " << k
                      << ", order " << n << ", did not converge. Remaining delta xi is: " << delta
                      << std::endl;
        x[k] = r;
    }
}

void legendreLib::gllQuadrature(const int& Q, double* z, double* w) {
    z[0] = -1.0;
    z[Q - 1] = 1.0;
    // Interior points: the extrema of P_{Q-1}, i.e. the roots of P_{Q-2}^(1,1).
    jacobiRoots(Q - 2, 1.0, 1.0, z + 1);
    // For Q = 3 the points are -1, 0, 1 with P_2 = 1, -0.5, 1, giving weights 1/3, 4/3, 1/3, which
    // sum to the interval length 2.
    for (int i = 0; i < Q; ++i) {
        double p = 0.0;
        jacobiPn(Q - 1, 0, 0, z[i], p);
        w[i] = 2.0 / (Q * (Q - 1.0) * (p * p));
    }
}

void legendreLib::gllDiff(const int& Q, const double* z, double* D) {
    const int q = Q;
    // The diagonal holds P_{Q-1}(z_i) while the off-diagonal entries are formed.
    for (int i = 0; i < q; ++i)
        jacobiPn(q - 1, 0, 0, z[i], D[i * q + i]);
    for (int i = 0; i < q; ++i)
        for (int j = 0; j < q; ++j)
            if (i != j) D[i * q + j] = D[i * q + i] / (D[j * q + j] * (z[i] - z[j]));
    // Cleared only now, because every off-diagonal entry reads two of these diagonal values.
    for (int i = 0; i < q; ++i)
        D[i * q + i] = 0.0;
    // The two corners are the only nonzero diagonal entries: -1.5 and 1.5 for q = 3.
    D[0] = -q * (q - 1.0) / 4.0;
    D[q * q - 1] = q * (q - 1.0) / 4.0;
}

// Off-diagonal entries are not written, so the caller must zero M beforehand to get a full matrix.
void legendreLib::massMatrix(const int& P, double* M) {
    for (int k = 0; k <= P; ++k)
        M[k * (P + 1) + k] = 2.0 / (2.0 * k + 1.0);
}

void legendreLib::inverseMassMatrix(const int& P, double* M) {
    for (int k = 0; k <= P; ++k)
        M[k * (P + 1) + k] = (2.0 * k + 1.0) / 2.0;
}

double legendreLib::determinantOfMassMatrix(const int& P) {
    double d = 1.0;
    for (int k = 0; k <= P; ++k)
        d *= 2.0 / (2.0 * k + 1.0);
    return d;
}
