#include "cable/riemannSolver.h"

#include <cmath>

#include "cable/cable.h"
#include "cable/elementKernels.h"
#include "environment/environment.h"
#include "io/globals.h"
#include "io/reader.h"
#include "material/materialModel.h"
#include "numerics/basis.h"
#include "numerics/matrixOp.h"
#include "numerics/numLib.h"
#include "system/tarvoObject.h"

namespace {

// Wave speed of the fluxes in the cable's current units.
double waveSpeed(const cable& line) {
    return std::sqrt(line.m_material->m_EA / line.m_gamma0);
}

// Sum a_i b_i over n values.
inline double dot(int n, const double* a, const double* b) {
    double r = 0.0;
    for (int i = 0; i < n; ++i)
        r += a[i] * b[i];
    return r;
}

} // namespace

riemannSolver::riemannSolver(const numLib& lib)
    : m_numLib(lib), m_nComponents(9), m_betaFactor1(1.0),
      m_betaFactor2(1.0), m_betaFactor3(1.0) {
    buildOperators();
}

riemannSolver::riemannSolver(const numLib& lib, reader& in) : riemannSolver(lib) {
    init(in);
}

void riemannSolver::init(reader& in) {
    m_nComponents = 3 * in.settings().m_dimensionNumber;
    m_betaFactor1 = reader::read(in.input(), "betaFactor1", 1.0);
    m_betaFactor2 = reader::read(in.input(), "betaFactor2", 0.0);
    m_betaFactor3 = reader::read(in.input(), "betaFactor3", 1.0);
    buildOperators();
}

void riemannSolver::buildOperators() {
    const numLib& lib = m_numLib;
    m_operators.resize(lib.m_bases.size());
    for (std::size_t p = 0; p < lib.m_bases.size(); ++p) {
        const basis& b = lib.m_bases[p];
        const int n = b.m_p + 1;
        orderOperators& op = m_operators[p];
        op.liftUp.assign(n, 0.0);
        op.liftDown.assign(n, 0.0);
        op.derivative.assign(n * n, 0.0);
        matrixOp::MV(n, n, b.m_invMass.data(), b.m_upValues.data(), op.liftUp.data());
        matrixOp::MV(n, n, b.m_invMass.data(), b.m_downValues.data(), op.liftDown.data());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k)
                    op.derivative[i * n + j] += b.m_invMass[i * n + k] * b.m_wdmFlux[k * n + j];
        op.derivativeColumns.assign(n * n, 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                op.derivativeColumns[j * n + i] = op.derivative[i * n + j];
    }
    m_operatorsPMax = lib.m_pMax;
    m_operatorsPType = lib.m_pType;
    m_operatorsQAdded = lib.m_qPointsAdded;
}

void riemannSolver::reserve(const cable& line) {
    const numLib& lib = m_numLib;
    if (m_operatorsPMax != lib.m_pMax || m_operatorsPType != lib.m_pType ||
        m_operatorsQAdded != lib.m_qPointsAdded || m_operators.size() != lib.m_bases.size())
        buildOperators();
    const std::size_t points = std::size_t(line.m_state.m_dim) * line.m_state.m_nQuad;
    if (m_force.size() < points) m_force.resize(points, 0.0);
    if (m_envWork.size() < 5 * points) m_envWork.resize(5 * points, 0.0);
}

void riemannSolver::solve(cable* line, const double& t, environment& env) {
    rEquation(line);
    qEquation(line);
    nuEquation(line, env, t);
}

// Every equation walks the elements in mesh order and, inside, the components;
// the flux at the left end of the current element is carried per component
// from the previous element (or is the start record's value). Interface values
// are the element ends phi(+1).u_k and phi(-1).u_{k+1}. The elements are taken
// in runs of one order, so that the element kernels have fixed sizes; the value
// just outside the last element of a run is taken with the next run's basis.

namespace {

// Calls body(k0, k1, off, basis, operators index) for each run [k0, k1) of
// consecutive elements of one order; off is the mode offset of element k0.
template <class Body> TARVO_INLINE inline void forEachRun(const std::vector<element>& elements, Body&& body) {
    const int nel = int(elements.size());
    int off = 0;
    for (int k0 = 0; k0 < nel;) {
        const int P = elements[k0].m_polyOrder;
        int k1 = k0 + 1;
        while (k1 < nel && elements[k1].m_polyOrder == P) ++k1;
        body(k0, k1, off, P);
        off += (k1 - k0) * (P + 1);
        k0 = k1;
    }
}

} // namespace

TARVO_HOT_CLONES void riemannSolver::rEquation(cable* line) {
    const cableState& s = line->m_state;
    const int d = s.m_dim, N = s.m_nModes, nel = int(s.m_elements.size());
    const double* U = s.m_q[s.m_k];
    double* Ud = s.m_qDot[s.m_kDot];
    const double gamma0 = line->m_gamma0;

    const double* p = U + 2 * d * N;
    for (int i = 0; i < d * N; ++i)
        Ud[i] = p[i] / gamma0;

    const double kappa = m_betaFactor1 * waveSpeed(*line);
    if (kappa == 0.0 || nel == 0) return;
    reserve(*line);
    const std::vector<basis>& bases = m_numLib.m_bases;
    const std::vector<element>& elements = s.m_elements;
    const double half = 0.5 * kappa;

    // Penalty J = kappa/2 (outside value - inside value) at each interface, with
    // the start record outside the first element and the end record outside the last.
    double jumpL[3];
    const basis& first = bases[elements[0].m_polyOrder];
    for (int c = 0; c < d; ++c)
        jumpL[c] = half * (dot(first.m_p + 1, first.m_upValues.data(), U + c * N) -
                           line->m_startBC.m_rqv[c]);
    forEachRun(elements, [&](int k0, int k1, int off0, int P) TARVO_INLINE {
        const basis& b = bases[P];
        const orderOperators& op = m_operators[P];
        const int n = P + 1;
        const basis* after = k1 < nel ? &bases[elements[k1].m_polyOrder] : nullptr;
        elementKernels::forOrder(n, b.m_q, [&](auto NN, auto) TARVO_INLINE {
            constexpr int Nc = decltype(NN)::value;
            const double* up = b.m_upValues.data();
            const double* down = b.m_downValues.data();
            const double* liftUp = op.liftUp.data();
            const double* liftDown = op.liftDown.data();
            int off = off0;
            for (int k = k0; k < k1; ++k, off += n) {
                const double scale = 2.0 / elements[k].m_deltax;
                for (int c = 0; c < d; ++c) {
                    const double* u = U + c * N + off;
                    double outside;
                    if (k + 1 < k1)
                        outside = elementKernels::dot<Nc>(n, up, u + n);
                    else if (after)
                        outside = dot(after->m_p + 1, after->m_upValues.data(), u + n);
                    else
                        outside = line->m_endBC.m_rqv[c];
                    const double jumpR = half * (outside - elementKernels::dot<Nc>(n, down, u));
                    const double fR = scale * jumpR, fL = scale * jumpL[c];
                    double* o = Ud + c * N + off;
                    for (int i = 0; i < (Nc ? Nc : n); ++i)
                        o[i] += fR * liftDown[i] - fL * liftUp[i];
                    jumpL[c] = jumpR;
                }
            }
        });
    });
}

TARVO_HOT_CLONES void riemannSolver::qEquation(cable* line) {
    const cableState& s = line->m_state;
    const int d = s.m_dim, N = s.m_nModes, nel = int(s.m_elements.size());
    if (nel == 0) return;
    reserve(*line);
    const double* U = s.m_q[s.m_k];
    double* Ud = s.m_qDot[s.m_kDot];
    const double gamma0 = line->m_gamma0;
    const double kappa = m_betaFactor2 * waveSpeed(*line);
    const std::vector<basis>& bases = m_numLib.m_bases;
    const std::vector<element>& elements = s.m_elements;

    // Flux: the mean velocity plus kappa/2 times the tangent jump at an interface,
    // the record's velocity at a cable end.
    double fluxL[3];
    for (int c = 0; c < d; ++c)
        fluxL[c] = line->m_startBC.m_rqv[2 * d + c] / gamma0;
    forEachRun(elements, [&](int k0, int k1, int off0, int P) TARVO_INLINE {
        const basis& b = bases[P];
        const orderOperators& op = m_operators[P];
        const int n = P + 1;
        const basis* after = k1 < nel ? &bases[elements[k1].m_polyOrder] : nullptr;
        elementKernels::forOrder(n, b.m_q, [&](auto NN, auto) TARVO_INLINE {
            constexpr int Nc = decltype(NN)::value;
            const double* up = b.m_upValues.data();
            const double* down = b.m_downValues.data();
            const double* liftUp = op.liftUp.data();
            const double* liftDown = op.liftDown.data();
            const double* D = op.derivativeColumns.data();
            double Dp[Nc ? Nc : 1];
            int off = off0;
            for (int k = k0; k < k1; ++k, off += n) {
                const double scale = 2.0 / elements[k].m_deltax;
                for (int c = 0; c < d; ++c) {
                    const double* q = U + (d + c) * N + off;
                    const double* p = U + (2 * d + c) * N + off;
                    double fluxR;
                    if (k + 1 < k1) {
                        const double jump = elementKernels::dot<Nc>(n, up, q + n) -
                                            elementKernels::dot<Nc>(n, down, q);
                        const double vL = elementKernels::dot<Nc>(n, down, p) / gamma0;
                        const double vR = elementKernels::dot<Nc>(n, up, p + n) / gamma0;
                        fluxR = 0.5 * (jump * kappa + (vL + vR));
                    } else if (after) {
                        const int m = after->m_p + 1;
                        const double* nextUp = after->m_upValues.data();
                        const double jump = dot(m, nextUp, q + n) - dot(n, down, q);
                        const double vL = dot(n, down, p) / gamma0;
                        const double vR = dot(m, nextUp, p + n) / gamma0;
                        fluxR = 0.5 * (jump * kappa + (vL + vR));
                    } else {
                        fluxR = line->m_endBC.m_rqv[2 * d + c] / gamma0;
                    }
                    const double fR = scale * fluxR, fL = scale * fluxL[c], a = scale / gamma0;
                    double* o = Ud + (d + c) * N + off;
                    if (Nc) {
                        elementKernels::mvFromZero<Nc, Nc>(n, n, D, p, Dp);
                        for (int i = 0; i < Nc; ++i)
                            o[i] = a * Dp[i] + fR * liftDown[i] - fL * liftUp[i];
                    } else {
                        for (int i = 0; i < n; ++i)
                            o[i] = a * dot(n, op.derivative.data() + i * n, p) +
                                   fR * liftDown[i] - fL * liftUp[i];
                    }
                    fluxL[c] = fluxR;
                }
            }
        });
    });
}

TARVO_HOT_CLONES void riemannSolver::nuEquation(cable* line, environment& env, const double& t) {
    const cableState& s = line->m_state;
    const int d = s.m_dim, N = s.m_nModes, nq = s.m_nQuad, nel = int(s.m_elements.size());
    if (nel == 0) return;
    reserve(*line);
    double* force = m_force.data();
    for (int i = 0; i < d * nq; ++i)
        force[i] = 0.0;
    env.evaluate(t, line, force, m_envWork.data());
    // The environment works in N/m; a non-dimensional cable needs its own units.
    if (!line->m_isDimensional) line->m_scales.makeNonDimForcePerMeter(d * nq, force);

    const double* U = s.m_q[s.m_k];
    double* Ud = s.m_qDot[s.m_kDot];
    const double* tension = line->m_tensionModes.data();
    const double kappa = m_betaFactor3 * waveSpeed(*line);
    const std::vector<basis>& bases = m_numLib.m_bases;
    const std::vector<element>& elements = s.m_elements;

    // Flux: the mean tension plus kappa/2 times the momentum jump at an interface,
    // the record's tension vector at a cable end.
    double fluxL[3];
    for (int c = 0; c < d; ++c)
        fluxL[c] = line->m_startBC.m_T[c];
    int offQ = 0;
    forEachRun(elements, [&](int k0, int k1, int off0, int P) TARVO_INLINE {
        const basis& b = bases[P];
        const orderOperators& op = m_operators[P];
        const int n = P + 1, Q = b.m_q;
        const basis* after = k1 < nel ? &bases[elements[k1].m_polyOrder] : nullptr;
        elementKernels::forOrder(n, Q, [&](auto NN, auto NQ) TARVO_INLINE {
            constexpr int Nc = decltype(NN)::value, Qc = decltype(NQ)::value;
            const double* up = b.m_upValues.data();
            const double* down = b.m_downValues.data();
            const double* liftUp = op.liftUp.data();
            const double* liftDown = op.liftDown.data();
            const double* D = op.derivativeColumns.data();
            const double* F = b.m_fwdTransColumns.data();
            double Ff[Nc ? Nc : 1], DT[Nc ? Nc : 1];
            int off = off0;
            for (int k = k0; k < k1; offQ += elements[k].m_quadOrder, ++k, off += n) {
                const double scale = 2.0 / elements[k].m_deltax;
                for (int c = 0; c < d; ++c) {
                    const double* p = U + (2 * d + c) * N + off;
                    const double* T = tension + c * N + off;
                    double fluxR;
                    if (k + 1 < k1) {
                        const double jump = elementKernels::dot<Nc>(n, up, p + n) -
                                            elementKernels::dot<Nc>(n, down, p);
                        const double TL = elementKernels::dot<Nc>(n, down, T);
                        const double TR = elementKernels::dot<Nc>(n, up, T + n);
                        fluxR = 0.5 * (jump * kappa + (TL + TR));
                    } else if (after) {
                        const int m = after->m_p + 1;
                        const double* nextUp = after->m_upValues.data();
                        const double jump = dot(m, nextUp, p + n) - dot(n, down, p);
                        const double TL = dot(n, down, T);
                        const double TR = dot(m, nextUp, T + n);
                        fluxR = 0.5 * (jump * kappa + (TL + TR));
                    } else {
                        fluxR = line->m_endBC.m_T[c];
                    }
                    // The external force projected to the element's modes, then the tension terms.
                    const double* f = force + c * nq + offQ;
                    const double fR = scale * fluxR, fL = scale * fluxL[c];
                    double* o = Ud + (2 * d + c) * N + off;
                    if (Nc) {
                        elementKernels::mvFromZero<Nc, Qc>(n, Q, F, f, Ff);
                        elementKernels::mvFromZero<Nc, Nc>(n, n, D, T, DT);
                        for (int i = 0; i < Nc; ++i)
                            o[i] = Ff[i] + (scale * DT[i] + fR * liftDown[i] - fL * liftUp[i]);
                    } else {
                        for (int i = 0; i < n; ++i)
                            o[i] = dot(Q, b.m_fwdTrans.data() + i * Q, f) +
                                   (scale * dot(n, op.derivative.data() + i * n, T) +
                                    fR * liftDown[i] - fL * liftUp[i]);
                    }
                    fluxL[c] = fluxR;
                }
            }
        });
    });
    line->correctForAddedMass();
}
