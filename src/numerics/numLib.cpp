/*
 * Builds one basis per polynomial order and changes orders by way of modes: m_fwdTrans turns nodal
 * values into modes, the mode list is cut, padded or edited, and m_vandermonde evaluates it on the
 * target points. Split and merge go to the basis of order p. The bases must be built first and
 * orders lie in 0..m_pMax, since no index is checked.
 */
#include "numerics/numLib.h"

#include <algorithm>

#include "numerics/matrixOp.h"

numLib::numLib() : m_pMax(0), m_pType(0), m_qPointsAdded(2) {}

numLib::numLib(const int& pMax, const int& pType, const int& qPointsAdded) {
    init(pMax, pType, qPointsAdded);
}

void numLib::init(const int& pMax, const int& pType, const int& qPointsAdded) {
    m_pMax = pMax;
    m_pType = pType;
    m_qPointsAdded = qPointsAdded;
    // Index p must hold order p, also if the library is initialised again.
    m_bases.clear();
    for (int p = 0; p <= pMax; ++p)
        m_bases.push_back(basis(p, p + qPointsAdded, pType));
}

void numLib::split(const int& p, double* out, const double* in) const {
    m_bases[p].split(out, in);
}

void numLib::merge(const int& p, double* out, const double* in) const {
    m_bases[p].merge(out, in);
}

void numLib::projectToOrder(int a, int b, const double* in, double* out) const {
    const basis& from = m_bases[a];
    const basis& to = m_bases[b];
    std::vector<double> modes(a + 1);
    matrixOp::MV(a + 1, from.m_q, from.m_fwdTrans.data(), in, modes.data());
    // From a = 3 to b = 1 this drops modes 2 and 3; from 1 to 3 it appends two zeros, leaving the
    // polynomial unchanged.
    modes.resize(b + 1, 0.0);
    matrixOp::MV(to.m_q, b + 1, to.m_vandermonde.data(), modes.data(), out);
}

void numLib::pAdaptModes(const int& b, double* out, const int& a, const double* in) const {
    const int n = std::min(a, b);
    for (int k = 0; k <= n; ++k)
        out[k] = in[k];
}

void numLib::drainTopMode(int p, const double* in, double* out) const {
    const basis& B = m_bases[p];
    if (p == 0) {
        std::copy(in, in + B.m_q, out);
        return;
    }
    // Orders up to 63 fit on the stack and avoid an allocation.
    double modes[64];
    std::vector<double> heap;
    double* m = modes;
    if (p + 1 > 64) {
        heap.resize(p + 1);
        m = heap.data();
    }
    matrixOp::MV(p + 1, B.m_q, B.m_fwdTrans.data(), in, m);
    m[p] = 0.0;
    matrixOp::MV(B.m_q, p + 1, B.m_vandermonde.data(), m, out);
}
