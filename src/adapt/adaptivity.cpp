#include "adapt/adaptivity.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cable/cable.h"
#include "cable/cableState.h"
#include "cable/element.h"
#include "io/printer.h"
#include "numerics/basis.h"
#include "numerics/legendreLib.h"
#include "numerics/matrixOp.h"
#include "numerics/numLib.h"

namespace {

/// What a mesh change does with element i of a flagged mesh: +1 split, -1 merge with
/// element i + 1, 0 keep. A merge needs a left child followed by its right sibling, both
/// requesting it; any other merge request is dropped, since absorbing a neighbour that is
/// not the sibling would break the refinement tree.
int action(const std::vector<element>& mesh, std::size_t i) {
    const element& e = mesh[i];
    if (e.m_flag > 0) return 1;
    if (e.m_flag == 0 || i + 1 >= mesh.size()) return 0;
    const element& next = mesh[i + 1];
    if (e.m_localLevel < 0 && next.m_localLevel > 0 && next.m_flag < 0 &&
        e.m_globalLevel == next.m_globalLevel && e.m_globalLevel > 0)
        return -1;
    return 0;
}

/// Recounts nel, N and the quadrature points of a state from its element list and updates
/// the active sizes. Fatal when the stores were not sized for the new mesh.
void resize(cableState& s) {
    int N = 0, nq = 0;
    for (const element& e : s.m_elements) {
        N += e.m_polyOrder + 1;
        nq += e.m_quadOrder;
    }
    if (N * s.m_dim > s.m_capacity)
        printer::fatalError(
            "Adaptivity: a mesh of " + std::to_string(s.m_elements.size()) + " elements and " +
            std::to_string(N) + " modes per component exceeds the cable's capacity of " +
            std::to_string(s.m_capacity / std::max(1, s.m_dim)) + " modes per component.");
    s.m_nElements = int(s.m_elements.size());
    s.m_nModes = N;
    s.m_nQuad = nq;
    s.updateDependencies();
}

/// target = source, including every stage block of the unknowns and derivatives.
void snapshot(cableState& target, const cableState& source) {
    target.copy(source);
    const int n = source.m_size;
    const int stages = std::min(source.stageCount(), target.stageCount());
    for (int s = 0; s < stages; ++s) {
        std::copy(source.m_q[s], source.m_q[s] + n, target.m_q[s]);
        std::copy(source.m_qDot[s], source.m_qDot[s] + n, target.m_qDot[s]);
    }
}

/// One modal component from the flagged mesh old to the mesh made of it by hAdapt.
void carryOverH(const numLib& lib, const std::vector<element>& old, const double* in, double* out,
                double* work) {
    for (std::size_t i = 0; i < old.size();) {
        const element& e = old[i];
        const int n = e.m_polyOrder + 1;
        switch (action(old, i)) {
        case 1:
            lib.split(e.m_polyOrder, out, in);
            in += n;
            out += 2 * n;
            i += 1;
            break;
        case -1: {
            // The merged element takes the order of the right child; a left child of
            // another order is brought to it first.
            const element& right = old[i + 1];
            const int P = right.m_polyOrder;
            adaptivity::changeOrder(lib, e.m_polyOrder, in, P, work);
            std::copy(in + n, in + n + P + 1, work + P + 1);
            lib.merge(P, out, work);
            in += n + P + 1;
            out += P + 1;
            i += 2;
            break;
        }
        default:
            std::copy(in, in + n, out);
            in += n;
            out += n;
            i += 1;
        }
    }
}

/// One modal component from the mesh old to the mesh of equal length with new orders.
void carryOverP(const numLib& lib, const std::vector<element>& old,
                const std::vector<element>& mesh, const double* in, double* out) {
    for (std::size_t i = 0; i < old.size(); ++i) {
        const int a = old[i].m_polyOrder, b = mesh[i].m_polyOrder;
        adaptivity::changeOrder(lib, a, in, b, out);
        in += a + 1;
        out += b + 1;
    }
}

/// Applies carry (old modes, new modes) to every modal component of every stage block
/// (unknowns and derivatives) and to m_lag.
template <class F> void carryOver(const cableState& old, cableState& s, F carry) {
    const int Nold = old.m_nModes, N = s.m_nModes;
    const int stages = std::min(old.stageCount(), s.stageCount());
    for (int st = 0; st < stages; ++st)
        for (int c = 0; c < s.m_nComponents; ++c) {
            carry(old.m_q[st] + c * Nold, s.m_q[st] + c * N);
            carry(old.m_qDot[st] + c * Nold, s.m_qDot[st] + c * N);
        }
    for (int c = 0; c < s.m_dim; ++c)
        carry(old.m_lag.data() + c * Nold, s.m_lag.data() + c * N);
}

cableState& workCopy(cable& line) {
    if (!line.m_adaptState)
        printer::fatalError("Cable " + line.m_cableName +
                            " has no adaptivity work state; its adaptivity mode is 0.");
    return *line.m_adaptState;
}

} // namespace

double adaptivity::errorIndicator(double JL, double JR) {
    return (JL * JL + JR * JR) / 8.0;
}

bool adaptivity::krivoShock(double JL, double JR, const element& e) {
    double ratio = 0.0;
    return krivoShock(JL, JR, e, ratio);
}

bool adaptivity::krivoShock(double JL, double JR, const element& e, double& ratio) {
    const double q = std::max(JL, JR) / std::pow(0.5 * e.m_deltax, 0.5 * (e.m_polyOrder + 1.0));
    ratio = std::min(1.0, q);
    return q > 1.0;
}

bool adaptivity::slack(int n, const double* values, double x) {
    for (int j = 0; j < n; ++j)
        if (values[j] <= x) return true;
    return false;
}

double adaptivity::elementError(const basis& b, const double* modes, const double* values) {
    std::vector<double> diff(b.m_q);
    b.bwdTransPminus1(diff.data(), modes);
    for (int j = 0; j < b.m_q; ++j)
        diff[j] -= values[j];
    return b.l2norm(diff.data());
}

bool adaptivity::mergeCheck(element& e1, element& e2) {
    const bool left1 = e1.m_localLevel<0, right2 = e2.m_localLevel> 0;
    const bool merge1 = e1.m_flag < 0, merge2 = e2.m_flag < 0;
    if (left1 && !right2) {
        if (!merge1) return false;
        e1.m_flag = 0;
        return true;
    }
    if (left1 && right2) {
        if (merge1 && !merge2) {
            e1.m_flag = 0;
            return true;
        }
        if (merge2 && !merge1) e2.m_flag = 0;
        return false;
    }
    if (right2 && merge2) e2.m_flag = 0;
    return false;
}

bool adaptivity::hAdapt(cableState& state) {
    const std::vector<element>& old = state.m_elements;
    std::vector<element> mesh;
    mesh.reserve(2 * old.size());
    bool changed = false;
    int id = 0;
    for (std::size_t i = 0; i < old.size();) {
        switch (action(old, i)) {
        case 1: {
            element left = old[i], right = old[i];
            left.split(id, -1);
            right.split(id, 1);
            mesh.push_back(left);
            mesh.push_back(right);
            id += 2;
            i += 1;
            changed = true;
            break;
        }
        case -1: {
            element merged = old[i + 1];
            merged.merge(id, old[i].m_localLevel);
            mesh.push_back(merged);
            id += 1;
            i += 2;
            changed = true;
            break;
        }
        default: {
            element kept = old[i];
            if (kept.m_flag < 0) kept.m_flag = 0;
            kept.m_elementId = id;
            mesh.push_back(kept);
            id += 1;
            i += 1;
        }
        }
    }
    state.m_elements.swap(mesh);
    resize(state);
    return changed;
}

bool adaptivity::pAdapt(cableState& state, int sign) {
    bool changed = false;
    for (element& e : state.m_elements) {
        const int f = e.m_pFlag;
        if (f == 0 || sign * f < 0) continue;
        const int P = std::max(0, std::min(state.m_maxP, e.m_polyOrder + f));
        e.m_pFlag = P - e.m_polyOrder;
        changed |= e.m_pFlag != 0;
        e.pAdapt();
    }
    resize(state);
    return changed;
}

bool adaptivity::hAdapt(cable& line) {
    cableState& s = line.m_state;
    // Most steps change nothing: no copy of the state then.
    bool any = false;
    for (std::size_t i = 0; i < s.m_elements.size() && !any; ++i)
        any = action(s.m_elements, i) != 0;
    if (!any) return hAdapt(s);
    cableState& old = workCopy(line);
    snapshot(old, s);
    if (!hAdapt(s)) return false;
    const numLib& lib = line.m_numLib;
    std::vector<double> work(2 * (lib.m_pMax + 1));
    carryOver(old, s, [&](const double* in, double* out) {
        carryOverH(lib, old.m_elements, in, out, work.data());
    });
    line.m_fluid.m_nPoints = s.m_nQuad;
    return true;
}

bool adaptivity::pAdapt(cable& line, int sign) {
    cableState& s = line.m_state;
    bool any = false;
    for (const element& e : s.m_elements)
        any = any || (e.m_pFlag != 0 && sign * e.m_pFlag >= 0);
    if (!any) return false;
    cableState& old = workCopy(line);
    snapshot(old, s);
    if (!pAdapt(s, sign)) return false;
    const numLib& lib = line.m_numLib;
    carryOver(old, s, [&](const double* in, double* out) {
        carryOverP(lib, old.m_elements, s.m_elements, in, out);
    });
    line.m_fluid.m_nPoints = s.m_nQuad;
    return true;
}

void adaptivity::changeOrder(const numLib& lib, int a, const double* in, int b, double* out) {
    if (a == b) {
        std::copy(in, in + a + 1, out);
        return;
    }
    const basis& from = lib.m_bases[a];
    // Legendre modes are orthogonal: keeping the leading modes is the L2 projection.
    if (lib.m_pType == 0) {
        from.projectToOrder(b, out, in);
        return;
    }
    // Other families: L2 projection with a GLL rule of max(a, b) + 2 points, exact for the
    // products of both polynomials and for the mass matrix of order b (which the basis
    // itself may hold only approximately when it has few points).
    const int n = std::max(a, b) + 2;
    std::vector<double> z(n), w(n);
    legendreLib::gllQuadrature(n, z.data(), w.data());
    const basis& to = lib.m_bases[b];
    const std::vector<double> Va = from.getVandermonde(from.m_pType, z);
    const std::vector<double> Vb = to.getVandermonde(to.m_pType, z);
    const int B = b + 1;
    std::vector<double> mass(B * B, 0.0), rhs(B, 0.0);
    for (int j = 0; j < n; ++j) {
        double u = 0.0;
        for (int k = 0; k <= a; ++k)
            u += Va[j * (a + 1) + k] * in[k];
        for (int i = 0; i < B; ++i) {
            rhs[i] += w[j] * Vb[j * B + i] * u;
            for (int k = 0; k < B; ++k)
                mass[i * B + k] += w[j] * Vb[j * B + i] * Vb[j * B + k];
        }
    }
    matrixOp::invert(mass, B);
    for (int i = 0; i < B; ++i) {
        double v = 0.0;
        for (int k = 0; k < B; ++k)
            v += mass[i * B + k] * rhs[k];
        out[i] = v;
    }
}
