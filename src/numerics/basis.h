#pragma once
// All operators of the discontinuous Galerkin method for one polynomial order p
// on the reference element [-1, 1], with q GLL quadrature points and one of two
// mode families: 0 Legendre modes phi_k = P_k, 1 boundary-interior modes
// (phi_0 = (1-xi)/2, phi_k = (1-xi)(1+xi)/4 P_{k-1}^(1,1), phi_p = (1+xi)/2).
//
// Matrices are row-major vectors of double, (rows x cols) as noted. A solution
// on one element is either p+1 modes or q nodal values (values at the GLL
// points); many elements of one order lie in consecutive blocks. The element
// start (xi = -1) is "up", the element end (xi = +1) is "down". Everything is
// built by set(); afterwards the basis is read only, and every operation except
// set/getVandermonde is allocation-free.

#include <vector>

class basis {
public:
    /// Order 1, three points, Legendre modes.
    basis();
    basis(const int& p, const int& q, const int& pType);

    /// Rebuilds every operator for order p, q points and mode family pType (0 when p = 0).
    void set(const int& p, const int& q, const int& pType);

    /// (x.size() x (p+1)) table phi_k(x_i) of family pType at arbitrary points.
    std::vector<double> getVandermonde(const int& pType, const std::vector<double>& x) const;

    /// For e < n: modes[e(p+1) ..] = F nodal[e q ..].
    void fwdTrans(double* modes, const double* nodal, const int& n) const;
    /// For e < n: nodal[e q ..] = V modes[e(p+1) ..].
    void bwdTrans(double* nodal, const double* modes, const int& n) const;
    /// One element, top mode left out (p >= 1).
    void bwdTransPminus1(double* nodal, const double* modes) const;
    /// Value at xi = -1.
    double bwdTransUp(const double* modes) const;
    /// Value at xi = +1.
    double bwdTransDown(const double* modes) const;

    /// out[2(p+1)] = modes of the left and right halves from in[p+1].
    void split(double* out, const double* in) const;
    /// out[p+1] = L2 projection onto this element of the two halves in[2(p+1)].
    void merge(double* out, const double* in) const;

    /// Sets modes 2..p to zero.
    void projectToOrder1(double* modes) const;
    /// Sets modes floor(order)+1 .. p to zero.
    void projectToOrder(double* modes, const double& order) const;
    /// out[0..r] = in[0..min(p, r)], zero-filled above p.
    void projectToOrder(const int& r, double* out, const double* in) const;

    /// modes[p+1] = J W nodal: the integrals of f phi_k times J.
    void integrateNodalToModal(double* modes, const double* nodal, const double& J) const;
    /// J sum_j w_j f_j.
    double integrateNodal(const double* nodal, const double& J) const;
    /// sum_j w_j f_j^2 (squared norm on the reference element).
    double l2norm(const double* nodal) const;
    /// modes_k <- sigma_k modes_k.
    void filterM(double* modes) const;
    /// sigma_k = 1 for k <= pc, exp(-alpha ((k-pc)/(p-pc))^s) above.
    void setFilterM(const double& alpha, const double& s, const int& pc);

    /// Prints V, M, M^-1, D, W, split and merge on the console.
    void printBasisValues() const;

    int m_p;
    int m_q;
    int m_pType;
    std::vector<double> m_qPoints;              // q
    std::vector<double> m_qWeights;             // q
    std::vector<double> m_vandermonde;          // q x (p+1): V[j][k] = phi_k(z_j)
    std::vector<double> m_mass;                 // (p+1) x (p+1)
    std::vector<double> m_invMass;              // (p+1) x (p+1)
    std::vector<double> m_weakDerivative;       // (p+1) x (p+1): D[i][k] = int phi_i phi_k'
    std::vector<double> m_integrator;           // (p+1) x (p+1): modal antiderivative
    std::vector<double> m_wdmFlux;              // (p+1) x (p+1): D + u u^T - d d^T (= -D^T)
    std::vector<double> m_flux;                 // (p+1) x 2: columns -phi(-1), +phi(+1)
    std::vector<double> m_endValues;            // 2 x (p+1): rows phi(-1), phi(+1)
    std::vector<double> m_weightedVandermondeT; // (p+1) x q: W[k][j] = phi_k(z_j) w_j
    std::vector<double> m_fwdTrans;             // (p+1) x q: F = M^-1 W
    std::vector<double> m_vandermondeColumns;   // (p+1) x q: V transposed (column k of V in row k)
    std::vector<double> m_fwdTransColumns;      // q x (p+1): F transposed (column j of F in row j)
    std::vector<double> m_merge;                // (p+1) x 2(p+1)
    std::vector<double> m_split;                // 2(p+1) x (p+1)
    std::vector<double> m_upValues;             // p+1: phi_k(-1)
    std::vector<double> m_downValues;           // p+1: phi_k(+1)
    std::vector<double> m_filter;               // p+1: sigma_k
};
