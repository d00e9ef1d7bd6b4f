/*
 * Builds and applies the matrices of a one-dimensional polynomial element on [-1, 1]: transforms
 * between nodal values and modes, derivative, flux and integration operators, splitting and
 * merging of elements, and a modal filter. All tables are computed once by set, each from earlier
 * ones, so the order of its steps matters; the constructors run it, and the remaining methods
 * mostly multiply by a stored table. Matrices are row-major. Nodal data hold m_q values per
 * element and modal data m_p + 1, with elements stored one after another.
 */
#include "numerics/basis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "io/printer.h"
#include "io/tarvoError.h"
#include "numerics/legendreLib.h"
#include "numerics/matrixOp.h"

namespace {

// R (m x k) = A (m x n) B (n x k), row-major, each entry summed over l upwards.
std::vector<double> product(int m, int n, int k, const std::vector<double>& A,
                            const std::vector<double>& B) {
    std::vector<double> R(static_cast<size_t>(m) * k, 0.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < k; ++j) {
            double s = 0.0;
            for (int l = 0; l < n; ++l)
                s += A[i * n + l] * B[l * k + j];
            R[i * k + j] = s;
        }
    return R;
}

std::vector<double> transposed(int rows, int cols, const std::vector<double>& A) {
    std::vector<double> B(static_cast<size_t>(rows) * cols);
    matrixOp::transposeTo(A.data(), B.data(), rows, cols);
    return B;
}

} // namespace

basis::basis() {
    set(1, 3, 0);
}

basis::basis(const int& p, const int& q, const int& pType) {
    set(p, q, pType);
}

// Returns one row per point and one column per mode. The mode count comes from m_p, so set must
// assign that before calling here. The points need not be quadrature points: split and merge pass
// mapped ones.
std::vector<double> basis::getVandermonde(const int& pType, const std::vector<double>& x) const {
    const int m = static_cast<int>(x.size());
    const int P1 = m_p + 1;
    // Table of the modes by rows (mode k, point i), transposed at the end.
    std::vector<double> rows(static_cast<size_t>(P1) * m, 0.0);
    if (pType == 0) {
        legendreLib::jacobiPn(m_p, 0, 0, m, x.data(), rows.data());
    } else if (pType == 1) {
        // Modes 0 and p are the linear end functions, each 1 at one end and 0 at the other. The
        // modes between them carry the factor (1 - x)(1 + x) / 4 and vanish at both ends, so the
        // end values of the element are simply its first and last coefficients.
        for (int i = 0; i < m; ++i)
            rows[i] = (1.0 - x[i]) / 2.0;
        if (m_p > 1) {
            // The offset of m leaves row 0 to the first end function, and the p - 1 Jacobi
            // polynomials of degree 0 to p - 2 fill rows 1 to p - 1.
            legendreLib::jacobiPn(m_p - 2, 1, 1, m, x.data(), rows.data() + m);
            for (int k = 1; k < m_p; ++k)
                for (int i = 0; i < m; ++i)
                    rows[k * m + i] *= (1.0 - x[i]) * (1.0 + x[i]) / 4.0;
        }
        for (int i = 0; i < m; ++i)
            rows[m_p * m + i] = (1.0 + x[i]) / 2.0;
    } else {
        std::cout << "FATAL ERROR: unknown mode family " << pType
                  << " of the element basis (numLib.pType must be 0 or 1)." << std::endl;
        throw tarvoError("unknown mode family " + std::to_string(pType) +
                         " of the element basis (numLib.pType must be 0 or 1).");
    }
    return transposed(P1, m, rows);
}

// Rebuilds every table for degree p, q quadrature points and the given mode family. A call also
// replaces a filter chosen earlier through setFilterM by the default one.
void basis::set(const int& p, const int& q, const int& pType) {
    m_p = p;
    m_q = q;
    // For p = 0 both end functions of family 1 would fall on row 0 and leave (1 + x) / 2, which is
    // not constant, so the Legendre family is used.
    m_pType = (p == 0) ? 0 : pType;
    const int P1 = p + 1;

    m_qPoints.assign(q, 0.0);
    m_qWeights.assign(q, 0.0);
    legendreLib::gllQuadrature(q, m_qPoints.data(), m_qWeights.data());

    m_vandermonde = getVandermonde(m_pType, m_qPoints);
    // Gauss-Lobatto points include both ends of the interval, so the first and last rows of the
    // table are the mode values at z = -1 and z = 1 and need no separate evaluation.
    m_upValues.assign(m_vandermonde.begin(), m_vandermonde.begin() + P1);
    m_downValues.assign(m_vandermonde.end() - P1, m_vandermonde.end());

    // W = V^T with column j scaled by w_j.
    m_weightedVandermondeT = transposed(q, P1, m_vandermonde);
    for (int k = 0; k < P1; ++k)
        for (int j = 0; j < q; ++j)
            m_weightedVandermondeT[k * q + j] *= m_qWeights[j];

    m_mass.assign(static_cast<size_t>(P1) * P1, 0.0);
    m_invMass.assign(static_cast<size_t>(P1) * P1, 0.0);
    // The Legendre matrices depend on p alone. Family 1 is integrated with the q-point rule, which
    // is exact up to degree 2q - 3; the products have degree 2p, so an exact mass matrix needs q
    // of at least p + 2.
    if (m_pType == 0) {
        legendreLib::massMatrix(p, m_mass.data());
        legendreLib::inverseMassMatrix(p, m_invMass.data());
    } else {
        m_mass = product(P1, q, P1, m_weightedVandermondeT, m_vandermonde);
        // Inversion works in place, hence the copy that keeps m_mass intact.
        m_invMass = m_mass;
        matrixOp::invert(m_invMass, P1);
    }

    // E[k][j] = phi_k'(z_j).
    std::vector<double> E(static_cast<size_t>(P1) * q, 0.0);
    if (m_pType == 0) {
        legendreLib::jacobiDer(p, 0, 0, q, m_qPoints.data(), E.data());
    } else {
        for (int j = 0; j < q; ++j) {
            // Slopes of (1 - z) / 2 and (1 + z) / 2, the same at every point.
            E[j] = -0.5;
            E[p * q + j] = 0.5;
        }
        if (p > 1) {
            std::vector<double> J(static_cast<size_t>(p - 1) * q),
                dJ(static_cast<size_t>(p - 1) * q);
            legendreLib::jacobiPn(p - 2, 1, 1, q, m_qPoints.data(), J.data());
            legendreLib::jacobiDer(p - 2, 1, 1, q, m_qPoints.data(), dJ.data());
            // Product rule on (1 - z^2)/4 P_{k-1}^(1,1)(z).
            for (int k = 1; k < p; ++k)
                for (int j = 0; j < q; ++j) {
                    const double z = m_qPoints[j];
                    E[k * q + j] = ((1.0 - z * z) / 4.0) * dJ[(k - 1) * q + j] +
                                   (-z / 2.0) * J[(k - 1) * q + j];
                }
        }
    }
    m_weakDerivative.assign(static_cast<size_t>(P1) * P1, 0.0);
    // Entry (i, k) is the integral of phi_i phi_k'. E holds one row per mode, the layout the
    // derivative routine fills.
    matrixOp::MM(P1, q, P1, m_weightedVandermondeT.data(), E.data(), m_weakDerivative.data());

    m_wdmFlux.assign(static_cast<size_t>(P1) * P1, 0.0);
    // Integration by parts: adding the lower end product and subtracting the upper one turns the
    // integral of phi_i phi_k' into minus the integral of phi_i' phi_k. For family 1 with p = 1,
    // entry (0, 0) goes from -1/2 to -1/2 + 1 - 0 = 1/2.
    for (int i = 0; i < P1; ++i)
        for (int k = 0; k < P1; ++k)
            m_wdmFlux[i * P1 + k] = m_weakDerivative[i * P1 + k] + m_upValues[i] * m_upValues[k] -
                                    m_downValues[i] * m_downValues[k];

    m_endValues.assign(static_cast<size_t>(2) * P1, 0.0);
    std::vector<double> fluxRows(static_cast<size_t>(2) * P1, 0.0);
    for (int k = 0; k < P1; ++k) {
        m_endValues[k] = m_upValues[k];
        m_endValues[P1 + k] = m_downValues[k];
        // The signs are those of the boundary term, value at z = 1 minus value at z = -1. After
        // the transpose, column 0 belongs to the up end and column 1 to the down end.
        fluxRows[k] = -m_upValues[k];
        fluxRows[P1 + k] = m_downValues[k];
    }
    m_flux = transposed(2, P1, fluxRows);

    m_integrator.assign(static_cast<size_t>(P1) * P1, 0.0);
    // Least-squares solution of D c = M f for the modes c of an antiderivative of f. Column 0 is
    // left out because a constant mode has no derivative and would make the normal matrix
    // singular. Row 0 stays zero, which fixes the free constant: family 0 gets zero mean, family 1
    // gets zero at z = -1. For Legendre modes with p = 1, f = 1 gives c = (0, 1), that is z.
    if (p >= 1) {
        // Dp = columns 1..p of D; rows 1..p of the integrator = (Dp^T Dp)^-1 (M Dp)^T.
        std::vector<double> Dp(static_cast<size_t>(P1) * p);
        for (int i = 0; i < P1; ++i)
            for (int k = 0; k < p; ++k)
                Dp[i * p + k] = m_weakDerivative[i * P1 + k + 1];
        const std::vector<double> DpT = transposed(P1, p, Dp);
        std::vector<double> G = product(p, P1, p, DpT, Dp);
        matrixOp::invert(G, p);
        const std::vector<double> MDpT = transposed(P1, p, product(P1, P1, p, m_mass, Dp));
        const std::vector<double> rows = product(p, p, P1, G, MDpT);
        std::copy(rows.begin(), rows.end(), m_integrator.begin() + P1);
    }

    // The inverse mass matrix turns integrals against the modes into coefficients, so this is a
    // discrete L2 projection of nodal values.
    m_fwdTrans = product(P1, P1, q, m_invMass, m_weightedVandermondeT);
    // Column-wise copies for kernels that build all outputs of one element at once.
    m_vandermondeColumns = transposed(q, P1, m_vandermonde);
    m_fwdTransColumns = transposed(P1, q, m_fwdTrans);

    // Split: child GLL points mapped into the parent, xi = (z -+ 1)/2. The table of
    // the basis's own family is used so that parent and child modes are of one kind.
    std::vector<double> left(q), right(q);
    for (int j = 0; j < q; ++j) {
        left[j] = (m_qPoints[j] - 1.0) / 2.0;
        right[j] = (m_qPoints[j] + 1.0) / 2.0;
    }
    const std::vector<double> splitL =
        product(P1, q, P1, m_fwdTrans, getVandermonde(m_pType, left));
    const std::vector<double> splitR =
        product(P1, q, P1, m_fwdTrans, getVandermonde(m_pType, right));
    // Rows 0 to p produce the left child and the next p + 1 rows the right child. Each block
    // evaluates the parent at the child's points and projects the values back to modes.
    m_split = splitL;
    m_split.insert(m_split.end(), splitR.begin(), splitR.end());

    // Merge: L2 projection of both children onto the parent, integrated child by child
    // with a GLL rule of p + 2 points, exact for the products of degree 2p. A rule over the
    // whole parent would integrate the piecewise polynomial only approximately and change
    // the element mean, i.e. the integral of the solution.
    const int qc = p + 2;
    std::vector<double> zc(qc), wc(qc);
    legendreLib::gllQuadrature(qc, zc.data(), wc.data());
    const std::vector<double> Vc = getVandermonde(m_pType, zc);
    m_merge.assign(static_cast<size_t>(P1) * 2 * P1, 0.0);
    for (int side = 0; side < 2; ++side) {
        std::vector<double> xi(qc);
        for (int m = 0; m < qc; ++m)
            xi[m] = (zc[m] + (side ? 1.0 : -1.0)) / 2.0;
        const std::vector<double> Vp = getVandermonde(m_pType, xi);
        // B[k][i] = int over the child of phi_k(parent) phi_i(child) d xi, d xi = d z / 2.
        std::vector<double> B(static_cast<size_t>(P1) * P1, 0.0);
        for (int m = 0; m < qc; ++m)
            for (int k = 0; k < P1; ++k)
                for (int i = 0; i < P1; ++i)
                    B[k * P1 + i] += 0.5 * wc[m] * Vp[m * P1 + k] * Vc[m * P1 + i];
        const std::vector<double> half = product(P1, P1, P1, m_invMass, B);
        // Columns 0 to p take the left child's modes and the rest the right child's, matching the
        // order split writes. Legendre children with constant values 2 and 4 give the parent mean
        // 0.5 * 2 + 0.5 * 4 = 3.
        for (int k = 0; k < P1; ++k)
            for (int i = 0; i < P1; ++i)
                m_merge[k * 2 * P1 + side * P1 + i] = half[k * P1 + i];
    }

    m_filter.assign(P1, 1.0);
    // With pc = p - 1 only the highest mode is damped, by exp(-36), about 2e-16, which practically
    // removes it. For p below 2 the loop finds no mode to damp and the filter stays at one.
    setFilterM(36.0, 32.0, p < 2 ? 1 : p - 1);
}

// Modes up to pc keep the factor 1, and damping grows to exp(-alpha) at mode p. With p = 4, pc =
// 2, alpha = 36 and s = 2, mode 3 gets exp(-9) and mode 4 exp(-36). When pc reaches m_p the loop
// is empty, so the division by m_p - pc is never by zero. pc must be at least -1 to keep the index
// valid.
void basis::setFilterM(const double& alpha, const double& s, const int& pc) {
    m_filter.assign(m_p + 1, 1.0);
    for (int k = pc + 1; k <= m_p; ++k)
        m_filter[k] = std::exp(-alpha * std::pow(static_cast<double>(k - pc) / (m_p - pc), s));
}

void basis::fwdTrans(double* modes, const double* nodal, const int& n) const {
    const int P1 = m_p + 1, q = m_q, ne = n;
    const double* F = m_fwdTrans.data();
    for (int e = 0; e < ne; ++e)
        matrixOp::MV(P1, q, F, nodal + e * q, modes + e * P1);
}

void basis::bwdTrans(double* nodal, const double* modes, const int& n) const {
    const int P1 = m_p + 1, q = m_q, ne = n;
    const double* V = m_vandermonde.data();
    for (int e = 0; e < ne; ++e)
        matrixOp::MV(q, P1, V, modes + e * P1, nodal + e * q);
}

// Evaluates one element without its last mode. The row stride stays p + 1 although only p entries
// of a row are used; for p = 0 the result is zero.
void basis::bwdTransPminus1(double* nodal, const double* modes) const {
    const int P1 = m_p + 1;
    for (int j = 0; j < m_q; ++j) {
        const double* Vj = m_vandermonde.data() + j * P1;
        double r = 0.0;
        for (int k = 0; k < m_p; ++k)
            r += Vj[k] * modes[k];
        nodal[j] = r;
    }
}

double basis::bwdTransUp(const double* modes) const {
    return matrixOp::dot(m_p + 1, m_upValues.data(), modes);
}

double basis::bwdTransDown(const double* modes) const {
    return matrixOp::dot(m_p + 1, m_downValues.data(), modes);
}

void basis::split(double* out, const double* in) const {
    matrixOp::MV(2 * (m_p + 1), m_p + 1, m_split.data(), in, out);
}

void basis::merge(double* out, const double* in) const {
    matrixOp::MV(m_p + 1, 2 * (m_p + 1), m_merge.data(), in, out);
}

// Legendre modes are orthogonal, so for family 0 dropping the higher ones is the L2 projection
// onto linear functions.
void basis::projectToOrder1(double* modes) const {
    for (int k = 2; k <= m_p; ++k)
        modes[k] = 0.0;
}

void basis::projectToOrder(double* modes, const double& order) const {
    // Modes floor(1 + order) .. p are zeroed; none when floor(1 + order) > p.
    if (!(1.0 + order < m_p + 1.0)) return;
    const int first = 1.0 + order < 0.0 ? 0 : static_cast<int>(1.0 + order);
    for (int k = first; k <= m_p; ++k)
        modes[k] = 0.0;
}

// Copies between degrees: out needs r + 1 entries, extra input modes are cut off and missing ones
// are set to zero. From p = 2 to r = 4, modes 0 to 2 are copied and 3 and 4 are zeroed.
void basis::projectToOrder(const int& r, double* out, const double* in) const {
    const int n = std::min(m_p, r);
    for (int k = 0; k <= n; ++k)
        out[k] = in[k];
    for (int k = m_p + 1; k <= r; ++k)
        out[k] = 0.0;
}

// The results are integrals against each mode, not coefficients; with J = 1, multiplying them by
// m_invMass gives what fwdTrans returns.
void basis::integrateNodalToModal(double* modes, const double* nodal, const double& J) const {
    matrixOp::MV(m_p + 1, m_q, J, m_weightedVandermondeT.data(), nodal, modes);
}

double basis::integrateNodal(const double* nodal, const double& J) const {
    double s = 0.0;
    for (int j = 0; j < m_q; ++j)
        s += m_qWeights[j] * nodal[j];
    return J * s;
}

// Returns the weighted sum of squares on the reference interval, with neither a square root nor a
// Jacobian factor.
double basis::l2norm(const double* nodal) const {
    double s = 0.0;
    for (int j = 0; j < m_q; ++j)
        s += m_qWeights[j] * nodal[j] * nodal[j];
    return s;
}

void basis::filterM(double* modes) const {
    for (int k = 0; k <= m_p; ++k)
        modes[k] *= m_filter[k];
}

void basis::printBasisValues() const {
    const int P1 = m_p + 1;
    printer::printMatrix(m_q, P1, m_vandermonde, "Van der Monde matrix (q rows, p+1 cols)");
    printer::printMatrix(P1, P1, m_mass, "mass matrix (p+1 rows, p+1 cols)");
    printer::printMatrix(P1, P1, m_invMass, "inverse mass matrix(p+1 rows, p+1 cols)");
    printer::printMatrix(P1, P1, m_weakDerivative, "weak derivative matrix (p+1 rows, p+1 cols)");
    printer::printMatrix(P1, m_q, m_weightedVandermondeT,
                         "weighted Van der monde^T, integrator matrix (p+1 rows, q cols)");
    printer::printMatrix(2 * P1, P1, m_split, "split matrix (2*(p+1) rows, p+1 cols)");
    printer::printMatrix(P1, 2 * P1, m_merge, "merge matrix (p+1 rows, 2*(p+1) cols)");
}
