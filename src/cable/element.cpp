/*
 * Changes an element's length, orders and levels as the mesh is refined, coarsened or read back,
 * and turns its flux terms into modal derivatives. Splitting and merging reverse each other in
 * length, global level and flag. Solving uses the current order and length, so a basis picked
 * before an order change no longer fits.
 */
#include "cable/element.h"

#include <cmath>

#include "numerics/basis.h"
#include "numerics/matrixOp.h"

element::element()
    : m_elementId(0), m_polyOrder(0), m_quadOrder(0), m_deltax(0.0), m_flag(0), m_pFlag(0),
      m_globalLevel(0), m_localLevel(0) {}

element::element(int id, int P, int Q, double length)
    : m_elementId(id), m_polyOrder(P), m_quadOrder(Q), m_deltax(length), m_flag(0), m_pFlag(0),
      m_globalLevel(0), m_localLevel(0) {}

double element::cflCondition() const {
    const int P = m_polyOrder;
    // P = 2 divides by 5 and P = 3 by 9; P = 0 gives the full length, not a division by zero.
    if (P <= 2) return m_deltax / (2.0 * P + 1.0);
    return m_deltax / (double(P) * double(P));
}

void element::pAdapt() {
    m_polyOrder += m_pFlag;
    m_quadOrder += m_pFlag;
    m_pFlag = 0;
}

void element::split(int id, int side) {
    m_globalLevel += 1;
    m_flag -= 1;
    m_deltax *= 0.5;
    if (side > 0) {
        m_elementId = id + 1;
        // A change of side restarts the count: level -2 split to the right becomes 1, so merging
        // needs the caller's delta to recover -2.
        m_localLevel = m_localLevel > 0 ? m_localLevel + 1 : 1;
    } else {
        m_elementId = id;
        m_localLevel = m_localLevel < 0 ? m_localLevel - 1 : -1;
    }
}

void element::merge(int id, int delta) {
    m_globalLevel -= 1;
    m_flag += 1;
    m_elementId = id;
    m_localLevel += delta;
    m_deltax *= 2.0;
}

void element::print(std::ostream& out) const {
    out << '\t' << m_polyOrder << '\t' << m_globalLevel << '\t' << m_localLevel;
}

void element::read(std::istream& in, double dx0, int qAdded) {
    int P = 0, global = 0, local = 0;
    // Parsing into locals keeps a partial record from altering the element.
    if (!(in >> P >> global >> local)) return;
    m_polyOrder = P;
    m_globalLevel = global;
    m_localLevel = local;
    m_quadOrder = qAdded + P;
    m_deltax = std::pow(0.5, global) * dx0;
}

void element::solve(const basis& b, double* output, const double* input, double* work) const {
    const int n = m_polyOrder + 1;
    // Accumulates into work, so the caller's flux terms are overwritten.
    matrixOp::MVadd(n, n, 1.0, b.m_wdmFlux.data(), input, work);
    matrixOp::MV(n, n, 2.0 / m_deltax, b.m_invMass.data(), work, output);
}
