#include "cable/cableBC.h"

#include "io/dimensionMap.h"
#include "io/globals.h"
#include "numerics/basis.h"
#include "numerics/matrixOp.h"

cableBC::cableBC()
    : m_size(0), m_side(1), m_evalEnd(&basis::bwdTransDown), m_l2Norm(&matrixOp::l2Norm3D) {}

cableBC::cableBC(int side, const globals& settings)
    : m_size(3 * settings.m_dimensionNumber), m_side(side), m_rqv(m_size, 0.0), m_u(m_size, 0.0),
      m_T(settings.m_dimensionNumber, 0.0), m_M(settings.m_dimensionNumber, 0.0),
      m_connectionType(settings.m_dimensionNumber, 0),
      m_evalEnd(side < 0 ? &basis::bwdTransUp : &basis::bwdTransDown), m_l2Norm(settings.m_l2Norm) {
}

namespace {

// The values of the end evaluator e of basis b: phi(-1) or phi(+1) for the two
// evaluators a record is built with, so that the dots run inline; null otherwise.
const double* endVector(const basis& b, cableBC::endEvaluator e) {
    if (e == &basis::bwdTransUp) return b.m_upValues.data();
    if (e == &basis::bwdTransDown) return b.m_downValues.data();
    return nullptr;
}

} // namespace

void cableBC::set_rqv(int N, const double* modes, const dimensionMap& map, const basis& b,
                      double* r, double* q, double* v) const {
    const int d = m_size / 3;
    if (const double* e = endVector(b, m_evalEnd)) {
        const int n = b.m_p + 1;
        for (int i = 0; i < d; ++i) {
            r[i] = matrixOp::dot(n, e, modes + i * N);
            q[i] = m_side * matrixOp::dot(n, e, modes + (d + i) * N);
            v[i] = matrixOp::dot(n, e, modes + (2 * d + i) * N);
        }
    } else {
        for (int i = 0; i < d; ++i) {
            r[i] = (b.*m_evalEnd)(modes + i * N);
            q[i] = m_side * (b.*m_evalEnd)(modes + (d + i) * N);
            v[i] = (b.*m_evalEnd)(modes + (2 * d + i) * N);
        }
    }
    // The vertex receives the outward unit tangent; a vanishing tangent is
    // scaled up instead of divided by (near) zero.
    double n = 0.0;
    m_l2Norm(1, q, &n);
    if (n < 1e-12)
        for (int i = 0; i < d; ++i)
            q[i] *= 1e12;
    else
        for (int i = 0; i < d; ++i)
            q[i] /= n;
    setDimensions_rqv(map, r, v);
}

void cableBC::set_u(const dimensionMap& map, const double* r, const double* q, const double* v) {
    const int d = m_size / 3;
    for (int i = 0; i < d; ++i) {
        m_u[i] = r[i];
        m_u[d + i] = m_side * q[i];
        m_u[2 * d + i] = v[i];
    }
    setDimensions_u(map);
}

void cableBC::set_T(const dimensionMap& map, const double* F) {
    const int d = m_size / 3;
    for (int i = 0; i < d; ++i)
        m_T[i] = m_side * F[i];
    map.makeNonDimForce(d, m_T.data());
}

void cableBC::set_M(const dimensionMap& map, const double* M) {
    const int d = m_size / 3;
    for (int i = 0; i < d; ++i)
        m_M[i] = m_side * M[i];
    map.makeNonDimTorque(d, m_M.data());
}

void cableBC::set_T(int N, const double* modes, const dimensionMap& map, const basis& b,
                    double* out) const {
    const int d = m_size / 3;
    if (const double* e = endVector(b, m_evalEnd))
        for (int i = 0; i < d; ++i)
            out[i] = m_side * matrixOp::dot(b.m_p + 1, e, modes + i * N);
    else
        for (int i = 0; i < d; ++i)
            out[i] = m_side * (b.*m_evalEnd)(modes + i * N);
    map.makeDimForce(d, out);
}

void cableBC::set_M(int nq, const double* moments, const dimensionMap& map, double* out) const {
    const int d = m_size / 3;
    for (int i = 0; i < d; ++i)
        out[i] = m_side * moments[i * nq];
    map.makeDimTorque(d, out);
}

void cableBC::setDimensions_rqv(const dimensionMap& map, double* r, double* v) const {
    const int d = m_size / 3;
    map.makeDimPosition(d, r);
    for (int i = 0; i < d; ++i)
        v[i] = v[i] * map.m_momentumScale / map.m_extraValue;
}

void cableBC::setDimensions_u(const dimensionMap& map) {
    const int d = m_size / 3;
    m_rqv = m_u;
    map.makeNonDimPosition(d, m_rqv.data());
    double* v = m_rqv.data() + 2 * d;
    for (int i = 0; i < d; ++i)
        v[i] = v[i] * map.m_extraValue / map.m_momentumScale;
}
