#pragma once
// The element bases of every order 0..m_pMax, all of one mode family and with
// q = p + m_qPointsAdded GLL points; m_bases[p] has order p (family 0 at p = 0).
// Also the projections that change an element's order and split or merge
// elements. A plain copyable value.

#include <vector>

#include "numerics/basis.h"

class numLib {
public:
    numLib();
    numLib(const int& pMax, const int& pType, const int& qPointsAdded);

    /// Appends basis(p, p + qPointsAdded, pType) for p = 0..pMax; called once on an empty library.
    void init(const int& pMax, const int& pType, const int& qPointsAdded);

    /// out[2(p+1)]: modes of both halves from the parent modes in[p+1].
    void split(const int& p, double* out, const double* in) const;
    /// out[p+1]: parent modes from the modes of both halves in[2(p+1)].
    void merge(const int& p, double* out, const double* in) const;
    /// Nodal values on the points of order a to nodal values on the points of order b.
    void projectToOrder(int a, int b, const double* in, double* out) const;
    /// out[0..min(a, b)] = in[0..min(a, b)]; further entries of out untouched.
    void pAdaptModes(const int& b, double* out, const int& a, const double* in) const;
    /// Nodal values of order p with the top mode removed (copied unchanged for p = 0).
    void drainTopMode(int p, const double* in, double* out) const;

    int m_pMax;
    int m_pType;
    int m_qPointsAdded;
    std::vector<basis> m_bases;
};
