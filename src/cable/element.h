#pragma once
// One element of a cable mesh: a piece of the unstretched arc length carrying
// its own polynomial order P (P + 1 Legendre modes per component), number of
// GLL quadrature points Q = P + the order library's added-points count, length
// and refinement levels. A plain value type, copied freely.
//
// Invariant: m_deltax = 0.5^m_globalLevel x the base element length, except on
// a graded mesh (fixed, never adapted), whose lengths are its own. The local
// level encodes the position in the refinement tree: 0 for a base element,
// negative for left children, positive for right children, growing in
// magnitude with each split on the same side.

#include <istream>
#include <ostream>

class basis;

class element {
public:
    /// Everything zero.
    element();
    /// Element id at order P with Q points and the given length; flags and levels zero.
    element(int id, int P, int Q, double length);

    void setFlag(int flag) { m_flag = flag; }
    void setpFlag(int flag) { m_pFlag = flag; }
    void updatePolyOrder(int P) { m_polyOrder = P; }
    void updateQuadOrder(int Q) { m_quadOrder = Q; }
    void updateGlobalLevel(int level) { m_globalLevel = level; }
    void updateLocalLevel(int level) { m_localLevel = level; }
    void updateElementId(int id) { m_elementId = id; }
    void updateDeltax(double length) { m_deltax = length; }

    /// Length per unit wave speed of a stable explicit step: dx/(2P+1) for P <= 2, dx/P^2 above.
    double cflCondition() const;
    /// P and Q grow by m_pFlag, which then becomes 0.
    void pAdapt();
    /// Turns this element into a child of itself: side > 0 the right child (id + 1), else the left
    /// (id).
    void split(int id, int side);
    /// Turns this child into its parent: id set, local level + delta, one level up, length doubled.
    void merge(int id, int delta);

    /// Writes tab, P, tab, global level, tab, local level (no line end).
    void print(std::ostream& out) const;
    /// Reads P, global level and local level; Q = qAdded + P and m_deltax = 0.5^level dx0.
    /// A record that cannot be read completely leaves the element unchanged.
    void read(std::istream& in, double dx0, int qAdded);

    /// Element right-hand side from the flux terms already in work (P + 1 values):
    /// work += Dw input, then output = (2/m_deltax) M^-1 work, Dw the weak derivative
    /// (entries -int phi_i' phi_j, the basis's m_wdmFlux). b must be the basis of order P.
    void solve(const basis& b, double* output, const double* input, double* work) const;

    int m_elementId;
    int m_polyOrder;
    int m_quadOrder;
    double m_deltax;
    int m_flag;
    int m_pFlag;
    int m_globalLevel;
    int m_localLevel;
};
