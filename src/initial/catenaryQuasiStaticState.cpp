#include "initial/catenaryQuasiStaticState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "cable/cable.h"
#include "cable/meshGrading.h"
#include "environment/environment.h"
#include "environment/groundModel.h"
#include "io/printer.h"
#include "io/reader.h"
#include "io/tarvoError.h"

namespace {

constexpr int gridSize = 1000;
constexpr int vSize = 2 * gridSize - 1;

/// Residual of one evaluation against the target (X, Z).
inline double residual(const double* out, double X, double Z) {
    const double dx = out[0] - X;
    const double dz = out[1] - Z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

catenaryQuasiStaticState::catenaryQuasiStaticState(int d, double g, double EA, double w, double L,
                                                   double seabed, const std::vector<double>& start,
                                                   const std::vector<double>& end)
    : m_name("catenaryStatic"), m_unknowns(4, 0.0), m_span(0.0), m_rise(0.0), m_depth(0.0) {
    m_dimension = d;
    m_gravity = g;
    m_EA = EA;
    m_weight = w;
    m_length = L;
    m_seabed = seabed;
    m_start.assign(start.begin(), start.begin() + std::min<std::size_t>(start.size(), d));
    m_end.assign(end.begin(), end.begin() + std::min<std::size_t>(end.size(), d));
    m_start.resize(d, 0.0);
    m_end.resize(d, 0.0);
    updateTarget();
    checkLine();
}

catenaryQuasiStaticState::catenaryQuasiStaticState(reader& in, cable* c, environment& env)
    : quasiStaticState(c, env), m_name("catenaryStatic"), m_unknowns(4, 0.0), m_span(0.0),
      m_rise(0.0), m_depth(0.0) {
    // The grounded part rests where the seabed carries its weight, which for a spring
    // that adds to the weight lies below the ground level (settle).
    if (env.m_ground) m_penetration = env.m_ground->restingPenetration(m_weight, c->m_diameter);
    updateTarget(c);
    requireLength(c, "catenary");
    checkLine();
    m_unknowns = preconditioner({m_span, m_rise});
    m_matchStrain = reader::read(in.input(), c->m_key + ".IC.matchStrain", 1) != 0;
    if (c->m_touchdownGrading) gradeMesh(c);
    apply(c);
}

void catenaryQuasiStaticState::gradeMesh(cable* c) {
    solve(c);
    if (fullySuspended() || !c->m_isDimensional) return;
    const double g0 = std::max(0.0, m_unknowns[2]);
    const double g1 = std::min(m_length, m_length - m_unknowns[3]);
    c->setElementLengths(meshGrading::touchdownLengths(c->m_state.m_nElements, m_length, g0, g1,
                                                       c->m_touchdownZone));
}

void catenaryQuasiStaticState::updateTarget(cable* c) {
    copyEnds(c);
    updateTarget();
}

bool catenaryQuasiStaticState::endOnSeabed(const std::vector<double>& x) const {
    return m_weight > 0.0 && x[1] < m_length * m_weight && x[3] < 0.0 && x[2] < m_length - x[3];
}

void catenaryQuasiStaticState::solve() {
    const std::vector<double> target = {m_span, m_rise};
    solveCatenary(target, m_unknowns);
    if (!endOnSeabed(m_unknowns)) return;
    // The rise depends on s_end through s_end^2 only, so the iteration may land on a
    // mirror root with V < 0: the end branch then starts beyond the end and the shape
    // ends on the seabed, short of the end point. The physical root lies near (H, -V).
    std::vector<double> mirrored = {m_unknowns[0], -m_unknowns[1], 0.0, 0.0};
    solveCatenary(target, mirrored);
    if (!endOnSeabed(mirrored)) m_unknowns = mirrored;
}

void catenaryQuasiStaticState::solve(cable* c) {
    updateTarget(c);
    solve();
    for (double u : m_unknowns)
        if (!std::isfinite(u))
            printer::fatalError("The catenary solver found no finite solution for " + c->m_key +
                                ".");
    checkSeabed(c->m_key);
}

void catenaryQuasiStaticState::updateTarget() {
    const int d = m_dimension;
    if (d == 1) {
        std::cout << "Fatal error, catenary equation cannot be solved in 1D!!! \nChoose another IC "
                     "type. \nExiting"
                  << std::endl;
        throw tarvoError("catenary equation cannot be solved in 1D. Choose another IC type.");
    }
    if (d == 3) {
        const double dx = m_end[0] - m_start[0];
        const double dy = m_end[1] - m_start[1];
        m_span = std::sqrt(dx * dx + dy * dy);
    } else {
        m_span = std::fabs(m_end[0] - m_start[0]);
    }
    m_rise = m_end[d - 1] - m_start[d - 1];
    m_depth = m_seabed - m_start[d - 1];
}

void catenaryQuasiStaticState::checkLine() const {
    if (m_length >= m_span - 2.0 * m_depth + m_rise) {
        std::cout << "Fatal error: The catenary solver cannot run, because the cable length L = "
                  << m_length
                  << "is larger than the longest possible distance. The cable would be "
                     "compressed. Please specify a longer span or a shorter cable. Exiting. "
                  << std::endl;
        throw tarvoError("The catenary solver cannot run, because the cable length L = " +
                         std::to_string(m_length) +
                         " is larger than the longest possible distance. The cable would be "
                         "compressed.");
    }
    if (m_gravity == 0.0) {
        std::cout << "Fatal error: The catenary solver needs gravity turned on. Please insert: \n"
                  << "gravity = 1 ;  \n  in the input file. Exiting. " << std::endl;
        throw tarvoError("The catenary solver needs gravity turned on (gravity = 1).");
    }
    // a line as heavy as the water it displaces has no catenary (a = H/|w| is infinite)
    if (m_weight == 0.0)
        printer::fatalError("The catenary solver needs a line whose submerged weight is not "
                            "zero.");
}

double catenaryQuasiStaticState::catenaryX(double s, double a, double r, double x0) const {
    const double sigma = a > 0.0 ? 1.0 : -1.0;
    return x0 + sigma * r * (a * std::asinh(s / a) + std::fabs(m_weight) * a * s / m_EA);
}

double catenaryQuasiStaticState::catenaryZ(double s, double a, double e, double z0) const {
    const double sigma = m_weight > 0.0 ? 1.0 : -1.0;
    return z0 + sigma * (std::sqrt(s * s + a * a) - std::fabs(a) + std::fabs(e) * s * s);
}

double catenaryQuasiStaticState::catenaryDX(double s, double a, double r) const {
    return r * (a / std::sqrt(s * s + a * a) + std::fabs(m_weight) * a / m_EA);
}

double catenaryQuasiStaticState::catenaryDZ(double s, double a, double e) const {
    const double sigma = m_weight >= 0.0 ? 1.0 : -1.0;
    return sigma * (s / std::sqrt(s * s + a * a) + 2.0 * std::fabs(e) * s);
}

void catenaryQuasiStaticState::evaluateCatenary(const double* x, double* out) const {
    const double H = x[0];
    const double V = x[1];
    const double w = m_weight;
    const double L = m_length;
    const double D = m_depth;
    const double a = H / std::fabs(w);
    const double sEnd = V / w;
    double sStart = L - V / w;
    const double e = w / (2.0 * m_EA);
    if (V < L * w && w > 0.0) {
        if (D >= 0.0) {
            sStart = 0.0;
        } else {
            // tension ratio T/w at the start of a branch whose vertex lies on the seabed
            const double t = (std::sqrt((a - D) * e + 0.25 + e * e * a * a) - 0.5) / e;
            sStart = std::min(std::sqrt(t * t - a * a), L - V / w);
        }
    }
    // the grounded part is stretched by H
    out[0] = catenaryX(sStart, a, 1.0, 0.0) + catenaryX(sEnd, a, 1.0, 0.0) +
             (L - sEnd - sStart) * (1.0 + H / m_EA);
    out[1] = catenaryZ(sEnd, a, e, 0.0) - catenaryZ(sStart, a, e, 0.0);
    out[2] = sStart;
    out[3] = sEnd;
}

namespace {

// Quantities of one grid row (one H) used by the residual bound.
struct rowBound {
    double a;        // H/|w| > 0
    double cube;     // (1 + 1e-12)/(6 a^2)
    double logShift; // ln 2 - ln a
    double tail;     // (1 + 1e-12) a^3/4
    double slack;    // rounding allowance of a (ln s + ln 2 - ln a)
    double sign;     // +1 for w > 0
    double Z;        // target rise
    double absZ;
    double spanShift; // L + H L/EA - X
    double stretch;   // 1 + H/EA
    double L;
    double absX;
};

// Bracket [lo, hi] of g(s) = a asinh(s/a) for s = |s| >= 0 (g is odd), from
// ln s and 1/s^2: with x = s/a,
//   x - x^3/6 <= asinh x <= x,   ln 2x <= asinh x <= ln 2x + 1/(4 x^2).
inline void asinhBracket(const rowBound& r, double s, double lnS, double invS2, double& lo,
                         double& hi) {
    const double taylor = s - s * s * s * r.cube;
    const double logPart = r.a * (lnS + r.logShift);
    const double logLo = logPart - r.slack;
    double low = taylor > logLo ? taylor : logLo;
    lo = low > 0.0 ? low : 0.0;
    const double logHi = logPart + r.tail * invS2 + r.slack;
    hi = logHi < s ? logHi : s;
}

// Lower bound of the square of the residual of evaluateCatenary at one grid point,
// from the start and end branch lengths sS, sE with qS = sqrt(sS^2 + a^2),
// eS = |e| sS^2, [loS, hiS] the bracket of g(|sS|) (the same for sE), from lower
// bounds of |rise - Z| and |span - X|:
// - the rise is computed from the same values as in evaluateCatenary;
// - span = L + H L/EA - sS - sE + g(sS) + g(sE).
// The margins exceed the rounding of both evaluations by far.
inline double residualBound(const rowBound& r, double sE, double qE, double eE, double loE,
                            double hiE, double sS, double qS, double eS, double loS, double hiS) {
    const double zE = r.sign * (qE - r.a + eE);
    const double zS = r.sign * (qS - r.a + eS);
    double riseGap = std::fabs(zE - zS - r.Z) - 1e-14 * (qE + qS + 2.0 * r.a + eE + eS + r.absZ);
    riseGap = riseGap > 0.0 ? riseGap : 0.0;
    const double base = r.spanShift - sS - sE;
    const double lo = base + (sS > 0.0 ? loS : -hiS) + (sE > 0.0 ? loE : -hiE);
    const double hi = base + (sS > 0.0 ? hiS : -loS) + (sE > 0.0 ? hiE : -loE);
    double spanGap =
        (lo > -hi ? lo : -hi) -
        1e-13 *
            ((std::fabs(sS) + std::fabs(sE) + std::fabs(r.L - sE - sS) + r.L) * r.stretch + r.absX);
    spanGap = spanGap > 0.0 ? spanGap : 0.0;
    return (riseGap * riseGap + spanGap * spanGap) * (1.0 - 1e-13);
}

// V-only quantities of the grid (H-independent), vSize values each: end branch
// s = V/w, and the start branch s = L - V/w where the line does not reach the seabed
// from the start; for each its square, |e| s^2, |s|, ln |s| and 1/s^2.
struct gridColumns {
    const double* sE;
    const double* sE2;
    const double* eE;
    const double* absE;
    const double* lnE;
    const double* invE2;
    const double* sL;
    const double* sL2;
    const double* eL;
    const double* absL;
    const double* lnL;
    const double* invL2;
};

// The start branch of the grounded points of a row (V < L w): length sT with
// qT, eT and the bracket [loT, hiT] of g(sT); D < 0 when the start hangs above the
// seabed (then the shorter of sT and L - V/w is taken).
struct groundedStart {
    double sT, qT, eT, loT, hiT;
    bool depthNegative;
};

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define TARVO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TARVO_VECTOR_CLONES
#endif

// Squared residual bounds of one row into bound[0 .. vSize-1].
TARVO_VECTOR_CLONES
void rowBounds(const rowBound rb, const gridColumns& g, const groundedStart gs, int nGround,
               double a2, double* __restrict bound) {
    const double* __restrict sE = g.sE;
    const double* __restrict sE2 = g.sE2;
    const double* __restrict eE = g.eE;
    const double* __restrict absE = g.absE;
    const double* __restrict lnE = g.lnE;
    const double* __restrict invE2 = g.invE2;
    const double* __restrict sL = g.sL;
    const double* __restrict sL2 = g.sL2;
    const double* __restrict eL = g.eL;
    const double* __restrict absL = g.absL;
    const double* __restrict lnL = g.lnL;
    const double* __restrict invL2 = g.invL2;
    const double sT = gs.sT;
    const double qT = gs.qT;
    const double eT = gs.eT;
    const double loT = gs.loT;
    const double hiT = gs.hiT;
    if (gs.depthNegative) {
        for (int j = 0; j < nGround; ++j) {
            const double sLj = sL[j];
            const double qL = std::sqrt(sL2[j] + a2);
            double loL, hiL, loE, hiE;
            asinhBracket(rb, absL[j], lnL[j], invL2[j], loL, hiL);
            asinhBracket(rb, absE[j], lnE[j], invE2[j], loE, hiE);
            const bool useL = sLj < sT;
            bound[j] = residualBound(rb, sE[j], std::sqrt(sE2[j] + a2), eE[j], loE, hiE,
                                     useL ? sLj : sT, useL ? qL : qT, useL ? eL[j] : eT,
                                     useL ? loL : loT, useL ? hiL : hiT);
        }
    } else {
        for (int j = 0; j < nGround; ++j) {
            double loE, hiE;
            asinhBracket(rb, absE[j], lnE[j], invE2[j], loE, hiE);
            bound[j] = residualBound(rb, sE[j], std::sqrt(sE2[j] + a2), eE[j], loE, hiE, sT, qT, eT,
                                     loT, hiT);
        }
    }
    for (int j = nGround; j < vSize; ++j) {
        double loL, hiL, loE, hiE;
        asinhBracket(rb, absL[j], lnL[j], invL2[j], loL, hiL);
        asinhBracket(rb, absE[j], lnE[j], invE2[j], loE, hiE);
        bound[j] = residualBound(rb, sE[j], std::sqrt(sE2[j] + a2), eE[j], loE, hiE, sL[j],
                                 std::sqrt(sL2[j] + a2), eL[j], loL, hiL);
    }
}

} // namespace

// Grid search in the loop order H = t_0..t_999 (outer), V = -t_999..-t_0, t_1..t_999
// (inner), t_k = 10^(-6 + 18 k/999), a point replacing the best only when its residual
// is strictly smaller. Each row first computes, vectorised and with every H-only
// quantity hoisted, a proven lower bound of the residual of every point
// (residualBound). A point whose bound is not below the best so far cannot replace
// it, so skipping it leaves the sequence of best points of the plain loop unchanged;
// every other point is evaluated with evaluateCatenary, exactly as the plain loop does.
std::vector<double>
catenaryQuasiStaticState::preconditioner(const std::vector<double>& target) const {
    const double X = target[0];
    const double Z = target[1];
    const double w = m_weight;
    const double L = m_length;
    const double D = m_depth;
    const double e = w / (2.0 * m_EA);
    const double absE = std::fabs(e);

    std::vector<double> t(gridSize);
    for (int k = 0; k < gridSize; ++k)
        t[k] = std::pow(10.0, -6.0 + 18.0 * k / 999.0);

    // V-only quantities: end branch s = V/w, and the start branch s = L - V/w where
    // the line does not reach the seabed from the start; for each its square, |e| s^2,
    // |s|, ln |s| and 1/s^2.
    std::vector<double> work(14 * vSize);
    double* vGrid = work.data();
    double* sE = vGrid + vSize;
    double* sE2 = sE + vSize;
    double* eE = sE2 + vSize;
    double* absE_ = eE + vSize;
    double* lnE = absE_ + vSize;
    double* invE2 = lnE + vSize;
    double* sL = invE2 + vSize;
    double* sL2 = sL + vSize;
    double* eL = sL2 + vSize;
    double* absL = eL + vSize;
    double* lnL = absL + vSize;
    double* invL2 = lnL + vSize;
    double* bound = invL2 + vSize;
    double maxLn = 0.0;
    for (int j = 0; j < vSize; ++j) {
        vGrid[j] = j < gridSize ? -t[gridSize - 1 - j] : t[j - gridSize + 1];
        sE[j] = vGrid[j] / w;
        sE2[j] = sE[j] * sE[j];
        eE[j] = absE * sE[j] * sE[j];
        absE_[j] = std::fabs(sE[j]);
        lnE[j] = std::log(absE_[j]);
        invE2[j] = 1.0 / sE2[j];
        sL[j] = L - vGrid[j] / w;
        sL2[j] = sL[j] * sL[j];
        eL[j] = absE * sL[j] * sL[j];
        absL[j] = std::fabs(sL[j]);
        lnL[j] = std::log(absL[j]);
        invL2[j] = 1.0 / sL2[j];
        if (std::isfinite(lnE[j])) maxLn = std::max(maxLn, std::fabs(lnE[j]));
        if (std::isfinite(lnL[j])) maxLn = std::max(maxLn, std::fabs(lnL[j]));
    }
    const gridColumns columns{sE, sE2, eE, absE_, lnE, invE2, sL, sL2, eL, absL, lnL, invL2};
    // V ascends along the row, so the points that may touch the seabed from the start
    // (V < L w, w > 0) are a prefix of it.
    int nGround = 0;
    if (w > 0.0)
        while (nGround < vSize && vGrid[nGround] < L * w)
            ++nGround;

    rowBound rb;
    rb.sign = w > 0.0 ? 1.0 : -1.0;
    rb.Z = Z;
    rb.absZ = std::fabs(Z);
    rb.L = L;
    rb.absX = std::fabs(X);

    double best = 1e32;
    int bestI = 0;
    int bestJ = 0;
    double x[2];
    double out[4];
    for (int i = 0; i < gridSize; ++i) {
        const double H = t[i];
        const double a = H / std::fabs(w);
        const double a2 = a * a;
        const double lnA = std::log(a);
        rb.a = a;
        rb.cube = (1.0 + 1e-12) / (6.0 * a2);
        rb.logShift = 0.6931471805599453 - lnA;
        rb.tail = (1.0 + 1e-12) * a * a2 / 4.0;
        rb.slack = 1e-12 * a * (maxLn + std::fabs(lnA) + 1.0);
        rb.stretch = 1.0 + H / m_EA;
        rb.spanShift = L + H * L / m_EA - X;
        // start branch of the grounded points: ends at the seabed vertex (D < 0) or
        // has no length (D >= 0); the same for the whole row
        double sT = 0.0;
        if (D < 0.0) {
            const double tt = (std::sqrt((a - D) * e + 0.25 + e * e * a * a) - 0.5) / e;
            sT = std::sqrt(tt * tt - a * a);
        }
        const double qT = std::sqrt(sT * sT + a2);
        const double eT = absE * sT * sT;
        groundedStart gs{sT, qT, eT, 0.0, 0.0, D < 0.0};
        if (sT > 0.0) asinhBracket(rb, sT, std::log(sT), 1.0 / (sT * sT), gs.loT, gs.hiT);
        rowBounds(rb, columns, gs, nGround, a2, bound);
        // below 1e-150 the squares in the residual may underflow: no pruning there
        const bool prune = best > 1e-150;
        double best2 = best * best;
        x[0] = H;
        for (int j = 0; j < vSize; ++j) {
            if (prune && !(bound[j] < best2)) continue;
            x[1] = vGrid[j];
            evaluateCatenary(x, out);
            const double eps = residual(out, X, Z);
            if (eps < best) {
                best = eps;
                best2 = best * best;
                bestI = i;
                bestJ = j;
            }
        }
    }
    x[0] = t[bestI];
    x[1] = vGrid[bestJ];
    evaluateCatenary(x, out);
    return {x[0], x[1], out[2], out[3]};
}

void catenaryQuasiStaticState::solveCatenary(const std::vector<double>& target,
                                             std::vector<double>& x) const {
    const double X = target[0];
    const double Z = target[1];
    const double h = 1e-8 * m_EA;
    double p[2] = {x[0], x[1]};
    double out[4];
    evaluateCatenary(p, out);
    double eps = residual(out, X, Z);
    double epsPrev = eps - 1.0;
    int iterations = 0;
    bool broken = false;
    while ((eps > 1e-10 || eps < epsPrev) && iterations < maxIterations) {
        double outH[4];
        double outV[4];
        const double pH[2] = {p[0] + h, p[1]};
        const double pV[2] = {p[0], p[1] + h};
        evaluateCatenary(pH, outH);
        evaluateCatenary(pV, outV);
        const double j00 = (outH[0] - out[0]) / h;
        const double j01 = (outV[0] - out[0]) / h;
        const double j10 = (outH[1] - out[1]) / h;
        const double j11 = (outV[1] - out[1]) / h;
        const double det = j00 * j11 - j01 * j10;
        const double r0 = out[0] - X;
        const double r1 = out[1] - Z;
        const double next[2] = {p[0] - (j11 * r0 - j01 * r1) / det,
                                p[1] - (-j10 * r0 + j00 * r1) / det};
        ++iterations;
        // a singular Jacobian (or a step into a region where the formulas fail) ends
        // the iteration at the last finite iterate
        if (!std::isfinite(next[0]) || !std::isfinite(next[1])) {
            broken = true;
            break;
        }
        double outNext[4];
        evaluateCatenary(next, outNext);
        const double epsNext = residual(outNext, X, Z);
        if (!std::isfinite(epsNext) || !std::isfinite(outNext[2]) || !std::isfinite(outNext[3])) {
            broken = true;
            break;
        }
        p[0] = next[0];
        p[1] = next[1];
        std::copy(outNext, outNext + 4, out);
        epsPrev = eps;
        eps = epsNext;
    }
    if ((broken || iterations >= maxIterations) && eps > 1e-10)
        std::cout << " WARNING: Catenary solver did not converge during " << iterations
                  << " iterations. Remaining error is : " << eps
                  << ".\nStrange behaviour to be expected..." << std::endl;
    x.resize(4);
    x[0] = p[0];
    x[1] = p[1];
    x[2] = out[2];
    x[3] = out[3];
}

void catenaryQuasiStaticState::setSolution(const std::vector<double>& s, std::vector<double>& r,
                                           std::vector<double>& q, std::vector<double>& v) {
    const int d = m_dimension;
    const int n = static_cast<int>(s.size());
    const double H = m_unknowns[0];
    const double sStart = m_unknowns[2];
    const double sEnd = m_unknowns[3];
    const double a = H / std::fabs(m_weight);
    const double e = m_weight / (2.0 * m_EA);
    const double L = m_length;
    const double lift = L - sEnd;
    const double stretch = 1.0 + H / m_EA;
    for (int c = 0; c < d - 1; ++c) {
        // a vertical line has no horizontal direction: its horizontal position stays put
        const double delta = m_span > 0.0 ? (m_end[c] - m_start[c]) / m_span : 0.0;
        const double xA = catenaryX(sStart, a, delta, m_start[c]);
        const double xB = stretch * delta * (L - sStart - sEnd) + xA;
        for (int i = 0; i < n; ++i) {
            const double si = s[i];
            if (si <= sStart) {
                r[c * n + i] = catenaryX(si - sStart, a, delta, xA);
                q[c * n + i] = catenaryDX(si - sStart, a, delta);
            } else if (si < lift) {
                q[c * n + i] = stretch * delta;
                r[c * n + i] = q[c * n + i] * (si - sStart) + xA;
            } else {
                r[c * n + i] = catenaryX(si - lift, a, delta, xB);
                q[c * n + i] = catenaryDX(si - lift, a, delta);
            }
        }
    }
    const int z = d - 1;
    const double zA = m_start[z] - catenaryZ(sStart, a, e, 0.0);
    for (int i = 0; i < n; ++i) {
        const double si = s[i];
        if (si <= sStart) {
            r[z * n + i] = catenaryZ(si - sStart, a, e, zA);
            q[z * n + i] = catenaryDZ(si - sStart, a, e);
        } else if (si < lift) {
            r[z * n + i] = m_seabed;
            q[z * n + i] = 0.0;
        } else {
            r[z * n + i] = catenaryZ(si - lift, a, e, zA);
            q[z * n + i] = catenaryDZ(si - lift, a, e);
        }
    }
    std::fill(v.begin(), v.begin() + d * n, 0.0);
}

bool catenaryQuasiStaticState::fullySuspended() const {
    const double sStart = m_unknowns[2];
    const double lift = m_length - m_unknowns[3];
    return !(std::max(sStart, 0.0) < std::min(lift, m_length));
}

double catenaryQuasiStaticState::lowestPoint() const {
    // Each branch is monotonic on either side of its vertex (both vertices at z_A),
    // so the lowest point is an end, a vertex inside the line, or the seabed part.
    const double H = m_unknowns[0];
    const double sStart = m_unknowns[2];
    const double sEnd = m_unknowns[3];
    const double a = H / std::fabs(m_weight);
    const double e = m_weight / (2.0 * m_EA);
    const double L = m_length;
    const double lift = L - sEnd;
    const double zA = m_start[m_dimension - 1] - catenaryZ(sStart, a, e, 0.0);
    auto height = [&](double s) {
        if (s <= sStart) return catenaryZ(s - sStart, a, e, zA);
        if (s < lift) return m_seabed;
        return catenaryZ(s - lift, a, e, zA);
    };
    double low = std::min(height(0.0), height(L));
    if (sStart >= 0.0 && sStart <= L) low = std::min(low, zA);
    if (lift >= 0.0 && lift <= L) low = std::min(low, zA);
    if (!fullySuspended()) low = std::min(low, m_seabed);
    return low;
}

void catenaryQuasiStaticState::checkSeabed(const std::string& cableName) {
    if (m_seabedWarned || !fullySuspended()) return;
    const double low = lowestPoint();
    if (!(low < m_seabed - 1e-8 * (1.0 + m_length))) return;
    m_seabedWarned = true;
    std::cout << " WARNING: the catenary of " << cableName << " passes below the seabed "
              << "(lowest point z = " << low << ", seabed at z = " << m_seabed << ")." << std::endl;
}

double catenaryQuasiStaticState::tensionAt(double s) const {
    // H is constant; the vertical part grows with the suspended length from each
    // branch's vertex, and is zero on the seabed
    const double H = m_unknowns[0];
    const double sStart = m_unknowns[2];
    const double lift = m_length - m_unknowns[3];
    double suspended = 0.0;
    if (s <= sStart)
        suspended = sStart - s;
    else if (s >= lift)
        suspended = s - lift;
    const double V = m_weight * suspended;
    return std::sqrt(H * H + V * V);
}

void catenaryQuasiStaticState::settle(const std::vector<double>& s, std::vector<double>& r) const {
    // The grounded part is lowered to where the spring carries its weight. Only the
    // positions move: the tangents, and with them the line's stretch and tensions, stay
    // the catenary's; the small step at the touchdown is the positions' alone.
    if (!(m_penetration > 0.0)) return;
    const int d = m_dimension;
    const int n = static_cast<int>(s.size());
    const double sStart = m_unknowns[2];
    const double lift = m_length - m_unknowns[3];
    for (int i = 0; i < n; ++i)
        if (s[i] > sStart && s[i] < lift) r[(d - 1) * n + i] -= m_penetration;
}
