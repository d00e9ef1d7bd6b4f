#include "cable/cableBC.h"

#include <cmath>

#include "cable/elementKernels.h"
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

namespace {

// out[i] = factor dot(e, u_i) for the d components u_i = modes + i N (n modes each, summed
// first term first): the values at one end of an element times factor. The pointers do
// not overlap, which spares the compiler its overlap tests for so few values.
template <int Nc>
inline void endDots(int d, int N, int n, const double* TARVO_RESTRICT e,
                    const double* TARVO_RESTRICT modes, double factor, double* TARVO_RESTRICT out) {
    for (int i = 0; i < d; ++i)
        out[i] = factor * elementKernels::dotFirst<Nc>(n, e, modes + i * N);
}

// Length of the d-component vector q (d = 1 to 3), as the norm kernels compute it.
inline double vectorLength(int d, const double* q) {
    if (d == 3) return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    if (d == 2) return std::sqrt(q[0] * q[0] + q[1] * q[1]);
    return std::fabs(q[0]);
}

} // namespace

// The conversions below are those of dimensionMap, written out so that the few values of
// one end need no calls: each factor is formed as there, then applied.

void cableBC::set_rqv(int N, const double* modes, const dimensionMap& map, const basis& b,
                      double* r, double* q, double* v) const {
    const int d = m_size / 3;
    if (const double* e = endVector(b, m_evalEnd)) {
        const int n = b.m_p + 1;
        elementKernels::forOrder(n, n + 1, [&](auto NN, auto) {
            constexpr int Nc = decltype(NN)::value;
            for (int i = 0; i < d; ++i) {
                r[i] = elementKernels::dotFirst<Nc>(n, e, modes + i * N);
                q[i] = m_side * elementKernels::dotFirst<Nc>(n, e, modes + (d + i) * N);
                v[i] = elementKernels::dotFirst<Nc>(n, e, modes + (2 * d + i) * N);
            }
        });
    } else {
        for (int i = 0; i < d; ++i) {
            r[i] = (b.*m_evalEnd)(modes + i * N);
            q[i] = m_side * (b.*m_evalEnd)(modes + (d + i) * N);
            v[i] = (b.*m_evalEnd)(modes + (2 * d + i) * N);
        }
    }
    // The vertex receives the outward unit tangent; a vanishing tangent is
    // scaled up instead of divided by (near) zero.
    const double n = vectorLength(d, q);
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
    const double scale = map.m_forceScale;
    for (int i = 0; i < d; ++i)
        m_T[i] = m_side * F[i] / scale;
}

void cableBC::set_M(const dimensionMap& map, const double* M) {
    const int d = m_size / 3;
    const double factor = 1.0 / (map.m_forceScale * map.m_lengthScale);
    for (int i = 0; i < d; ++i)
        m_M[i] = factor * (m_side * M[i]);
}

void cableBC::set_T(int N, const double* modes, const dimensionMap& map, const basis& b,
                    double* out) const {
    const int d = m_size / 3;
    const double scale = map.m_forceScale;
    if (const double* e = endVector(b, m_evalEnd))
        // (side dot) scale is (side scale) dot exactly, the side being +-1.
        elementKernels::forOrder(b.m_p + 1, b.m_p + 2, [&](auto NN, auto) {
            constexpr int Nc = decltype(NN)::value;
            endDots<Nc>(d, N, b.m_p + 1, e, modes, m_side * scale, out);
        });
    else
        for (int i = 0; i < d; ++i)
            out[i] = m_side * (b.*m_evalEnd)(modes + i * N) * scale;
}

void cableBC::set_M(int nq, const double* moments, const dimensionMap& map, double* out) const {
    const int d = m_size / 3;
    const double factor = map.m_forceScale * map.m_lengthScale;
    for (int i = 0; i < d; ++i)
        out[i] = factor * (m_side * moments[i * nq]);
}

void cableBC::setDimensions_rqv(const dimensionMap& map, double* r, double* v) const {
    const int d = m_size / 3;
    const double L = map.m_lengthScale;
    for (int i = 0; i < d; ++i) {
        r[i] = r[i] * L;
        v[i] = v[i] * map.m_momentumScale / map.m_extraValue;
    }
}

void cableBC::setDimensions_u(const dimensionMap& map) {
    const int d = m_size / 3;
    const double L = map.m_lengthScale;
    const double* u = m_u.data();
    double* rqv = m_rqv.data();
    for (int i = 0; i < d; ++i) {
        rqv[i] = u[i] / L;
        rqv[d + i] = u[d + i];
        rqv[2 * d + i] = u[2 * d + i] * map.m_extraValue / map.m_momentumScale;
    }
}
