#include "cable/riemannSolver.h"

#include <cmath>

#include "cable/cable.h"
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
    : m_numLib(lib), m_nComponents(3 * globals::m_dimensionNumber), m_betaFactor1(1.0),
      m_betaFactor2(1.0), m_betaFactor3(1.0) {
    buildOperators();
}

riemannSolver::riemannSolver(const numLib& lib, reader& in) : riemannSolver(lib) {
    init(in);
}

void riemannSolver::init(reader& in) {
    m_nComponents = 3 * globals::m_dimensionNumber;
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
// are the element ends phi(+1).u_k and phi(-1).u_{k+1}.

void riemannSolver::rEquation(cable* line) {
    const cableState& s = line->m_state;
    const int d = s.m_dim, N = s.m_nModes, nel = int(s.m_elements.size());
    const double* U = s.m_q[tarvoObject::m_k];
    double* Ud = s.m_qDot[tarvoObject::m_kDot];
    const double gamma0 = line->m_gamma0;

    const double* p = U + 2 * d * N;
    for (int i = 0; i < d * N; ++i)
        Ud[i] = p[i] / gamma0;

    const double kappa = m_betaFactor1 * waveSpeed(*line);
    if (kappa == 0.0 || nel == 0) return;
    reserve(*line);
    const std::vector<basis>& bases = m_numLib.m_bases;
    const double half = 0.5 * kappa;

    // Penalty J = kappa/2 (outside value - inside value) at each interface, with
    // the start record outside the first element and the end record outside the last.
    double jumpL[3];
    const basis& first = bases[s.m_elements[0].m_polyOrder];
    for (int c = 0; c < d; ++c)
        jumpL[c] = half * (dot(first.m_p + 1, first.m_upValues.data(), U + c * N) -
                           line->m_startBC.m_rqv[c]);
    int off = 0;
    for (int k = 0; k < nel; ++k) {
        const element& e = s.m_elements[k];
        const basis& b = bases[e.m_polyOrder];
        const orderOperators& op = m_operators[e.m_polyOrder];
        const int n = e.m_polyOrder + 1;
        const double scale = 2.0 / e.m_deltax;
        const basis* next = k + 1 < nel ? &bases[s.m_elements[k + 1].m_polyOrder] : nullptr;
        for (int c = 0; c < d; ++c) {
            const double* u = U + c * N + off;
            const double outside =
                next ? dot(next->m_p + 1, next->m_upValues.data(), u + n) : line->m_endBC.m_rqv[c];
            const double jumpR = half * (outside - dot(n, b.m_downValues.data(), u));
            const double fR = scale * jumpR, fL = scale * jumpL[c];
            double* o = Ud + c * N + off;
            for (int i = 0; i < n; ++i)
                o[i] += fR * op.liftDown[i] - fL * op.liftUp[i];
            jumpL[c] = jumpR;
        }
        off += n;
    }
}

void riemannSolver::qEquation(cable* line) {
    const cableState& s = line->m_state;
    const int d = s.m_dim, N = s.m_nModes, nel = int(s.m_elements.size());
    if (nel == 0) return;
    reserve(*line);
    const double* U = s.m_q[tarvoObject::m_k];
    double* Ud = s.m_qDot[tarvoObject::m_kDot];
    const double gamma0 = line->m_gamma0;
    const double kappa = m_betaFactor2 * waveSpeed(*line);
    const std::vector<basis>& bases = m_numLib.m_bases;

    // Flux: the mean velocity plus kappa/2 times the tangent jump at an interface,
    // the record's velocity at a cable end.
    double fluxL[3];
    for (int c = 0; c < d; ++c)
        fluxL[c] = line->m_startBC.m_rqv[2 * d + c] / gamma0;
    int off = 0;
    for (int k = 0; k < nel; ++k) {
        const element& e = s.m_elements[k];
        const basis& b = bases[e.m_polyOrder];
        const orderOperators& op = m_operators[e.m_polyOrder];
        const int n = e.m_polyOrder + 1;
        const double scale = 2.0 / e.m_deltax;
        const basis* next = k + 1 < nel ? &bases[s.m_elements[k + 1].m_polyOrder] : nullptr;
        for (int c = 0; c < d; ++c) {
            const double* q = U + (d + c) * N + off;
            const double* p = U + (2 * d + c) * N + off;
            double fluxR;
            if (next) {
                const int m = next->m_p + 1;
                const double jump =
                    dot(m, next->m_upValues.data(), q + n) - dot(n, b.m_downValues.data(), q);
                const double vL = dot(n, b.m_downValues.data(), p) / gamma0;
                const double vR = dot(m, next->m_upValues.data(), p + n) / gamma0;
                fluxR = 0.5 * (jump * kappa + (vL + vR));
            } else {
                fluxR = line->m_endBC.m_rqv[2 * d + c] / gamma0;
            }
            const double fR = scale * fluxR, fL = scale * fluxL[c], a = scale / gamma0;
            double* o = Ud + (d + c) * N + off;
            for (int i = 0; i < n; ++i)
                o[i] = a * dot(n, op.derivative.data() + i * n, p) + fR * op.liftDown[i] -
                       fL * op.liftUp[i];
            fluxL[c] = fluxR;
        }
        off += n;
    }
}

void riemannSolver::nuEquation(cable* line, environment& env, const double& t) {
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

    const double* U = s.m_q[tarvoObject::m_k];
    double* Ud = s.m_qDot[tarvoObject::m_kDot];
    const double* tension = line->m_tensionModes.data();
    const double kappa = m_betaFactor3 * waveSpeed(*line);
    const std::vector<basis>& bases = m_numLib.m_bases;

    // Flux: the mean tension plus kappa/2 times the momentum jump at an interface,
    // the record's tension vector at a cable end.
    double fluxL[3];
    for (int c = 0; c < d; ++c)
        fluxL[c] = line->m_startBC.m_T[c];
    int off = 0, offQ = 0;
    for (int k = 0; k < nel; ++k) {
        const element& e = s.m_elements[k];
        const basis& b = bases[e.m_polyOrder];
        const orderOperators& op = m_operators[e.m_polyOrder];
        const int n = e.m_polyOrder + 1, Q = b.m_q;
        const double scale = 2.0 / e.m_deltax;
        const basis* next = k + 1 < nel ? &bases[s.m_elements[k + 1].m_polyOrder] : nullptr;
        for (int c = 0; c < d; ++c) {
            const double* p = U + (2 * d + c) * N + off;
            const double* T = tension + c * N + off;
            double fluxR;
            if (next) {
                const int m = next->m_p + 1;
                const double jump =
                    dot(m, next->m_upValues.data(), p + n) - dot(n, b.m_downValues.data(), p);
                const double TL = dot(n, b.m_downValues.data(), T);
                const double TR = dot(m, next->m_upValues.data(), T + n);
                fluxR = 0.5 * (jump * kappa + (TL + TR));
            } else {
                fluxR = line->m_endBC.m_T[c];
            }
            // The external force projected to the element's modes, then the tension terms.
            const double* f = force + c * nq + offQ;
            const double fR = scale * fluxR, fL = scale * fluxL[c];
            double* o = Ud + (2 * d + c) * N + off;
            for (int i = 0; i < n; ++i)
                o[i] = dot(Q, b.m_fwdTrans.data() + i * Q, f) +
                       (scale * dot(n, op.derivative.data() + i * n, T) + fR * op.liftDown[i] -
                        fL * op.liftUp[i]);
            fluxL[c] = fluxR;
        }
        off += n;
        offQ += e.m_quadOrder;
    }
    line->correctForAddedMass();
}
