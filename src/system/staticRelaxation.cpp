#include "system/staticRelaxation.h"

#include <algorithm>
#include <cmath>

#include "cable/cable.h"
#include "io/globals.h"
#include "system/mooringSystem.h"
#include "system/tarvoObject.h"

namespace {

// Momentum block of a cable's current stage: the third of its three blocks.
double* momenta(cable* line) {
    const int block = line->m_state.m_nModes * line->m_state.m_dim;
    return line->m_state.m_q[line->m_state.m_k] + 2 * block;
}

} // namespace

staticRelaxation::staticRelaxation(mooringSystem& system) : m_system(system) {}

double staticRelaxation::lineResidual() const {
    double worst = 0.0;
    for (cable* line : m_system.m_cables) {
        double g = 0.0;
        for (double c : line->m_globals->m_g) g += c * c;
        g = g > 0.0 ? std::sqrt(g) : 9.81;
        const int block = line->m_state.m_nModes * line->m_state.m_dim;
        const double* f = line->m_state.m_qDot[line->m_state.m_kDot] + 2 * block;
        double largest = 0.0;
        for (int i = 0; i < block; ++i) {
            const double a = std::fabs(f[i]);
            // a value that is not a number must not hide behind the comparison
            if (!(a <= largest)) largest = a;
        }
        // derivative of the momentum per length with respect to the cable's time:
        // a force per length in the cable's units
        const dimensionMap& m = line->m_scales;
        const double toPhysical = line->m_isDimensional ? 1.0 : m.m_forceScale / m.m_lengthScale;
        const double weight = m.m_extraValue * g;
        const double r = largest * toPhysical / (weight > 0.0 ? weight : 1.0);
        if (!(r <= worst)) worst = r;
    }
    return worst;
}

double staticRelaxation::residual(double t) {
    m_system.solve(t);
    return lineResidual();
}

double staticRelaxation::kineticEnergy() const {
    // sum of p^2/gamma0 over the modes, in physical units (a positive definite
    // measure of the lines' kinetic energy, enough to find its peaks)
    double energy = 0.0;
    for (cable* line : m_system.m_cables) {
        const int block = line->m_state.m_nModes * line->m_state.m_dim;
        const double* p = momenta(line);
        double sum = 0.0;
        for (int i = 0; i < block; ++i) sum += p[i] * p[i];
        const double scale = line->m_isDimensional ? 1.0 : line->m_scales.m_forceScale;
        energy += sum / line->m_gamma0 * scale;
    }
    return energy;
}

void staticRelaxation::scaleMomenta(double factor) {
    for (cable* line : m_system.m_cables) {
        const int block = line->m_state.m_nModes * line->m_state.m_dim;
        double* p = momenta(line);
        for (int i = 0; i < block; ++i) p[i] *= factor;
    }
}

bool staticRelaxation::stateFinite() const {
    for (const tarvoObject* object : m_system.m_stagedObjects) {
        const double* x = object->m_q[object->m_k];
        for (int i = 0; i < object->m_size; ++i)
            if (!std::isfinite(x[i])) return false;
    }
    return true;
}

void staticRelaxation::save(std::vector<std::vector<double>>& to) const {
    to.resize(m_system.m_stagedObjects.size());
    for (std::size_t o = 0; o < to.size(); ++o) {
        const tarvoObject* object = m_system.m_stagedObjects[o];
        const double* x = object->m_q[object->m_k];
        to[o].assign(x, x + object->m_size);
    }
}

void staticRelaxation::restore(const std::vector<std::vector<double>>& from) {
    for (std::size_t o = 0; o < from.size(); ++o)
        std::copy(from[o].begin(), from[o].end(),
                  m_system.m_stagedObjects[o]->m_q[m_system.m_stagedObjects[o]->m_k]);
}

staticRelaxation::outcome staticRelaxation::run(double t, const settings& s,
                                                const std::function<void()>& reapply) {
    outcome result;
    struct hold {
        mooringSystem& m;
        explicit hold(mooringSystem& s) : m(s) { m.m_holdConditions = true; }
        ~hold() { m.m_holdConditions = false; }
    } held(m_system);
    // The stage the system evaluates at set-up (the same on every staged object).
    const tarvoObject* first =
        m_system.m_stagedObjects.empty() ? nullptr : m_system.m_stagedObjects.front();
    const int k = first ? first->m_k : 0;
    const int kDot = first ? first->m_kDot : 0;
    const double dt = std::min(s.m_cfl, 1.0) * m_system.cflCondition();
    std::vector<std::vector<double>> start;
    save(start);
    result.m_startResidual = residual(t);
    result.m_residual = result.m_startResidual;
    // growth far beyond the start (or beyond ten times the line's weight) is
    // instability, not relaxation
    const double limit = std::max(10.0 * result.m_startResidual, 10.0);
    double lastEnergy = 0.0;
    double stallMark = result.m_residual;
    long stallStep = 0;
    const long stallSteps = 20000;
    const int outer = std::max(s.m_maxIter, 0);
    for (int iter = 0; iter < outer && !result.m_converged && !result.m_diverged; ++iter) {
        for (int step = 0; step < s.m_timeSteps; ++step) {
            // the derivatives of the current state are in stage kDot (from residual)
            if (!std::isfinite(result.m_residual) || result.m_residual > limit ||
                !stateFinite()) {
                result.m_diverged = true;
                break;
            }
            if (result.m_residual < s.m_tolerance) {
                result.m_converged = true;
                break;
            }
            save(m_base);
            // SSP RK3: u1 = u0 + dt f(u0); u2 = 3/4 u0 + 1/4 (u1 + dt f(u1));
            // u3 = 1/3 u0 + 2/3 (u2 + dt f(u2))
            m_system.move(k, dt, kDot, k);
            m_system.solve(t);
            m_system.move(k, dt, kDot, k);
            for (std::size_t o = 0; o < m_base.size(); ++o) {
                double* x = m_system.m_stagedObjects[o]->m_q[k];
                const double* x0 = m_base[o].data();
                for (std::size_t i = 0; i < m_base[o].size(); ++i)
                    x[i] = 0.75 * x0[i] + 0.25 * x[i];
            }
            m_system.solve(t);
            m_system.move(k, dt, kDot, k);
            for (std::size_t o = 0; o < m_base.size(); ++o) {
                double* x = m_system.m_stagedObjects[o]->m_q[k];
                const double* x0 = m_base[o].data();
                for (std::size_t i = 0; i < m_base[o].size(); ++i)
                    x[i] = x0[i] / 3.0 + 2.0 / 3.0 * x[i];
            }
            ++result.m_steps;
            if (s.m_damp) {
                if (s.m_kinetic) {
                    const double energy = kineticEnergy();
                    if (energy < lastEnergy) {
                        scaleMomenta(0.0);
                        lastEnergy = 0.0;
                    } else {
                        lastEnergy = energy;
                    }
                } else {
                    scaleMomenta(s.m_relaxFactor);
                }
            }
            result.m_residual = residual(t);
            // a residual that has not fallen by a tenth over a long stretch has stalled
            // (points that flip in and out of a contact whose force jumps at the level)
            if (result.m_residual < 0.9 * stallMark) {
                stallMark = result.m_residual;
                stallStep = result.m_steps;
            } else if (result.m_steps - stallStep >= stallSteps) {
                result.m_stalled = true;
                break;
            }
        }
        if (result.m_diverged || result.m_stalled) break;
        ++result.m_iterations;
        if (reapply && !result.m_converged) {
            reapply();
            result.m_residual = residual(t);
            lastEnergy = 0.0;
        }
    }
    if (!result.m_diverged && (!std::isfinite(result.m_residual) || result.m_residual > limit ||
                               !stateFinite()))
        result.m_diverged = true;
    if (!result.m_converged && !result.m_diverged && result.m_residual < s.m_tolerance)
        result.m_converged = true;
    // a loop that ends further from balance than it started has not relaxed anything
    if (!result.m_diverged && !(result.m_residual <= result.m_startResidual))
        result.m_diverged = true;
    if (!result.m_diverged && !result.m_converged &&
        !(result.m_residual * s.m_minGain <= result.m_startResidual))
        result.m_rejected = true;
    if (result.m_diverged || result.m_rejected) {
        restore(start);
        result.m_residual = residual(t);
    }
    if (s.m_damp) scaleMomenta(0.0);
    // the residual of the lines at rest, as the run starts them: the momentum penalty
    // of the fluxes and the higher modes' local vibrations make it larger than the one
    // the loop converges on
    result.m_restResidual = residual(t);
    return result;
}

