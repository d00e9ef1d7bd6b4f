#pragma once
// Jacobi and Legendre polynomials, their derivatives and roots, and the
// Gauss-Lobatto-Legendre (GLL) quadrature on [-1, 1]. Stateless; used once per
// basis at set-up. All arrays are owned and sized by the caller; nothing here
// allocates.
//
// Multi-point tables are degree-major: for m points and degrees 0..n the entry
// [k*m + i] is the value of degree k at point i. Square matrices are row-major.

class legendreLib {
public:
    /// out = P_n^(alpha,beta)(x); out unchanged for n < 0.
    static void jacobiPn(const int& n, const int& alpha, const int& beta, const double& x,
                         double& out);
    /// out[(n+1)*m]: P_0 .. P_n at the m points x.
    static void jacobiPn(const int& n, const int& alpha, const int& beta, const int& m,
                         const double* x, double* out);
    /// out = d/dx P_n^(alpha,beta)(x).
    static void jacobiDer(const int& n, const int& alpha, const int& beta, const double& x,
                          double& out);
    /// out[(n+1)*m]: derivatives of P_0 .. P_n at the m points x.
    static void jacobiDer(const int& n, const int& alpha, const int& beta, const int& m,
                          const double* x, double* out);
    /// x[n]: the roots of P_n^(alpha,beta) in ascending order (alpha, beta truncated to int).
    static void jacobiRoots(int n, double alpha, double beta, double* x);
    /// z[Q], w[Q]: GLL points and weights (Q >= 2).
    static void gllQuadrature(const int& Q, double* z, double* w);
    /// D[Q*Q]: D[i*Q + j] = h_j'(z_i) for the Lagrange polynomials through the GLL points z.
    static void gllDiff(const int& Q, const double* z, double* D);
    /// Diagonal of the Legendre mass matrix into M[(P+1)^2]: M[k][k] = 2/(2k+1).
    static void massMatrix(const int& P, double* M);
    /// Diagonal of its inverse: M[k][k] = (2k+1)/2.
    static void inverseMassMatrix(const int& P, double* M);
    /// Product of 2/(2k+1), k = 0..P; 1 for P < 0.
    static double determinantOfMassMatrix(const int& P);
};
