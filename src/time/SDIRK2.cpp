#include "time/SDIRK2.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "adapt/limiter.h"
#include "cable/cable.h"
#include "environment/groundModel.h"
#include "io/printer.h"
#include "io/reader.h"
#include "material/materialModel.h"
#include "system/mooringSystem.h"
#include "system/tarvoObject.h"

namespace {
constexpr int maxHalvings = 12;
// Largest Newton update (relative to its block) accepted on the shortest piece.
constexpr double stalledTolerance = 1e-3;
// Newton matrices are rebuilt when a stage needed more iterations than this.
constexpr int slowIterations = 15;
// New matrices at the iterate within one stage solve, at most.
constexpr int maxRefreshes = 2;
// Halvings of an update that increased the residual.
constexpr int maxCuts = 4;
// Pieces in a row at one halving level before a piece twice as long is tried.
constexpr int coarsenAfter = 8;
// Convergence rate of the Newton updates above which a stage solve goes on by
// Krylov iterations, and the residual reduction those aim at per Newton update.
constexpr double krylovRate = 0.2;
constexpr double krylovForcing = 0.1;
} // namespace

SDIRK2::SDIRK2() : timeStepScheme(), m_gamma(1.0 - std::sqrt(0.5)) {
    setStageCount(2);
}

SDIRK2::SDIRK2(reader& in) : timeStepScheme(in), m_gamma(1.0 - std::sqrt(0.5)) {
    setStageCount(in, 2);
    std::istream& file = in.input();
    m_newtonTolerance = reader::read(file, "time.newtonTolerance", double(m_newtonTolerance));
    if (!(m_newtonTolerance > 0.0) || !(m_newtonTolerance < 1.0))
        printer::fatalBadValue("time.newtonTolerance", m_newtonTolerance,
                               "a number between 0 and 1 (exclusive)");
    const double iterations = reader::read(file, "time.newtonIterations", double(m_maxIterations));
    if (!(iterations >= 1.0 && iterations <= 1000.0) || iterations != std::floor(iterations))
        printer::fatalBadValue("time.newtonIterations", iterations,
                               "a whole number from 1 to 1000");
    m_maxIterations = int(iterations);
    const double krylov = reader::read(file, "time.krylovDimension", double(m_krylovDimension));
    if (!(krylov >= 0.0 && krylov <= 200.0) || krylov != std::floor(krylov))
        printer::fatalBadValue("time.krylovDimension", krylov,
                               "a whole number from 0 (no Krylov iterations) to 200");
    m_krylovDimension = int(krylov);
    m_smoothStrain = reader::read(file, "time.smoothStrain", double(m_smoothStrain));
    if (!(m_smoothStrain >= 0.0 && m_smoothStrain < 0.1))
        printer::fatalBadValue("time.smoothStrain", m_smoothStrain,
                               "a strain from 0 (a sharp switch) to below 0.1");
    m_smoothDepth = reader::read(file, "time.smoothDepth", double(m_smoothDepth));
    if (!(m_smoothDepth >= 0.0 && m_smoothDepth < 1.0))
        printer::fatalBadValue("time.smoothDepth", m_smoothDepth,
                               "a penetration in m from 0 (a sharp switch) to below 1");
    m_tolerance = reader::read(file, "time.tolerance", 0.0);
    if (!(m_tolerance >= 0.0 && m_tolerance < 1.0))
        printer::fatalBadValue("time.tolerance", m_tolerance,
                               "0 (fixed steps) or a relative error between 0 and 1");
    m_absoluteTolerance = reader::read(file, "time.absoluteTolerance", double(m_tolerance));
    if (!(m_absoluteTolerance >= 0.0 && m_absoluteTolerance < 1.0) ||
        (m_tolerance > 0.0 && !(m_absoluteTolerance > 0.0)))
        printer::fatalBadValue("time.absoluteTolerance", m_absoluteTolerance,
                               "a fraction of the block scale between 0 and 1 (above 0 with "
                               "time.tolerance)");
    if (m_tolerance > 0.0) {
        // Error-controlled steps: time.dt is the first step; the time loop hands over
        // whole print intervals, which the controller divides.
        m_firstStep = m_dt;
        m_dt = m_printInterval;
    }
}

double SDIRK2::solve(mooringSystem& system) {
    // Every coupled interval starts from a matrix of its own start state: a repeated
    // step then repeats the same arithmetic.
    if (m_coupled) {
        m_refresh = true;
        m_freshIterations = 0;
        m_h = m_firstStep; // the controller too starts afresh: repeats give the same steps
        m_level = 0;       // and so do the halvings of fixed steps
        m_levelRun = 0;
        std::fill(m_Kprev.begin(), m_Kprev.end(), 0.0); // and so does the predictor
    }
    const long stalled = m_stalled;
    const double reached = run(system);
    if (!m_coupled) {
        std::cout << "SDIRK2: " << m_accepted << " steps, " << m_jacobians << " Newton matrices, "
                  << m_iterations << " Newton iterations, " << m_evaluations
                  << " right-hand sides, " << m_failures << " pieces halved, " << m_factorisations
                  << " factorisations (" << m_factorSeconds << " s), " << m_lineSearchCuts
                  << " Newton updates shortened, " << m_krylovSolves << " stage solves on by "
                  << m_krylovIterations << " Krylov iterations (" << m_krylovShort
                  << " short of their aim)" << std::endl;
        std::cout << "SDIRK2 Newton matrices: " << m_rebuilds[atStart]
                  << " at the start of the run or of a coupled interval, "
                  << m_rebuilds[afterSlowStage] << " after a slow stage solve, "
                  << m_rebuilds[afterFailure] << " after an older matrix failed, "
                  << m_rebuilds[atIterate] << " at an iterate that converged slowly" << std::endl;
        if (m_blockStructure)
            std::cout << "SDIRK2 linear solver: block LU over the line elements (largest error "
                         "of its check on a known solution "
                      << m_worstCheck << "), " << m_bandFallbacks
                      << " factorisations by the band LU where a block was singular or the "
                         "check failed"
                      << std::endl;
        else
            std::cout << "SDIRK2 linear solver: band LU (a vertex or body joins groups that "
                         "are not neighbours in the order of the unknowns)"
                      << std::endl;
        const std::string steps = stepReport();
        std::cout << steps << std::endl;
        system.m_summary.addNote(steps);
    }
    if (m_stalled > stalled && !m_coupled)
        std::cout << "SDIRK2: " << m_stalled - stalled
                  << " stage solves stopped short of time.newtonTolerance, at a Newton update "
                     "of up to "
                  << m_worstStalled << " (a switching force: slack line or seabed contact)."
                  << std::endl;
    return reached;
}

std::string SDIRK2::stepReport() const {
    std::ostringstream text;
    text << "SDIRK2 steps: ";
    if (m_accepted == 0) {
        text << "none taken";
        return text.str();
    }
    text << m_shortestStep << " to " << m_longestStep << " s";
    if (m_tolerance > 0.0)
        text << ", set by the error estimate (time.tolerance = " << m_tolerance
             << ", time.absoluteTolerance = " << m_absoluteTolerance << "), " << m_rejected
             << " rejected";
    else if (m_cfl > 0.0)
        text << " (time.cfl = " << m_cfl
             << " times the explicit stable step, shorter only where a step was halved)";
    else
        text << " (time.dt = " << m_dt << " s, shorter where Newton needed halved pieces)";
    return text.str();
}

void SDIRK2::refuseUnsupported(const mooringSystem& system) const {
    if (system.m_nAdaptiveCables > 0)
        printer::fatalError("time.scheme = SDIRK2 needs lines with a fixed mesh: switch "
                            "adaptivity off or choose an explicit scheme.");
    if (system.m_settings.m_limiter && system.m_settings.m_limiter->m_on)
        printer::fatalError("time.scheme = SDIRK2 does not work with a slope limiter "
                            "(slopeLimiter.type): the limiter changes the unknowns inside the "
                            "Newton iteration. Switch it off or choose an explicit scheme.");
    if (system.m_integratePosition)
        printer::fatalError("time.scheme = SDIRK2 does not work with integratePosition = 1. "
                            "Set it to 0 or choose an explicit scheme.");
}

void SDIRK2::gather(mooringSystem& system, int stage, bool derivatives,
                    std::vector<double>& v) const {
    const std::vector<tarvoObject*>& objects = system.m_stagedObjects;
    for (const copyRun& r : m_runs) {
        const tarvoObject* o = objects[r.object];
        const double* from = (derivatives ? o->m_qDot[stage] : o->m_q[stage]) + r.offset;
        double* to = v.data() + r.first;
        // Runs are short (the modes of one element): a plain loop, not a library call.
        for (int k = 0; k < r.length; ++k)
            to[k] = from[k];
    }
}

void SDIRK2::scatter(mooringSystem& system, int stage, bool derivatives,
                     const std::vector<double>& v) const {
    const std::vector<tarvoObject*>& objects = system.m_stagedObjects;
    for (const copyRun& r : m_runs) {
        tarvoObject* o = objects[r.object];
        double* to = (derivatives ? o->m_qDot[stage] : o->m_q[stage]) + r.offset;
        const double* from = v.data() + r.first;
        for (int k = 0; k < r.length; ++k)
            to[k] = from[k];
    }
}

void SDIRK2::build(mooringSystem& system, double t) {
    refuseUnsupported(system);
    // Newton needs force laws with a derivative: the slack switch of the lines' laws
    // and the seabed's contact switch are spread over small bands.
    for (const auto& line : system.m_cables)
        line->m_material->m_smoothStrain = m_smoothStrain;
    if (system.m_environment.m_ground) system.m_environment.m_ground->m_smoothDepth = m_smoothDepth;
    m_object.clear();
    m_offset.clear();
    m_invScale.clear();
    m_block.clear();
    m_groupStart.assign(1, 0);
    m_lagEntry.clear();
    m_lagUnknown.clear();
    std::vector<int> groupObject;
    std::vector<int> groupElement; // element of a line group, -1 for a body
    const std::vector<tarvoObject*>& objects = system.m_stagedObjects;
    const std::size_t nCables = system.m_cables.size();
    int blocks = 0;
    for (std::size_t o = 0; o < objects.size(); ++o) {
        const tarvoObject* object = objects[o];
        const double inv = 1.0 / object->m_timeScale;
        if (o < nCables) {
            cableState& state = system.m_cables[o]->m_state;
            const int N = state.m_nModes, d = state.m_dim, nb = state.m_nBlocks;
            int first = 0;
            for (std::size_t e = 0; e < state.m_elements.size(); ++e) {
                const int modes = state.m_elements[e].m_polyOrder + 1;
                for (int b = 0; b < nb; ++b)
                    for (int c = 0; c < d; ++c)
                        for (int m = 0; m < modes; ++m) {
                            const int off = (b * d + c) * N + first + m;
                            if (b == 1) {
                                m_lagEntry.push_back(state.m_lag.data() + c * N + first + m);
                                m_lagUnknown.push_back(int(m_object.size()));
                            }
                            m_object.push_back(int(o));
                            m_offset.push_back(off);
                            m_invScale.push_back(inv);
                            m_block.push_back(blocks + b);
                        }
                first += modes;
                m_groupStart.push_back(int(m_object.size()));
                groupObject.push_back(int(o));
                groupElement.push_back(int(e));
            }
            blocks += nb;
        } else {
            for (int i = 0; i < object->m_size; ++i) {
                m_object.push_back(int(o));
                m_offset.push_back(i);
                m_invScale.push_back(inv);
                m_block.push_back(blocks);
            }
            ++blocks;
            m_groupStart.push_back(int(m_object.size()));
            groupObject.push_back(int(o));
            groupElement.push_back(-1);
        }
    }
    m_n = int(m_object.size());
    m_nBlocks = blocks;
    copyRuns();
    for (std::vector<double>* v :
         {&m_u0, &m_base, &m_U, &m_F, &m_Fp, &m_Up, &m_delta, &m_L, &m_L0, &m_Lp, &m_K1, &m_eps,
          &m_guess, &m_best, &m_Uprev, &m_est, &m_Kprev, &m_Knew})
        v->assign(m_n, 0.0);
    m_lag.assign(m_lagEntry.size(), 0.0);
    m_lagp.assign(m_lagEntry.size(), 0.0);
    m_lag0.assign(m_lagEntry.size(), 0.0);
    rateEntries();
    m_blockScale.assign(blocks, 0.0);
    m_blockDelta.assign(blocks, 0.0);
    m_normScale.assign(blocks, 1.0);
    m_unknownScale.assign(m_n, 1.0);
    const int m = std::max(m_krylovDimension, 1);
    m_krylovV.assign(std::size_t(m + 1) * m_n, 0.0);
    m_krylovZ.assign(m_n, 0.0);
    m_krylovH.assign(std::size_t(m + 1) * m, 0.0);
    m_krylovG.assign(m + 1, 0.0);
    m_krylovCos.assign(m, 0.0);
    m_krylovSin.assign(m, 0.0);
    m_krylovY.assign(m, 0.0);

    // Which groups each group reaches: perturb it alone at the current state. The
    // neighbours along a line are always taken: a coupling through a velocity or
    // strain rate that vanishes at rest still shows once the line moves.
    const int G = int(m_groupStart.size()) - 1;
    m_neighbours.assign(G, {});
    gather(system, 0, false, m_U);
    m_base = m_U;
    blockScales(m_U);
    const double c = m_gamma * m_dt;
    residual(system, t, c, m_base, m_U, m_F);
    for (int g = 0; g < G; ++g) {
        m_Up = m_U;
        for (int i = m_groupStart[g]; i < m_groupStart[g + 1]; ++i)
            m_Up[i] += increment(m_U, i);
        residual(system, t, c, m_base, m_Up, m_Fp);
        std::vector<int>& reach = m_neighbours[g];
        for (int h = 0; h < G; ++h) {
            bool coupled = h == g;
            if (groupObject[h] == groupObject[g] && groupElement[g] >= 0 &&
                std::abs(groupElement[h] - groupElement[g]) <= 1)
                coupled = true;
            for (int i = m_groupStart[h]; !coupled && i < m_groupStart[h + 1]; ++i)
                coupled = m_Fp[i] != m_F[i];
            if (coupled) reach.push_back(h);
        }
    }
    // Groups whose couplings form paths are renumbered along them, which makes the
    // matrix block tridiagonal.
    if (m_allowBlockLU && orderAlongPaths()) {
        copyRuns();
        rateEntries();
    }
    // Colours: two groups share one when no row group hears both.
    std::vector<std::vector<int>> heardBy(G);
    for (int g = 0; g < G; ++g)
        for (int h : m_neighbours[g])
            heardBy[h].push_back(g);
    std::vector<int> colour(G, -1);
    m_colours.clear();
    m_colourWidth.clear();
    std::vector<char> taken;
    for (int g = 0; g < G; ++g) {
        taken.assign(m_colours.size() + 1, 0);
        for (int h : m_neighbours[g])
            for (int other : heardBy[h])
                if (colour[other] >= 0) taken[colour[other]] = 1;
        int k = 0;
        while (taken[k])
            ++k;
        colour[g] = k;
        if (k == int(m_colours.size())) {
            m_colours.emplace_back();
            m_colourWidth.push_back(0);
        }
        m_colours[k].push_back(g);
        m_colourWidth[k] = std::max(m_colourWidth[k], m_groupStart[g + 1] - m_groupStart[g]);
    }
    int kl = 0, ku = 0;
    for (int g = 0; g < G; ++g)
        for (int h : m_neighbours[g]) {
            kl = std::max(kl, m_groupStart[h + 1] - 1 - m_groupStart[g]);
            ku = std::max(ku, m_groupStart[g + 1] - 1 - m_groupStart[h]);
        }
    // Block tridiagonal when no group reaches beyond the groups next to it (one line
    // or several that meet only fixed or driven vertices, a body joined to the last
    // element of the last line); then the band serves only when a block is singular.
    m_blockStructure = m_allowBlockLU;
    for (int g = 0; g < G; ++g)
        for (int h : m_neighbours[g])
            m_blockStructure = m_blockStructure && std::abs(h - g) <= 1;
    // When every group reaches the groups next to it, every entry of the blocks is
    // written anew for each matrix and they need no clearing.
    m_blocksCovered = m_blockStructure;
    for (int g = 0; g < G && m_blocksCovered; ++g)
        for (int h = std::max(g - 1, 0); h <= std::min(g + 1, G - 1); ++h)
            m_blocksCovered =
                m_blocksCovered && std::find(m_neighbours[g].begin(), m_neighbours[g].end(), h) !=
                                       m_neighbours[g].end();
    m_matrix.resize(m_n, kl, ku);
    if (m_blockStructure) {
        // The derivatives by blocks too: half the room of the band, and contiguous.
        m_blockMatrix.resize(m_groupStart);
        m_dLdUBlocks.resize(m_groupStart);
        m_dLdRateBlocks.resize(m_groupStart);
    } else {
        m_dLdU.resize(m_n, kl, ku);
        m_dLdRate.resize(m_n, kl, ku);
    }
    m_built = true;
    m_refresh = true;
}

void SDIRK2::copyRuns() {
    // Unknowns that follow each other in one object's stage block, copied as one.
    m_runs.clear();
    for (int i = 0; i < m_n; ++i) {
        if (!m_runs.empty()) {
            copyRun& last = m_runs.back();
            if (last.object == m_object[i] && last.offset + last.length == m_offset[i]) {
                ++last.length;
                continue;
            }
        }
        m_runs.push_back({m_object[i], m_offset[i], i, 1});
    }
}

void SDIRK2::rateEntries() {
    m_rateOf.assign(m_n, -1);
    for (std::size_t j = 0; j < m_lagUnknown.size(); ++j)
        m_rateOf[m_lagUnknown[j]] = int(j);
}

bool SDIRK2::orderAlongPaths() {
    // The coupling graph of the groups, both ways. Where every group couples to at
    // most two others and no chain closes on itself (lines end to end through
    // vertices, a body between two lines or at either end of one), each chain is
    // numbered from its end of lowest number to the other; a group at which three or
    // more meet (a vertex or body joining three lines) leaves the order as it is.
    const int G = int(m_neighbours.size());
    std::vector<std::vector<int>> adjacent(G);
    for (int g = 0; g < G; ++g)
        for (int h : m_neighbours[g])
            if (h != g) {
                adjacent[g].push_back(h);
                adjacent[h].push_back(g);
            }
    for (std::vector<int>& a : adjacent) {
        std::sort(a.begin(), a.end());
        a.erase(std::unique(a.begin(), a.end()), a.end());
        if (a.size() > 2) return false;
    }
    std::vector<int> order;
    std::vector<char> placed(G, 0);
    for (int g = 0; g < G; ++g) {
        if (placed[g]) continue;
        // The lowest end of g's chain: walk both ways from g.
        int end = -1, count = 0;
        std::vector<int> chain{g};
        std::vector<char> seen(G, 0);
        seen[g] = 1;
        for (std::size_t k = 0; k < chain.size(); ++k)
            for (int h : adjacent[chain[k]])
                if (!seen[h]) {
                    seen[h] = 1;
                    chain.push_back(h);
                }
        for (int h : chain)
            if (adjacent[h].size() < 2 && (end < 0 || h < end)) end = h;
        if (end < 0) return false; // a closed chain
        for (int previous = -1, at = end; at >= 0; ++count) {
            order.push_back(at);
            placed[at] = 1;
            int next = -1;
            for (int h : adjacent[at])
                if (h != previous && !placed[h]) next = h;
            previous = at;
            at = next;
        }
        if (count != int(chain.size())) return false;
    }
    bool same = true;
    for (int g = 0; g < G; ++g)
        same = same && order[g] == g;
    if (same) return false;
    // Renumber groups, unknowns and the coupling lists.
    std::vector<int> groupIndex(G), unknownIndex(m_n);
    std::vector<int> object, offset, block, start{0};
    std::vector<double> invScale;
    for (int k = 0; k < G; ++k) {
        const int g = order[k];
        groupIndex[g] = k;
        for (int i = m_groupStart[g]; i < m_groupStart[g + 1]; ++i) {
            unknownIndex[i] = int(object.size());
            object.push_back(m_object[i]);
            offset.push_back(m_offset[i]);
            block.push_back(m_block[i]);
            invScale.push_back(m_invScale[i]);
        }
        start.push_back(int(object.size()));
    }
    std::vector<std::vector<int>> neighbours(G);
    for (int g = 0; g < G; ++g) {
        for (int h : m_neighbours[g])
            neighbours[groupIndex[g]].push_back(groupIndex[h]);
        std::sort(neighbours[groupIndex[g]].begin(), neighbours[groupIndex[g]].end());
    }
    for (int& i : m_lagUnknown)
        i = unknownIndex[i];
    m_object.swap(object);
    m_offset.swap(offset);
    m_block.swap(block);
    m_invScale.swap(invScale);
    m_groupStart.swap(start);
    m_neighbours.swap(neighbours);
    return true;
}

void SDIRK2::blockScales(const std::vector<double>& U) {
    std::fill(m_blockScale.begin(), m_blockScale.end(), 0.0);
    for (int i = 0; i < m_n; ++i)
        m_blockScale[m_block[i]] = std::max(m_blockScale[m_block[i]], std::fabs(U[i]));
}

double SDIRK2::increment(const std::vector<double>& U, int i) const {
    // A block at rest (momenta of a still line) takes its increments from the
    // largest block of the run, scaled down.
    double largest = 0.0;
    for (double s : m_blockScale)
        largest = std::max(largest, s);
    const double typical =
        std::max({std::fabs(U[i]), 1e-3 * m_blockScale[m_block[i]], 1e-6 * largest, 1e-12});
    const double h = 1.5e-8 * typical;
    // Rounded to a representable step, so that (U + h) - U is h exactly.
    const volatile double moved = U[i] + h;
    return moved - U[i];
}

void SDIRK2::closure(double c, const std::vector<double>& base, const std::vector<double>& U) {
    // The strain rate of the stage: its own tangent rate (U - base) / (c / T).
    for (std::size_t j = 0; j < m_lagUnknown.size(); ++j) {
        const int i = m_lagUnknown[j];
        m_lag[j] = (U[i] - base[i]) / (c * m_invScale[i]);
    }
}

void SDIRK2::evaluate(mooringSystem& system, double t, const std::vector<double>& U,
                      const std::vector<double>& lag, std::vector<double>& L) {
    scatter(system, 1, false, U);
    for (std::size_t j = 0; j < m_lagEntry.size(); ++j)
        *m_lagEntry[j] = lag[j];
    setStage(system, 1);
    system.solve(t);
    ++m_evaluations;
    gather(system, 1, true, L);
}

void SDIRK2::residual(mooringSystem& system, double t, double c, const std::vector<double>& base,
                      const std::vector<double>& U, std::vector<double>& F) {
    closure(c, base, U);
    evaluate(system, t, U, m_lag, m_L);
    for (int i = 0; i < m_n; ++i)
        F[i] = U[i] - base[i] - c * m_invScale[i] * m_L[i];
}

bool SDIRK2::jacobian(mooringSystem& system, double t, double c, const std::vector<double>& base,
                      const std::vector<double>& U) {
    // dL/dU at a fixed strain rate (A) and dL/d(strain rate) (B), by coloured
    // differences; the Newton matrix of any c follows from them (assemble).
    // Every entry that assemble reads is written below (the groups each column group
    // reaches, the rate columns of the tangent unknowns): no clearing needed.
    ++m_jacobians;
    blockScales(U);
    closure(c, base, U);
    m_lag0 = m_lag;
    const std::vector<double>& lag0 = m_lag0;
    evaluate(system, t, U, lag0, m_L0);
    for (int pass = 0; pass < 2; ++pass) {
        const bool rates = pass == 1;
        if (rates && m_lagEntry.empty()) break;
        for (std::size_t k = 0; k < m_colours.size(); ++k) {
            const std::vector<int>& groups = m_colours[k];
            for (int local = 0; local < m_colourWidth[k]; ++local) {
                m_Up = U;
                m_lagp = lag0;
                bool any = false;
                for (int g : groups) {
                    const int j = m_groupStart[g] + local;
                    if (j >= m_groupStart[g + 1]) continue;
                    if (rates) {
                        const int r = m_rateOf[j];
                        if (r < 0) continue;
                        // The rate that the increment of its tangent unknown gives.
                        const double typical = std::max(std::fabs(lag0[r]) * 1.5e-8,
                                                        increment(U, j) / (c * m_invScale[j]));
                        const volatile double moved = lag0[r] + typical;
                        m_eps[j] = moved - lag0[r];
                        m_lagp[r] = moved;
                    } else {
                        m_eps[j] = increment(U, j);
                        m_Up[j] += m_eps[j];
                    }
                    any = true;
                }
                if (!any) continue;
                evaluate(system, t, m_Up, m_lagp, m_Lp);
                for (int g : groups) {
                    const int j = m_groupStart[g] + local;
                    if (j >= m_groupStart[g + 1] || (rates && m_rateOf[j] < 0)) continue;
                    const double inv = 1.0 / m_eps[j];
                    for (int h : m_neighbours[g]) {
                        const int first = m_groupStart[h];
                        double* out = derivative(rates, first, j);
                        for (int i = first; i < m_groupStart[h + 1]; ++i)
                            out[i - first] = (m_Lp[i] - m_L0[i]) * inv;
                    }
                }
            }
        }
    }
    m_refresh = false;
    return assemble(c);
}

bool SDIRK2::assemble(double c) {
    // F_i = U_i - base_i - c s_i L_i(U, rate(U)), rate_j = (U_j - base_j) / (c s_j):
    // dF_i/dU_j = delta_ij - c s_i A_ij - (s_i / s_j) B_ij.
    const int G = int(m_neighbours.size());
    // Column j of the rows of group h is contiguous in every matrix here.
    const auto fill = [&](auto& target, bool clear) {
        if (clear) target.clear();
        for (int g = 0; g < G; ++g)
            for (int j = m_groupStart[g]; j < m_groupStart[g + 1]; ++j) {
                const bool rate = m_rateOf[j] >= 0;
                const double sj = m_invScale[j];
                for (int h : m_neighbours[g]) {
                    const int first = m_groupStart[h], rows = m_groupStart[h + 1] - first;
                    double* out = &target.at(first, j);
                    const double* A = derivative(false, first, j);
                    const double* s = m_invScale.data() + first;
                    if (rate) {
                        const double* B = derivative(true, first, j);
                        for (int r = 0; r < rows; ++r)
                            out[r] =
                                (first + r == j ? 1.0 : 0.0) - c * s[r] * A[r] - s[r] / sj * B[r];
                    } else {
                        for (int r = 0; r < rows; ++r)
                            out[r] = (first + r == j ? 1.0 : 0.0) - c * s[r] * A[r];
                    }
                }
            }
    };
    m_jacobianC = c;
    const auto start = std::chrono::steady_clock::now();
    bool regular = false;
    m_onBlocks = false;
    if (m_blockStructure) {
        fill(m_blockMatrix, !m_blocksCovered);
        m_onBlocks = regular = m_blockMatrix.factorise();
        if (m_onBlocks) m_worstCheck = std::max(m_worstCheck, m_blockMatrix.checkError());
    }
    if (!m_onBlocks) {
        // Interchanges across blocks: a block LU whose diagonal block is singular, or
        // whose factors failed their check, leaves a matrix that may well be regular.
        if (m_blockStructure) ++m_bandFallbacks;
        fill(m_matrix, true);
        regular = m_matrix.factorise();
    }
    m_factorSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++m_factorisations;
    return regular;
}

double* SDIRK2::derivative(bool rates, int i, int j) {
    if (m_blockStructure) return &(rates ? m_dLdRateBlocks : m_dLdUBlocks).at(i, j);
    return &(rates ? m_dLdRate : m_dLdU).at(i, j);
}

void SDIRK2::solveNewton(double* x) const {
    if (m_onBlocks)
        m_blockMatrix.solve(x);
    else
        m_matrix.solve(x);
}

bool SDIRK2::sameStep(double c) const {
    // Steps that land on output instants differ from the fixed step by rounding: the
    // matrix of the one serves the other without a new factorisation.
    return std::fabs(c - m_jacobianC) <= 1e-9 * c;
}

double SDIRK2::residualNorm(const std::vector<double>& F) const {
    // Root mean square of the residuals relative to the fixed scales of their blocks
    // (m_normScale): a Newton update with a good matrix decreases it.
    double sum = 0.0;
    for (int i = 0; i < m_n; ++i) {
        const double r = F[i] / m_unknownScale[i];
        sum += r * r;
    }
    return std::sqrt(sum / std::max(1, m_n));
}

bool SDIRK2::krylov(mooringSystem& system, double t, double c, const std::vector<double>& base,
                    const std::vector<double>& U, const std::vector<double>& F,
                    std::vector<double>& delta) {
    // GMRES on J delta = F with the factorised Newton matrix M as right
    // preconditioner, in unknowns scaled by their block scales (so that positions,
    // tangents and momenta weigh alike). J z comes from one right-hand side,
    // (F(U + s z) - F(U)) / s. Where M differs from J only at the few points whose
    // slack or contact state changed since it was built, J M^-1 is the identity
    // plus a correction of low rank and a few iterations give the Newton update.
    const int n = m_n;
    double beta = 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = F[i] / m_unknownScale[i];
        m_krylovV[i] = v;
        beta += v * v;
    }
    beta = std::sqrt(beta);
    std::fill(delta.begin(), delta.end(), 0.0);
    if (!(beta > 0.0) || !std::isfinite(beta)) return beta == 0.0;
    for (int i = 0; i < n; ++i)
        m_krylovV[i] /= beta;
    const int m = m_krylovDimension;
    std::fill(m_krylovG.begin(), m_krylovG.end(), 0.0);
    m_krylovG[0] = beta;
    int k = 0;
    bool reached = false;
    for (; k < m; ++k) {
        double* v = m_krylovV.data() + std::size_t(k) * n;
        // z = M^-1 (scale^-1 v); J z by one difference.
        double zmax = 0.0;
        for (int i = 0; i < n; ++i) {
            m_Up[i] = v[i] * m_unknownScale[i];
        }
        solveNewton(m_Up.data());
        for (int i = 0; i < n; ++i)
            zmax = std::max(zmax, std::fabs(m_Up[i]) / m_unknownScale[i]);
        if (!(zmax > 0.0) || !std::isfinite(zmax)) break;
        const double sigma = 1.5e-8 / zmax;
        for (int i = 0; i < n; ++i)
            m_krylovZ[i] = U[i] + sigma * m_Up[i];
        residual(system, t, c, base, m_krylovZ, m_Fp);
        ++m_krylovIterations;
        double* w = m_krylovV.data() + std::size_t(k + 1) * n;
        for (int i = 0; i < n; ++i)
            w[i] = (m_Fp[i] - F[i]) / (sigma * m_unknownScale[i]);
        // Modified Gram-Schmidt.
        double* h = m_krylovH.data() + std::size_t(k) * (m + 1);
        for (int j = 0; j <= k; ++j) {
            const double* vj = m_krylovV.data() + std::size_t(j) * n;
            double dot = 0.0;
            for (int i = 0; i < n; ++i)
                dot += w[i] * vj[i];
            h[j] = dot;
            for (int i = 0; i < n; ++i)
                w[i] -= dot * vj[i];
        }
        double norm = 0.0;
        for (int i = 0; i < n; ++i)
            norm += w[i] * w[i];
        norm = std::sqrt(norm);
        h[k + 1] = norm;
        if (norm > 0.0)
            for (int i = 0; i < n; ++i)
                w[i] /= norm;
        // Givens rotations of the Hessenberg column.
        for (int j = 0; j < k; ++j) {
            const double a = m_krylovCos[j] * h[j] + m_krylovSin[j] * h[j + 1];
            h[j + 1] = -m_krylovSin[j] * h[j] + m_krylovCos[j] * h[j + 1];
            h[j] = a;
        }
        const double r = std::hypot(h[k], h[k + 1]);
        if (!(r > 0.0) || !std::isfinite(r)) break;
        m_krylovCos[k] = h[k] / r;
        m_krylovSin[k] = h[k + 1] / r;
        h[k] = r;
        h[k + 1] = 0.0;
        m_krylovG[k + 1] = -m_krylovSin[k] * m_krylovG[k];
        m_krylovG[k] = m_krylovCos[k] * m_krylovG[k];
        if (std::fabs(m_krylovG[k + 1]) <= krylovForcing * beta || norm == 0.0) {
            reached = true;
            ++k;
            break;
        }
    }
    if (k == 0) return false;
    // y from the triangle, then delta = M^-1 scale^-1 (V y).
    for (int j = k - 1; j >= 0; --j) {
        double sum = m_krylovG[j];
        for (int l = j + 1; l < k; ++l)
            sum -= m_krylovH[std::size_t(l) * (m + 1) + j] * m_krylovY[l];
        m_krylovY[j] = sum / m_krylovH[std::size_t(j) * (m + 1) + j];
    }
    for (int j = 0; j < k; ++j) {
        const double* vj = m_krylovV.data() + std::size_t(j) * n;
        for (int i = 0; i < n; ++i)
            delta[i] += m_krylovY[j] * vj[i];
    }
    for (int i = 0; i < n; ++i)
        delta[i] *= m_unknownScale[i];
    solveNewton(delta.data());
    return reached;
}

bool SDIRK2::newton(mooringSystem& system, double t, double c, const std::vector<double>& base,
                    std::vector<double>& U, bool lastResort) {
    // A matrix built during this step counts as fresh: a new one would be built
    // from nearly the same state.
    bool fresh = m_jacobianStep == m_pieces;
    m_guess = U;
    if (m_refresh) {
        ++m_rebuilds[m_refreshReason];
        m_refreshReason = atStart;
        if (!jacobian(system, t, c, base, U)) return false;
        m_jacobianStep = m_pieces;
        fresh = true;
    } else if (!sameStep(c) && !assemble(c)) {
        m_refresh = true;
        return false;
    }
    // Residual scales for this solve: the blocks of the guess, a block at rest taking
    // a small fraction of the largest.
    blockScales(U);
    double largest = 0.0;
    for (double b : m_blockScale)
        largest = std::max(largest, b);
    for (int b = 0; b < m_nBlocks; ++b)
        m_normScale[b] = std::max({m_blockScale[b], 1e-6 * largest, 1e-300});
    for (int i = 0; i < m_n; ++i)
        m_unknownScale[i] = m_normScale[m_block[i]];
    double previous = 0.0, best = HUGE_VAL;
    double norm = HUGE_VAL, lambda = 1.0;
    int refreshes = 0, cuts = 0;
    bool krylovOn = false;
    // Iteration from which the Krylov updates ran (none yet: far ahead; none at all
    // without Krylov iterations, so that slow convergence rebuilds the matrix at once).
    const int never = 1 << 20;
    int krylovFrom = m_krylovDimension > 0 ? never : -2;
    for (int it = 0; it < m_maxIterations; ++it) {
        residual(system, t, c, base, U, m_F);
        ++m_iterations;
        blockScales(U);
        const double trial = residualNorm(m_F);
        if (!std::isfinite(trial) && (it == 0 || cuts >= maxCuts)) break;
        // Backtracking: an update that made the residual larger is shortened (halved
        // up to maxCuts times) before Newton goes on from the shorter one. This damps
        // the cycling between two states that a steep smoothed switch can cause.
        if (it > 0 && !(trial < norm) && cuts < maxCuts) {
            lambda *= 0.5;
            ++cuts;
            ++m_lineSearchCuts;
            for (int i = 0; i < m_n; ++i)
                U[i] = m_Uprev[i] - lambda * m_delta[i];
            continue;
        }
        norm = trial;
        m_Uprev = U;
        lambda = 1.0;
        if (krylovOn) {
            if (!krylov(system, t, c, base, U, m_F, m_delta)) ++m_krylovShort;
        } else {
            m_delta = m_F;
            solveNewton(m_delta.data());
        }
        std::fill(m_blockDelta.begin(), m_blockDelta.end(), 0.0);
        bool finite = true;
        for (int i = 0; i < m_n; ++i) {
            U[i] -= m_delta[i];
            finite = finite && std::isfinite(U[i]);
            m_blockDelta[m_block[i]] = std::max(m_blockDelta[m_block[i]], std::fabs(m_delta[i]));
        }
        if (!finite) break;
        blockScales(U);
        double worst = 0.0; // largest update relative to its block
        for (int b = 0; b < m_nBlocks; ++b) {
            if (m_blockDelta[b] == 0.0) continue;
            worst = std::max(worst,
                             m_blockScale[b] > 0.0 ? m_blockDelta[b] / m_blockScale[b] : HUGE_VAL);
        }
        if (worst <= m_newtonTolerance) {
            const int used = it + 1;
            if (fresh) m_freshIterations = used;
            if (used > std::max(slowIterations, m_freshIterations + 2)) {
                m_refresh = true;
                m_refreshReason = afterSlowStage;
            }
            return true;
        }
        if (lastResort && worst < best) {
            best = worst;
            m_best = U;
        }
        // An update that grows is divergence: a new matrix (or a shorter step).
        if (!lastResort && it > 1 && worst > 10.0 * previous) break;
        // Slow, linear convergence that would not reach the tolerance within the
        // iterations left: the matrix is that of a state too far from this iterate (the
        // drag and the geometric stiffness change fast with the motion). A new one at
        // the iterate restores Newton's quadratic convergence.
        const double rate = worst / previous;
        const double needed =
            rate < 1.0 ? std::log(m_newtonTolerance / worst) / std::log(rate) : HUGE_VAL;
        // Before a new matrix, Krylov iterations on the one in use: where it differs from
        // the Jacobian at the iterate only where a few points went slack or touched the
        // seabed, a few right-hand sides give the Newton update instead of a matrix's
        // (about 180). Rebuilt only when these too converge slowly.
        if (krylovFrom == never && it >= 1 && rate > krylovRate) {
            krylovOn = true;
            krylovFrom = it;
            ++m_krylovSolves;
            norm = HUGE_VAL;
        } else if (it >= 2 && it >= krylovFrom + 2 && needed > m_maxIterations - 1 - it &&
                   refreshes < maxRefreshes) {
            ++m_rebuilds[atIterate];
            if (!jacobian(system, t, c, base, U)) return false;
            m_jacobianStep = m_pieces;
            fresh = true;
            ++refreshes;
            norm = HUGE_VAL; // the residual is measured afresh with the new matrix
            // Plain Newton updates again with the new matrix, Krylov ones if they are slow.
            krylovOn = false;
            krylovFrom = m_krylovDimension > 0 ? never : -2;
        }
        previous = worst;
    }
    // A matrix from an earlier state: once more with a new one.
    if (!fresh) {
        m_refresh = true;
        m_refreshReason = afterFailure;
        U = m_guess;
        return newton(system, t, c, base, U, lastResort);
    }
    // A force law that switches (a slack point, a point that touches the seabed)
    // makes the residual jump: there may be no root to converge to. On the
    // shortest piece the best iterate is taken when its update is small.
    if (lastResort && best <= stalledTolerance) {
        U = m_best;
        ++m_stalled;
        m_worstStalled = std::max(m_worstStalled, best);
        return true;
    }
    return false;
}

bool SDIRK2::step(mooringSystem& system, double t, double dt, bool lastResort) {
    ++m_pieces;
    const double c = m_gamma * dt;
    // Stage 1 from u0, started at u0 + c K of the rate at the end of the step before
    // (none at the start of a run or of a coupled interval).
    for (int i = 0; i < m_n; ++i)
        m_U[i] = m_u0[i] + c * m_invScale[i] * m_Kprev[i];
    if (!newton(system, t + c, c, m_u0, m_U, lastResort)) return false;
    for (int i = 0; i < m_n; ++i)
        m_K1[i] = (m_U[i] - m_u0[i]) / (c * m_invScale[i]);
    // Stage 2 from u0 + (1 - gamma) h K1, started at u0 + h K1.
    const double b = (1.0 - m_gamma) * dt;
    for (int i = 0; i < m_n; ++i) {
        m_base[i] = m_u0[i] + b * m_invScale[i] * m_K1[i];
        m_U[i] = m_u0[i] + dt * m_invScale[i] * m_K1[i];
    }
    if (!newton(system, t + dt, c, m_base, m_U, lastResort)) return false;
    if (m_tolerance > 0.0) m_error = errorNorm(c);
    for (int i = 0; i < m_n; ++i)
        m_Knew[i] = (m_U[i] - m_base[i]) / (c * m_invScale[i]);
    m_u0 = m_U;
    return true;
}

double SDIRK2::errorNorm(double c) {
    // Embedded first-order solution u0 + h K1: its difference from the second-order
    // step is h gamma (K2 - K1) = (U2 - base2) - (U1 - u0), filtered through the
    // Newton matrix (I - gamma h J)^-1 so that stiff, strongly damped components
    // are not overestimated.
    for (int i = 0; i < m_n; ++i)
        m_est[i] = (m_U[i] - m_base[i]) - c * m_invScale[i] * m_K1[i];
    if (sameStep(c)) solveNewton(m_est.data());
    blockScales(m_U);
    double largest = 0.0;
    for (double b : m_blockScale)
        largest = std::max(largest, b);
    double worst = 0.0;
    for (int i = 0; i < m_n; ++i) {
        const double scale = std::max({m_blockScale[m_block[i]], 1e-6 * largest, 1e-300});
        const double allowed = m_tolerance * std::max(std::fabs(m_U[i]), std::fabs(m_u0[i])) +
                               m_absoluteTolerance * scale;
        worst = std::max(worst, std::fabs(m_est[i]) / allowed);
    }
    return std::isfinite(worst) ? worst : HUGE_VAL;
}

double SDIRK2::controlledSteps(mooringSystem& system, double t, double dt) {
    // Steps of the controller over [t, t + dt]: a step is accepted when its error
    // estimate is within the tolerances (norm <= 1), and the next one is
    // 0.9 norm^(-1/2) times as long (between 0.2 and 4 times, unchanged for growth
    // between 1 and 1.5); a rejected step or one
    // whose Newton solve fails is taken again shorter. Returns the last step.
    if (!(m_h > 0.0)) m_h = m_firstStep;
    const double shortest = m_firstStep * std::ldexp(1.0, -2 * maxHalvings);
    double done = 0.0, last = 0.0;
    while (done < dt) {
        const double left = dt - done;
        double h = std::min(m_h, left);
        // No sliver at the end of the interval: two near-equal steps instead.
        if (h < left && left < 1.5 * h) h = 0.5 * left;
        const bool lastResort = h <= shortest;
        m_before = m_u0;
        const bool solved = step(system, t + done, h, lastResort);
        const double norm = solved ? m_error : HUGE_VAL;
        if (solved && (norm <= 1.0 || lastResort)) {
            m_Kprev.swap(m_Knew);
            done = h == left ? dt : done + h;
            last = h;
            ++m_accepted;
            m_shortestStep = std::min(m_shortestStep, h);
            m_longestStep = std::max(m_longestStep, h);
            const double grow =
                norm > 0.0 ? std::min(4.0, std::max(0.2, 0.9 / std::sqrt(norm))) : 4.0;
            // A step cut short by the interval's end says little about the next one.
            // Growth below 1.5 keeps the step: every new step length costs a new
            // factorisation of the Newton matrix.
            if (h < m_h)
                m_h = std::max(m_h, h * grow);
            else if (grow < 1.0 || grow >= 1.5)
                m_h = h * grow;
            continue;
        }
        m_u0 = m_before;
        if (!solved)
            ++m_failures;
        else
            ++m_rejected;
        if (lastResort) {
            std::ostringstream message;
            message << "SDIRK2: Newton's method does not converge at t = " << t + done
                    << " s, even with a step of " << h
                    << " s. Choose a larger time.tolerance or check the line properties.";
            printer::fatalError(message.str());
        }
        m_h = solved ? h * std::max(0.2, 0.9 / std::sqrt(norm)) : 0.25 * h;
        m_h = std::max(m_h, shortest);
    }
    return last;
}

void SDIRK2::stages(mooringSystem& system, const double& t, const double& dt) {
    if (!m_built) build(system, t);
    gather(system, 0, false, m_u0);
    if (m_tolerance > 0.0) {
        finishStep(system, m_gamma * controlledSteps(system, t, dt));
        return;
    }
    // The step in pieces of dt / 2^level, counted in units of the shortest piece so
    // that the pieces tile dt exactly. A failed piece is taken again at half its
    // length. The next step starts at the level the last one ended at: a switch at
    // the seabed or a slack point that needs short pieces needs them for a while,
    // and finding the level again by failures costs new Newton matrices each time.
    // After coarsenAfter pieces in a row at one level, the next piece tries twice
    // the length where the pieces so far tile it.
    const long units = 1L << maxHalvings;
    long position = 0;
    int level = m_level;
    double piece = 0.0;
    while (position < units) {
        const long pieceUnits = units >> level;
        piece = dt * std::ldexp(1.0, -level);
        m_before = m_u0; // sized once: no allocation
        const double start = position == 0 ? 0.0 : dt * std::ldexp(double(position), -maxHalvings);
        if (step(system, t + start, piece, level == maxHalvings)) {
            m_Kprev.swap(m_Knew);
            position += pieceUnits;
            ++m_accepted;
            m_shortestStep = std::min(m_shortestStep, piece);
            m_longestStep = std::max(m_longestStep, piece);
            if (level > 0 && ++m_levelRun >= coarsenAfter && position % (2 * pieceUnits) == 0) {
                --level;
                m_levelRun = 0;
            }
            continue;
        }
        ++m_failures;
        m_levelRun = 0;
        m_u0 = m_before;
        if (level == maxHalvings) {
            std::ostringstream message;
            message << "SDIRK2: Newton's method does not converge at t = " << t + start
                    << " s, even with the step " << dt << " s halved " << maxHalvings
                    << " times. Choose a shorter time.dt or check the line properties.";
            printer::fatalError(message.str());
        }
        ++level;
    }
    m_level = level;
    finishStep(system, m_gamma * piece);
}

void SDIRK2::finishStep(mooringSystem& system, double c) {
    // The new state and its stage rate into stage 1; the reset moves it to stage 0
    // and the tangent rate becomes the lines' strain-rate lag.
    for (int i = 0; i < m_n; ++i)
        m_F[i] = (m_u0[i] - m_base[i]) / (c * m_invScale[i]);
    scatter(system, 1, false, m_u0);
    scatter(system, 1, true, m_F);
    setStage(system, 1);
    cleanSubSteps(system, 1);
}
