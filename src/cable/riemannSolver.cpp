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

// Trace of n modes u at the end whose basis values are phi: sum phi_i u_i from 0.
inline double trace(int n, const double* phi, const double* u) {
    return elementKernels::dot<0>(n, phi, u);
}

// Calls body(k0, k1, off, P) for each run [k0, k1) of consecutive elements of
// one order P; off is the mode offset of element k0.
template <class Body>
TARVO_INLINE inline void forEachRun(const std::vector<element>& elements, Body&& body) {
    const int nel = int(elements.size());
    int off = 0;
    for (int k0 = 0; k0 < nel;) {
        const int P = elements[k0].m_polyOrder;
        int k1 = k0 + 1;
        while (k1 < nel && elements[k1].m_polyOrder == P)
            ++k1;
        body(k0, k1, off, P);
        off += (k1 - k0) * (P + 1);
        k0 = k1;
    }
}

} // namespace

riemannSolver::riemannSolver(const numLib& lib)
    : m_numLib(lib), m_nComponents(9), m_betaFactor1(1.0), m_betaFactor2(1.0), m_betaFactor3(1.0) {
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
    const std::size_t modes = 2 * std::size_t(m_numLib.m_pMax + 1);
    if (m_elementWork.size() < modes) m_elementWork.resize(modes, 0.0);
}

// The three equations as descriptions for one element loop (equationLoop).
// Each names the block it advances (and whose jumps it penalises), its flux
// function F(u) and its values at the cable ends, and combines the terms of one
// element and component in the order that fixes the round-off:
//   position   dr/dt = p / gamma0 + (a F_R lift(+1) - a F_L lift(-1))
//   tangent    dq/dt = (a / gamma0) M^-1 Dw p + a F_R lift(+1) - a F_L lift(-1)
//   momentum   dp/dt = f + (a M^-1 Dw T + a F_R lift(+1) - a F_L lift(-1))
// with a = 2/dx, lift(+-1) = M^-1 phi(+-1), F_L and F_R the numerical fluxes at
// the element's ends and f the external force projected to the element's modes.
struct riemannSolver::positionEquation {
    static constexpr bool hasFlux = false;
    bool usesJumps() const { return true; }
    const double* u; // position modes
    const double* p; // momentum modes (the source p / gamma0)
    double* out;     // position derivatives
    double gamma0, kappa;
    const cableBC *start, *end;

    // Penalty kappa/2 (u+ - u-) with the end records outside the cable.
    double interfaceFlux(double uMinus, double uPlus, double, double) const {
        return 0.5 * kappa * (uPlus - uMinus);
    }
    double startFlux(int c, double uPlus) const { return 0.5 * kappa * (uPlus - start->m_rqv[c]); }
    double endFlux(int c, double uMinus) const { return 0.5 * kappa * (end->m_rqv[c] - uMinus); }
    template <int Nc, int Qc>
    TARVO_INLINE void elementTerms(const elementOperators& e, int c, int off, int, double fR,
                                   double fL) const {
        const double g = gamma0;
        elementKernels::lanes<Nc>(
            e.n,
            [&](auto& o, const auto& pk, const auto& down, const auto& up)
                TARVO_INLINE { o = pk / g + (fR * down - fL * up); },
            out + c * e.N + off, p + c * e.N + off, e.liftDown, e.liftUp);
    }
};

struct riemannSolver::tangentEquation {
    static constexpr bool hasFlux = true;
    const double* u; // tangent modes
    const double* F; // momentum modes: F(u) = p / gamma0
    double* out;     // tangent derivatives
    double gamma0, kappa;
    const cableBC *start, *end;
    int d;
    double* work; // n values for orders without fixed sizes

    // Without a penalty (betaFactor2 = 0, the default) the tangent jumps drop out of the
    // flux: (u+ - u-) 0 + (F- + F+) is F- + F+ exactly, because the velocity traces are
    // summed from +0 and so never -0. Their traces are then not evaluated.
    bool usesJumps() const { return kappa != 0.0; }
    double fluxTrace(double pTrace) const { return pTrace / gamma0; }
    // Mean velocity plus kappa/2 times the tangent jump; the records' velocity at the ends.
    double interfaceFlux(double uMinus, double uPlus, double FMinus, double FPlus) const {
        if (kappa == 0.0) return 0.5 * (FMinus + FPlus);
        return 0.5 * ((uPlus - uMinus) * kappa + (FMinus + FPlus));
    }
    double startFlux(int c, double) const { return start->m_rqv[2 * d + c] / gamma0; }
    double endFlux(int c, double) const { return end->m_rqv[2 * d + c] / gamma0; }
    template <int Nc, int Qc>
    TARVO_INLINE void elementTerms(const elementOperators& e, int c, int off, int, double fR,
                                   double fL) const {
        double fixed[Nc ? Nc : 1];
        double* Dp = Nc ? fixed : work;
        elementKernels::mvFromZero<Nc, Nc>(e.n, e.n, e.D, F + c * e.N + off, Dp);
        const double a = e.scale / gamma0;
        elementKernels::lanes<Nc>(
            e.n,
            [&](auto& o, const auto& D, const auto& down, const auto& up)
                TARVO_INLINE { o = a * D + fR * down - fL * up; },
            out + c * e.N + off, Dp, e.liftDown, e.liftUp);
    }
};

struct riemannSolver::momentumEquation {
    static constexpr bool hasFlux = true;
    bool usesJumps() const { return true; }
    const double* u; // momentum modes
    const double* F; // tension modes
    double* out;     // momentum derivatives
    double kappa;
    const cableBC *start, *end;
    const double* force; // external force at the quadrature points, component stride nq
    int nq;
    double* work; // 2 n values for orders without fixed sizes

    double fluxTrace(double TTrace) const { return TTrace; }
    // Mean tension plus kappa/2 times the momentum jump; the records' tension at the ends.
    double interfaceFlux(double uMinus, double uPlus, double FMinus, double FPlus) const {
        return 0.5 * ((uPlus - uMinus) * kappa + (FMinus + FPlus));
    }
    double startFlux(int c, double) const { return start->m_T[c]; }
    double endFlux(int c, double) const { return end->m_T[c]; }
    template <int Nc, int Qc>
    TARVO_INLINE void elementTerms(const elementOperators& e, int c, int off, int offQ, double fR,
                                   double fL) const {
        double fixed[2 * (Nc ? Nc : 1)];
        double* Ff = Nc ? fixed : work;
        double* DT = Nc ? fixed + Nc : work + e.n;
        elementKernels::mvFromZero<Nc, Qc>(e.n, e.Q, e.fwdTrans, force + c * nq + offQ, Ff);
        elementKernels::mvFromZero<Nc, Nc>(e.n, e.n, e.D, F + c * e.N + off, DT);
        const double a = e.scale;
        elementKernels::lanes<Nc>(
            e.n,
            [&](auto& o, const auto& f, const auto& D, const auto& down, const auto& up)
                TARVO_INLINE { o = f + (a * D + fR * down - fL * up); },
            out + c * e.N + off, Ff, DT, e.liftDown, e.liftUp);
    }
};

// One loop for every equation: the elements in mesh order (in runs of one order,
// so that the kernels have fixed sizes), inside them the components. At each
// element: the traces at its right end and at the left end of the next element,
// the interface flux there (or the end record's flux after the last element),
// then the element's terms with the flux carried from its left end.
template <class Equation>
TARVO_INLINE inline void riemannSolver::equationLoop(const cable& line, const Equation& eq) {
    const cableState& s = line.m_state;
    const int d = s.m_dim, N = s.m_nModes, nel = int(s.m_elements.size());
    const std::vector<basis>& bases = m_numLib.m_bases;
    const std::vector<element>& elements = s.m_elements;

    double fluxL[3];
    const basis& first = bases[elements[0].m_polyOrder];
    for (int c = 0; c < d; ++c)
        fluxL[c] = eq.startFlux(c, trace(first.m_p + 1, first.m_upValues.data(), eq.u + c * N));
    const bool jumps = eq.usesJumps();
    int offQ = 0;
    forEachRun(elements, [&](int k0, int k1, int off0, int P) TARVO_INLINE {
        const basis& b = bases[P];
        const orderOperators& op = m_operators[P];
        elementOperators e{P + 1,
                           b.m_q,
                           N,
                           0.0,
                           op.derivativeColumns.data(),
                           b.m_fwdTransColumns.data(),
                           op.liftUp.data(),
                           op.liftDown.data()};
        const int n = e.n;
        const basis* after = k1 < nel ? &bases[elements[k1].m_polyOrder] : nullptr;
        elementKernels::forOrder(n, e.Q, [&](auto NN, auto NQ) TARVO_INLINE {
            constexpr int Nc = decltype(NN)::value, Qc = decltype(NQ)::value;
            const double* up = b.m_upValues.data();
            const double* down = b.m_downValues.data();
            for (int k = k0, off = off0; k < k1; offQ += elements[k].m_quadOrder, ++k, off += n) {
                e.scale = 2.0 / elements[k].m_deltax;
                for (int c = 0; c < d; ++c) {
                    const double* u = eq.u + c * N + off;
                    const double uMinus = jumps ? elementKernels::dot<Nc>(n, down, u) : 0.0;
                    double fluxR;
                    if (k + 1 < k1) {
                        // The next element of this run: fixed sizes.
                        double FMinus = 0.0, FPlus = 0.0;
                        if constexpr (Equation::hasFlux) {
                            const double* f = eq.F + c * N + off;
                            FMinus = eq.fluxTrace(elementKernels::dot<Nc>(n, down, f));
                            FPlus = eq.fluxTrace(elementKernels::dot<Nc>(n, up, f + n));
                        }
                        fluxR = eq.interfaceFlux(
                            uMinus, jumps ? elementKernels::dot<Nc>(n, up, u + n) : 0.0, FMinus,
                            FPlus);
                    } else if (after) {
                        // The first element of the next run, of another order.
                        const int m = after->m_p + 1;
                        const double* nextUp = after->m_upValues.data();
                        double FMinus = 0.0, FPlus = 0.0;
                        if constexpr (Equation::hasFlux) {
                            const double* f = eq.F + c * N + off;
                            FMinus = eq.fluxTrace(trace(n, down, f));
                            FPlus = eq.fluxTrace(trace(m, nextUp, f + n));
                        }
                        fluxR = eq.interfaceFlux(uMinus, jumps ? trace(m, nextUp, u + n) : 0.0,
                                                 FMinus, FPlus);
                    } else {
                        fluxR = eq.endFlux(c, uMinus);
                    }
                    eq.template elementTerms<Nc, Qc>(e, c, off, offQ, e.scale * fluxR,
                                                     e.scale * fluxL[c]);
                    fluxL[c] = fluxR;
                }
            }
        });
    });
}

TARVO_HOT_CLONES void riemannSolver::rEquation(cable* line) {
    const cableState& s = line->m_state;
    if (s.m_elements.empty()) return;
    const int d = s.m_dim, N = s.m_nModes;
    const double* U = s.m_q[s.m_k];
    double* Ud = s.m_qDot[s.m_kDot];
    const double kappa = m_betaFactor1 * waveSpeed(*line);
    if (kappa == 0.0) {
        // Without a penalty the position equation is dr/dt = p / gamma0 alone.
        for (int i = 0; i < d * N; ++i)
            Ud[i] = U[2 * d * N + i] / line->m_gamma0;
        return;
    }
    reserve(*line);
    equationLoop(*line, positionEquation{U, U + 2 * d * N, Ud, line->m_gamma0, kappa,
                                         &line->m_startBC, &line->m_endBC});
}

TARVO_HOT_CLONES void riemannSolver::qEquation(cable* line) {
    const cableState& s = line->m_state;
    if (s.m_elements.empty()) return;
    const int d = s.m_dim, N = s.m_nModes;
    const double* U = s.m_q[s.m_k];
    reserve(*line);
    equationLoop(*line, tangentEquation{U + d * N, U + 2 * d * N, s.m_qDot[s.m_kDot] + d * N,
                                        line->m_gamma0, m_betaFactor2 * waveSpeed(*line),
                                        &line->m_startBC, &line->m_endBC, d, m_elementWork.data()});
}

TARVO_HOT_CLONES void riemannSolver::nuEquation(cable* line, environment& env, const double& t) {
    const cableState& s = line->m_state;
    if (s.m_elements.empty()) return;
    const int d = s.m_dim, N = s.m_nModes;
    reserve(*line);
    externalForce(*line, env, t);
    equationLoop(*line,
                 momentumEquation{s.m_q[s.m_k] + 2 * d * N, line->m_tensionModes.data(),
                                  s.m_qDot[s.m_kDot] + 2 * d * N, m_betaFactor3 * waveSpeed(*line),
                                  &line->m_startBC, &line->m_endBC, m_force.data(), s.m_nQuad,
                                  m_elementWork.data()});
    line->correctForAddedMass();
}

// External force per unit length at the quadrature points (m_force, cable
// units), from the environment at time t. The environment reads the nodal
// values of this stage that getStrain left in the cable.
void riemannSolver::externalForce(cable& line, environment& env, double t) {
    const int dnq = line.m_state.m_dim * line.m_state.m_nQuad;
    double* force = m_force.data();
    env.evaluate(t, &line, force, m_envWork.data()); // sets every value

    // The environment works in N/m; a non-dimensional cable needs its own units (the
    // factor of dimensionMap::makeNonDimForcePerMeter, applied here in one vector loop).
    if (!line.m_isDimensional) {
        const double factor = line.m_scales.m_lengthScale / line.m_scales.m_forceScale;
        elementKernels::blocksOf(dnq, [&](auto lane, int i) TARVO_INLINE {
            typename decltype(lane)::type f;
            elementKernels::get(f, force + i);
            elementKernels::put(force + i, factor * f);
        });
    }
}

void riemannSolver::solve(cable* line, const double& t, environment& env) {
    rEquation(line);
    qEquation(line);
    nuEquation(line, env, t);
}
