#include "system/staticRelaxation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "adapt/limiter.h"
#include "adapt/numericalSettings.h"
#include "bodies/dynamicRigidBody.h"
#include "bodies/rigidCylinder.h"
#include "bodies/rigidPoint.h"
#include "cable/cable.h"
#include "environment/groundModel.h"
#include "io/globals.h"
#include "material/materialModel.h"
#include "system/mooringSystem.h"
#include "system/tarvoObject.h"
#include "system/vertex.h"

namespace {

// Momentum block of a cable's current stage: the third of its three blocks.
double* momenta(cable* line) {
    const int block = line->m_state.m_nModes * line->m_state.m_dim;
    return line->m_state.m_q[line->m_state.m_k] + 2 * block;
}

// Solves A x = b in place (A n x n row-major, partial pivoting); false when singular.
bool solveDense(std::vector<double>& A, std::vector<double>& b, int n) {
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(A[r * n + c]) > std::fabs(A[pivot * n + c])) pivot = r;
        if (!(std::fabs(A[pivot * n + c]) > 0.0)) return false;
        if (pivot != c) {
            for (int j = 0; j < n; ++j)
                std::swap(A[c * n + j], A[pivot * n + j]);
            std::swap(b[c], b[pivot]);
        }
        for (int r = c + 1; r < n; ++r) {
            const double f = A[r * n + c] / A[c * n + c];
            for (int j = c; j < n; ++j)
                A[r * n + j] -= f * A[c * n + j];
            b[r] -= f * b[c];
        }
    }
    for (int c = n - 1; c >= 0; --c) {
        double sum = b[c];
        for (int j = c + 1; j < n; ++j)
            sum -= A[c * n + j] * b[j];
        b[c] = sum / A[c * n + c];
    }
    for (double v : b)
        if (!std::isfinite(v)) return false;
    return true;
}

// Force scale of a body: the larger of its weight and its buoyancy (1 N without either).
double bodyScale(const dynamicRigidBody& body) {
    const double scale = std::max(std::fabs(body.m_weight), std::fabs(body.m_buoyancy));
    return scale > 0.0 ? scale : 1.0;
}

// Holds the conditions' ends and switches the loads to static ones for a scope.
struct staticScope {
    mooringSystem& m;
    explicit staticScope(mooringSystem& s) : m(s) {
        m.m_holdConditions = true;
        m.m_environment.m_staticLoads = true;
    }
    ~staticScope() {
        m.m_holdConditions = false;
        m.m_environment.m_staticLoads = false;
    }
};

} // namespace

staticRelaxation::staticRelaxation(mooringSystem& system) : m_system(system) {}

double staticRelaxation::lineResidual() const {
    double worst = 0.0;
    for (cable* line : m_system.m_cables) {
        double g = 0.0;
        for (double c : line->m_globals->m_g)
            g += c * c;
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
        for (int i = 0; i < block; ++i)
            sum += p[i] * p[i];
        const double scale = line->m_isDimensional ? 1.0 : line->m_scales.m_forceScale;
        energy += sum / line->m_gamma0 * scale;
    }
    return energy;
}

void staticRelaxation::scaleMomenta(double factor) {
    for (cable* line : m_system.m_cables) {
        const int block = line->m_state.m_nModes * line->m_state.m_dim;
        double* p = momenta(line);
        for (int i = 0; i < block; ++i)
            p[i] *= factor;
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
    if (s.m_implicit && m_driveSteps == 0) return implicitOrExplicit(t, s);
    outcome result;
    staticScope held(m_system);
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
    // (without a start to judge by, only a state that is not finite stops the loop)
    const double limit = s.m_fromStart ? std::max(10.0 * result.m_startResidual, 10.0)
                                       : std::numeric_limits<double>::infinity();
    double lastEnergy = 0.0;
    double stallMark = result.m_residual;
    long stallStep = 0;
    const long stallSteps = 20000;
    const int outer = std::max(s.m_maxIter, 0);
    for (int iter = 0; iter < outer && !result.m_converged && !result.m_diverged; ++iter) {
        for (int step = 0; step < s.m_timeSteps; ++step) {
            // the derivatives of the current state are in stage kDot (from residual)
            if (!std::isfinite(result.m_residual) || result.m_residual > limit || !stateFinite()) {
                result.m_diverged = true;
                break;
            }
            if (result.m_residual < s.m_tolerance && m_driveSteps == 0) {
                result.m_converged = true;
                break;
            }
            if (m_driveSteps > 0) setBodyVelocities(1.0);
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
            if (m_driveSteps > 0) {
                // the driven bodies move at their constant velocity
                for (std::size_t i = 0; i < m_freeBodies.size(); ++i) {
                    dynamicRigidBody* body = m_system.m_bodies[m_freeBodies[i]];
                    double* q = body->m_state.m_q[body->m_state.m_k];
                    for (int j = 0; j < 3; ++j)
                        q[j] += dt * m_drive[3 * i + j];
                }
                if (--m_driveSteps == 0) {
                    setBodyVelocities(0.0);
                    // the lines are relaxed implicitly once the bodies have arrived
                    if (s.m_implicit) break;
                }
            }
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
            if (m_driveSteps > 0 || result.m_residual < 0.9 * stallMark) {
                stallMark = result.m_residual;
                stallStep = result.m_steps;
            } else if (result.m_steps - stallStep >= stallSteps) {
                result.m_stalled = true;
                break;
            }
        }
        if (result.m_diverged || result.m_stalled) break;
        ++result.m_iterations;
        if (s.m_implicit && m_driveSteps == 0) {
            if (!stateFinite()) {
                result.m_diverged = true;
                break;
            }
            const long driven = result.m_steps;
            outcome rest = implicitOrExplicit(t, s);
            rest.m_steps += driven;
            rest.m_iterations += result.m_iterations;
            return rest;
        }
        if (reapply && !result.m_converged) {
            reapply();
            result.m_residual = residual(t);
            lastEnergy = 0.0;
        }
    }
    if (!result.m_diverged &&
        (!std::isfinite(result.m_residual) || result.m_residual > limit || !stateFinite()))
        result.m_diverged = true;
    if (!result.m_converged && !result.m_diverged && result.m_residual < s.m_tolerance)
        result.m_converged = true;
    // a loop that ends further from balance than it started has not relaxed anything
    if (s.m_fromStart && !result.m_diverged && !(result.m_residual <= result.m_startResidual))
        result.m_diverged = true;
    if (s.m_fromStart && !result.m_diverged && !result.m_converged &&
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

void staticRelaxation::setBodyVelocities(double factor) {
    for (std::size_t i = 0; i < m_freeBodies.size(); ++i) {
        dynamicRigidBody* body = m_system.m_bodies[m_freeBodies[i]];
        double* q = body->m_state.m_q[body->m_state.m_k];
        const double* v = &m_drive[3 * i];
        std::fill(q + 7, q + 13, 0.0);
        if (dynamic_cast<rigidPoint*>(body)) {
            for (int j = 0; j < 3; ++j)
                q[7 + j] = factor * v[j];
        } else {
            // body-frame velocity: R^T v
            const double* R = body->m_R;
            for (int j = 0; j < 3; ++j)
                q[7 + j] = factor * (R[j] * v[0] + R[3 + j] * v[1] + R[6 + j] * v[2]);
        }
    }
}

double staticRelaxation::bodyForces(const std::vector<int>& bodies, std::vector<double>& F) {
    // the loads of the last right-hand side
    F.assign(3 * bodies.size(), 0.0);
    double worst = 0.0;
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        dynamicRigidBody* body = m_system.m_bodies[bodies[b]];
        double* f = &F[3 * b];
        if (dynamic_cast<rigidPoint*>(body)) {
            // the net force of the point body's solve, world frame
            for (int j = 0; j < 3; ++j)
                f[j] = body->m_force[j];
        } else if (dynamic_cast<rigidCylinder*>(body)) {
            // the cylinder's net load is in its body frame: R L
            const double* L = body->m_load.data();
            const double* R = body->m_R;
            for (int j = 0; j < 3; ++j)
                f[j] = R[3 * j] * L[0] + R[3 * j + 1] * L[1] + R[3 * j + 2] * L[2];
        } else {
            double load[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
            body->sumVertexForces(load);
            const double* R = body->m_R;
            for (int j = 0; j < 3; ++j)
                f[j] = R[3 * j] * load[0] + R[3 * j + 1] * load[1] + R[3 * j + 2] * load[2];
            f[2] += body->m_weight + body->m_buoyancy;
        }
        const double r = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]) / bodyScale(*body);
        if (!(r <= worst)) worst = r;
    }
    return worst;
}

void staticRelaxation::lineStiffness(std::vector<double>& K) {
    // Stiffness of the lines at every free body, as of taut straight lines: T / l across
    // the chord, EA / L along it (too stiff along a slack line: the secant updates of
    // the iteration correct it).
    const int n = 3 * static_cast<int>(m_freeBodies.size());
    K.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (std::size_t i = 0; i < m_freeBodies.size(); ++i) {
        for (const vertex& v : m_system.m_vertices) {
            if (v.m_body != m_freeBodies[i]) continue;
            for (int c : v.m_cables) {
                cable* line = m_system.m_cables[c];
                const int d = line->m_state.m_dim;
                if (d != 3) continue;
                const cableBC& here = line->endRecord(v.m_id);
                const cableBC& there = &here == &line->m_endBC ? line->m_startBC : line->m_endBC;
                double r0[3], r1[3], F[3];
                for (int j = 0; j < 3; ++j) {
                    r0[j] = here.m_rqv[j];
                    r1[j] = there.m_rqv[j];
                    F[j] = here.m_T[j];
                }
                if (!line->m_isDimensional) {
                    line->m_scales.makeDimPosition(3, r0);
                    line->m_scales.makeDimPosition(3, r1);
                    line->m_scales.makeDimForce(3, F);
                }
                double e[3], l = 0.0;
                for (int j = 0; j < 3; ++j) {
                    e[j] = r0[j] - r1[j];
                    l += e[j] * e[j];
                }
                l = std::sqrt(l);
                if (!(l > 0.0)) continue;
                for (double& x : e)
                    x /= l;
                const double T = std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
                const double L =
                    line->m_length * (line->m_isDimensional ? 1.0 : line->m_scales.m_lengthScale);
                const double EA =
                    line->m_isDimensional ? line->m_material->m_EA : line->m_scales.m_forceScale;
                const double axial = std::max(EA / L, T / l);
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) {
                        const double k =
                            (T / l) * ((a == b ? 1.0 : 0.0) - e[a] * e[b]) + axial * e[a] * e[b];
                        K[(3 * i + a) * n + 3 * i + b] += k;
                    }
            }
        }
        // a cylinder through the surface adds the heave stiffness of its water plane
        const auto* c = dynamic_cast<const rigidCylinder*>(m_system.m_bodies[m_freeBodies[i]]);
        // (the full buoyancy over the height: upright, the wetted length follows the heave)
        if (c && c->m_surfacePiercing && c->m_height > 0.0)
            K[(3 * i + 2) * n + 3 * i + 2] += std::fabs(c->m_buoyancy) / c->m_height;
    }
}

staticRelaxation::bodyOutcome staticRelaxation::solveBodies(double t, const settings& s,
                                                            const bodySettings& b) {
    // A short touchdown flips quadrature points in and out of contact between Newton's
    // steps, and a grounded stretch that goes slack has no stiffness: neither settles with
    // the sharp switches. The switches are smoothed over bands for the first stages, each
    // band a tenth of the last and each stage starting from the state the last reached;
    // the final stage has the models as they were, and they are restored whatever happens.
    groundModel* ground = m_system.m_environment.m_ground.get();
    struct smoothingScope {
        mooringSystem& m;
        groundModel* ground;
        double depth = 0.0;
        std::vector<double> strain;
        smoothingScope(mooringSystem& s, groundModel* g) : m(s), ground(g) {
            if (ground) depth = ground->m_smoothDepth;
            for (const cable* line : m.m_cables)
                strain.push_back(line->m_material->m_smoothStrain);
        }
        void set(double depthBand, double strainBand) {
            if (ground) ground->m_smoothDepth = std::max(depth, depthBand);
            for (std::size_t c = 0; c < strain.size(); ++c)
                m.m_cables[c]->m_material->m_smoothStrain = std::max(strain[c], strainBand);
        }
        ~smoothingScope() {
            if (ground) ground->m_smoothDepth = depth;
            for (std::size_t c = 0; c < strain.size(); ++c)
                m.m_cables[c]->m_material->m_smoothStrain = strain[c];
        }
    } smoothing(m_system, ground);
    const int stages = std::max(b.m_smoothStages, 0);
    bodyOutcome result;
    long steps = 0;
    int iterations = 0;
    double startResidual = -1.0;
    for (int stage = 0; stage <= stages; ++stage) {
        const double f = stage < stages ? std::pow(0.1, stage) : 0.0;
        smoothing.set(f * b.m_smoothDepth, f * b.m_smoothStrain);
        result = solveBodiesStage(t, s, b);
        steps += result.m_steps;
        iterations += result.m_iterations;
        if (startResidual < 0.0) startResidual = result.m_startResidual;
        // a smoothed stage whose lines could not be relaxed hands on nothing: the final
        // stage follows directly
        if (result.m_lines.m_diverged && stage < stages) stage = stages - 1;
    }
    result.m_steps = steps;
    result.m_iterations = iterations;
    result.m_startResidual = startResidual;
    result.m_stages = stages + 1;
    return result;
}

staticRelaxation::bodyOutcome staticRelaxation::solveBodiesStage(double t, const settings& s,
                                                                 const bodySettings& b) {
    bodyOutcome result;
    // Free bodies: no condition drives any of their vertices.
    m_freeBodies.clear();
    for (std::size_t i = 0; i < m_system.m_bodies.size(); ++i) {
        bool free = true;
        for (const vertex& v : m_system.m_vertices)
            if (v.m_body == static_cast<int>(i) && v.m_condition >= 0) free = false;
        if (free) m_freeBodies.push_back(static_cast<int>(i));
    }
    result.m_bodies = m_freeBodies;
    const int n = 3 * static_cast<int>(m_freeBodies.size());
    // The bodies stay out of the pseudo-time loop's own update: they move only as driven.
    struct linesOnly {
        staticRelaxation& r;
        std::vector<tarvoObject*> all;
        explicit linesOnly(staticRelaxation& s) : r(s), all(s.m_system.m_stagedObjects) {
            r.m_system.m_stagedObjects.clear();
            for (cable* line : r.m_system.m_cables)
                r.m_system.m_stagedObjects.push_back(&line->m_state);
        }
        ~linesOnly() {
            r.m_system.m_stagedObjects = all;
            r.m_driveSteps = 0;
            r.m_freeBodies.clear();
        }
    } lines(*this);

    settings relax = s;
    relax.m_damp = true;
    relax.m_implicit = implicitPossible();
    // the start's line residual says nothing once a body has moved
    relax.m_fromStart = false;
    // A body is moved over four axial wave transits of the slowest line, so the lines
    // follow it without ringing.
    double transit = 0.0;
    double reach = 0.0;
    for (const cable* line : m_system.m_cables) {
        const double T = line->m_isDimensional
                             ? line->m_length * std::sqrt(line->m_gamma0 / line->m_material->m_EA)
                             : line->m_scales.m_timeScale;
        if (std::isfinite(T)) transit = std::max(transit, T);
        reach = std::max(reach, line->m_length *
                                    (line->m_isDimensional ? 1.0 : line->m_scales.m_lengthScale));
    }
    const double dt = std::min(s.m_cfl, 1.0) * m_system.cflCondition();
    const long driveSteps = std::max(100L, static_cast<long>(std::ceil(4.0 * transit / dt)));
    // every relaxation has the drive and 100 000 pseudo steps after it
    const long perIteration = std::max(1, s.m_timeSteps);
    relax.m_timeSteps = static_cast<int>(perIteration);
    relax.m_maxIter =
        static_cast<int>(std::max<long>(s.m_maxIter, (driveSteps + 100000) / perIteration + 1));

    auto atRest = [&](std::vector<double>& F) {
        m_drive.assign(n, 0.0);
        setBodyVelocities(0.0);
        m_system.solve(t);
        return bodyForces(m_freeBodies, F);
    };
    std::vector<double> F, next, K, step(n), change(n);
    m_drive.assign(n, 0.0);
    result.m_lines = run(t, relax, {});
    result.m_steps += result.m_lines.m_steps;
    result.m_residual = atRest(F);
    result.m_startResidual = result.m_residual;
    lineStiffness(K);
    // The chord estimate is far too stiff where a line lies on the seabed or hangs slack
    // (its axial EA / L holds the body where the catenary lets it move), so the secant
    // steps would barely move it. The stiffness is measured instead: each coordinate of
    // each body moved in turn by a small step, the lines relaxed, the change of the net
    // forces taken as the column. A column whose lines could not be relaxed keeps the estimate.
    if (b.m_measureStiffness && n > 0 && !result.m_lines.m_diverged) {
        const std::vector<double> estimate = K;
        settings tight = relax;
        tight.m_tolerance = s.m_tolerance;
        const double delta = 1e-3 * reach;
        for (int col = 0; col < n; ++col) {
            const double d = F[col] < 0.0 ? -delta : delta;
            m_drive.assign(n, 0.0);
            m_drive[col] = d / (driveSteps * dt);
            m_driveSteps = driveSteps;
            setBodyVelocities(1.0);
            const outcome moved = run(t, tight, {});
            result.m_steps += moved.m_steps;
            result.m_residual = atRest(next);
            if (moved.m_diverged) {
                for (int row = 0; row < n; ++row)
                    K[row * n + col] = estimate[row * n + col];
            } else {
                for (int row = 0; row < n; ++row)
                    K[row * n + col] = (F[row] - next[row]) / d;
            }
            F = next;
            result.m_lines = moved;
        }
        // a direction in which nothing holds the body (a single leg across its plane)
        // keeps the estimate's stiffness on the diagonal, so the system stays regular
        for (int i = 0; i < n; ++i)
            if (!(std::fabs(K[i * n + i]) > 1e-6 * std::fabs(estimate[i * n + i])))
                K[i * n + i] = estimate[i * n + i];
    }
    // The best balance reached (bodies and lines) is what an unconverged iteration keeps:
    // secant steps on the forces of lines that do not settle can wander away from it.
    std::vector<std::vector<double>> bestLines, bestBodies(m_freeBodies.size());
    std::vector<double> bestF = F;
    double bestResidual = result.m_residual;
    outcome bestOutcome = result.m_lines;
    auto keepBest = [&]() {
        save(bestLines);
        for (std::size_t i = 0; i < m_freeBodies.size(); ++i) {
            const tarvoObject& state = m_system.m_bodies[m_freeBodies[i]]->m_state;
            bestBodies[i].assign(state.m_q[state.m_k], state.m_q[state.m_k] + state.m_size);
        }
        bestF = F;
        bestResidual = result.m_residual;
        bestOutcome = result.m_lines;
    };
    keepBest();
    while (n > 0 &&
           !(result.m_residual < b.m_tolerance && result.m_lines.m_converged &&
             relax.m_tolerance <= s.m_tolerance) &&
           result.m_iterations < b.m_maxIter && !result.m_lines.m_diverged) {
        // secant (Broyden) step on the net forces: K x = F
        std::vector<double> A = K;
        step = F;
        if (!solveDense(A, step, n)) break;
        for (std::size_t i = 0; i < m_freeBodies.size(); ++i) {
            const double length =
                std::sqrt(step[3 * i] * step[3 * i] + step[3 * i + 1] * step[3 * i + 1] +
                          step[3 * i + 2] * step[3 * i + 2]);
            const double cap = 0.1 * reach;
            if (length > cap)
                for (int j = 0; j < 3; ++j)
                    step[3 * i + j] *= cap / length;
        }
        // lines relaxed only as far as the bodies' balance needs while it is far off
        relax.m_tolerance = std::max(s.m_tolerance, std::min(1.0, result.m_residual));
        for (int i = 0; i < n; ++i)
            m_drive[i] = step[i] / (driveSteps * dt);
        m_driveSteps = driveSteps;
        setBodyVelocities(1.0);
        result.m_lines = run(t, relax, {});
        result.m_steps += result.m_lines.m_steps;
        ++result.m_iterations;
        const double residual = atRest(next);
        // lines that cannot be relaxed give no net force to step on (lines that stall
        // still do: a touchdown that does not settle moves the body's load little)
        if (result.m_lines.m_diverged) {
            F = next;
            result.m_residual = residual;
            break;
        }
        // Broyden update: the forces fell by K step where K is right
        double ss = 0.0;
        for (int i = 0; i < n; ++i)
            ss += step[i] * step[i];
        for (int i = 0; i < n; ++i) {
            double Ks = 0.0;
            for (int j = 0; j < n; ++j)
                Ks += K[i * n + j] * step[j];
            change[i] = (F[i] - next[i]) - Ks;
        }
        if (ss > 0.0)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    K[i * n + j] += change[i] * step[j] / ss;
        F = next;
        result.m_residual = residual;
        if (result.m_residual < bestResidual) keepBest();
    }
    const bool done = result.m_residual < b.m_tolerance && result.m_lines.m_converged;
    if (!done && bestResidual < result.m_residual) {
        restore(bestLines);
        for (std::size_t i = 0; i < m_freeBodies.size(); ++i) {
            tarvoObject& state = m_system.m_bodies[m_freeBodies[i]]->m_state;
            std::copy(bestBodies[i].begin(), bestBodies[i].end(), state.m_q[state.m_k]);
        }
        result.m_residual = atRest(F);
        result.m_lines = bestOutcome;
    }
    result.m_forces = F;
    result.m_lineResidual = lineResidual();
    result.m_stalled = result.m_lines.m_stalled;
    result.m_converged = result.m_residual < b.m_tolerance && result.m_lines.m_converged;
    return result;
}

staticRelaxation::outcome staticRelaxation::implicitOrExplicit(double t, const settings& s) {
    // Newton's limit does not settle every line (a switching force law at a slack or
    // grounded point can leave it cycling): the explicit loop then takes over from the
    // state the implicit steps started from.
    std::vector<std::vector<double>> before;
    save(before);
    const outcome implicit = runImplicit(t, s);
    if (implicit.m_converged) return implicit;
    restore(before);
    settings explicitOnly = s;
    explicitOnly.m_implicit = false;
    outcome result = run(t, explicitOnly, {});
    result.m_steps += implicit.m_steps;
    return result;
}

bool staticRelaxation::implicitPossible() const {
    if (m_system.m_nAdaptiveCables > 0 || m_system.m_integratePosition) return false;
    const auto& limiter = m_system.m_settings.m_limiter;
    if (limiter && limiter->m_on) return false;
    for (const cable* line : m_system.m_cables)
        if (line->m_state.m_nBlocks != 3) return false;
    return !m_system.m_cables.empty();
}

staticRelaxation::outcome staticRelaxation::relaxLines(double t, const settings& s) {
    // The bodies stay where they are: only the lines are advanced.
    struct linesOnly {
        mooringSystem& m;
        std::vector<tarvoObject*> all;
        explicit linesOnly(mooringSystem& s) : m(s), all(s.m_stagedObjects) {
            m.m_stagedObjects.clear();
            for (cable* line : m.m_cables)
                m.m_stagedObjects.push_back(&line->m_state);
        }
        ~linesOnly() { m.m_stagedObjects = all; }
    } lines(m_system);
    return run(t, s, {});
}

bool staticRelaxation::lineJacobians(double t) {
    // Columns of elements three apart share no row: each colour is one evaluation per
    // unknown of an element. Lines that meet at a vertex no condition or body holds are
    // perturbed one at a time (their ends couple through it).
    bool joined = false;
    for (const vertex& v : m_system.m_vertices)
        if (v.m_condition < 0 && v.m_body < 0 && v.m_cables.size() > 1) joined = true;
    const std::size_t nLines = m_system.m_cables.size();
    std::vector<std::vector<double>> scale(nLines);
    int widest = 0;
    for (std::size_t l = 0; l < nLines; ++l) {
        cable* line = m_system.m_cables[l];
        lineSystem& ls = m_lines[l];
        const double* q = line->m_state.m_q[line->m_state.m_k];
        const double* f = line->m_state.m_qDot[line->m_state.m_kDot];
        // the right-hand side of the state itself, kept for the step
        for (std::size_t i = 0; i < ls.m_offset.size(); ++i)
            ls.m_rhs[i] = f[ls.m_offset[i]];
        // perturbation scale per block: its largest value (1 where the block is zero)
        const int block = line->m_state.m_nModes * line->m_state.m_dim;
        double blockMax[3] = {0.0, 0.0, 0.0};
        for (int b = 0; b < 3; ++b)
            for (int i = 0; i < block; ++i)
                blockMax[b] = std::max(blockMax[b], std::fabs(q[b * block + i]));
        scale[l].resize(ls.m_offset.size());
        for (std::size_t i = 0; i < ls.m_offset.size(); ++i) {
            const double m = blockMax[ls.m_offset[i] / block];
            scale[l][i] = 1e-7 * (m > 0.0 ? m : 1.0);
        }
        for (std::size_t e = 0; e + 1 < ls.m_elementStart.size(); ++e)
            widest = std::max(widest, ls.m_elementStart[e + 1] - ls.m_elementStart[e]);
        std::fill(m_lines[l].m_J.begin(), m_lines[l].m_J.end(), 0.0);
    }
    const std::size_t groups = joined ? nLines : 1;
    std::vector<std::pair<double*, double>> perturbed;
    for (std::size_t g = 0; g < groups; ++g)
        for (int colour = 0; colour < 3; ++colour)
            for (int j = 0; j < widest; ++j) {
                perturbed.clear();
                for (std::size_t l = 0; l < nLines; ++l) {
                    if (joined && l != g) continue;
                    lineSystem& ls = m_lines[l];
                    double* q =
                        m_system.m_cables[l]->m_state.m_q[m_system.m_cables[l]->m_state.m_k];
                    for (std::size_t e = colour; e + 1 < ls.m_elementStart.size(); e += 3) {
                        const int i = ls.m_elementStart[e] + j;
                        if (i >= ls.m_elementStart[e + 1]) continue;
                        perturbed.emplace_back(q + ls.m_offset[i], q[ls.m_offset[i]]);
                        q[ls.m_offset[i]] += scale[l][i];
                    }
                }
                if (perturbed.empty()) continue;
                m_system.solve(t);
                for (const auto& p : perturbed)
                    *p.first = p.second;
                for (std::size_t l = 0; l < nLines; ++l) {
                    if (joined && l != g) continue;
                    lineSystem& ls = m_lines[l];
                    cableState& state = m_system.m_cables[l]->m_state;
                    const double* f = state.m_qDot[state.m_kDot];
                    const int n = static_cast<int>(ls.m_offset.size());
                    const int w = 2 * ls.m_band + 1;
                    const int elements = static_cast<int>(ls.m_elementStart.size()) - 1;
                    for (int e = colour; e < elements; e += 3) {
                        const int col = ls.m_elementStart[e] + j;
                        if (col >= ls.m_elementStart[e + 1]) continue;
                        const int first = ls.m_elementStart[std::max(e - 1, 0)];
                        const int last = ls.m_elementStart[std::min(e + 2, elements)];
                        for (int row = first; row < last && row < n; ++row) {
                            const double d = (f[ls.m_offset[row]] - ls.m_rhs[row]) / scale[l][col];
                            if (!std::isfinite(d)) return false;
                            ls.m_J[static_cast<std::size_t>(row) * w + col - row + ls.m_band] = d;
                        }
                    }
                }
            }
    return true;
}

staticRelaxation::outcome staticRelaxation::runImplicit(double t, const settings& s) {
    outcome result;
    staticScope held(m_system);
    // Unknown maps: element by element, all blocks and components of an element together.
    const std::size_t nLines = m_system.m_cables.size();
    m_lines.assign(nLines, lineSystem());
    for (std::size_t l = 0; l < nLines; ++l) {
        const cableState& state = m_system.m_cables[l]->m_state;
        const int N = state.m_nModes, d = state.m_dim;
        lineSystem& ls = m_lines[l];
        int first = 0;
        for (const element& el : state.m_elements) {
            ls.m_elementStart.push_back(static_cast<int>(ls.m_offset.size()));
            const int modes = el.m_polyOrder + 1;
            for (int b = 0; b < 3; ++b)
                for (int c = 0; c < d; ++c)
                    for (int m = 0; m < modes; ++m)
                        ls.m_offset.push_back((b * d + c) * N + first + m);
            first += modes;
        }
        ls.m_elementStart.push_back(static_cast<int>(ls.m_offset.size()));
        // rows of an element reach the columns of both neighbours
        const int elements = static_cast<int>(state.m_elements.size());
        for (int e = 0; e < elements; ++e) {
            const int lo = ls.m_elementStart[std::max(e - 1, 0)];
            const int hi = ls.m_elementStart[std::min(e + 2, elements)] - 1;
            ls.m_band = std::max(
                ls.m_band, std::max(ls.m_elementStart[e + 1] - 1 - lo, hi - ls.m_elementStart[e]));
        }
        ls.m_J.assign(ls.m_offset.size() * (2 * ls.m_band + 1), 0.0);
        ls.m_rhs.assign(ls.m_offset.size(), 0.0);
    }

    // The first pseudo step: an axial wave transit of the slowest line; Newton's limit is
    // reached as it grows.
    double h = 0.0;
    for (const cable* line : m_system.m_cables)
        h = std::max(h,
                     line->m_state.m_timeScale *
                         (line->m_isDimensional
                              ? line->m_length * std::sqrt(line->m_gamma0 / line->m_material->m_EA)
                              : 1.0));
    if (!(h > 0.0) || !std::isfinite(h)) h = 100.0 * m_system.cflCondition();

    std::vector<std::vector<double>> start, best, before;
    save(start);
    scaleMomenta(0.0);
    save(best);
    result.m_startResidual = residual(t);
    double current = result.m_startResidual;
    double bestResidual = current;
    int sinceBest = 0;
    const int patience = 30;
    const double acceptFactor = 100.0;
    bool polished = false;
    for (int step = 0; step < s.m_implicitSteps; ++step) {
        if (!std::isfinite(current) || !stateFinite()) {
            result.m_diverged = true;
            break;
        }
        // below the tolerance one more step is taken (Newton's: cheap, and the balance
        // of the bodies on these lines gains its digits)
        if (current < s.m_tolerance) {
            result.m_converged = true;
            if (polished) break;
            polished = true;
        }
        // the right-hand side of the current state is in stage kDot (from residual)
        save(before);
        bool ok = lineJacobians(t);
        // line by line: (I - c J) dU = c L, L the right-hand side the Jacobian started from
        for (std::size_t l = 0; ok && l < nLines; ++l) {
            cableState& state = m_system.m_cables[l]->m_state;
            lineSystem& ls = m_lines[l];
            const double c = h / state.m_timeScale;
            const int n = static_cast<int>(ls.m_offset.size());
            const int w = 2 * ls.m_band + 1;
            m_factor.resize(n, ls.m_band, ls.m_band);
            for (int i = 0; i < n; ++i)
                for (int j = std::max(0, i - ls.m_band); j <= std::min(n - 1, i + ls.m_band); ++j)
                    m_factor.at(i, j) =
                        (i == j ? 1.0 : 0.0) -
                        c * ls.m_J[static_cast<std::size_t>(i) * w + j - i + ls.m_band];
            if (!m_factor.factorise()) {
                ok = false;
                break;
            }
            for (double& v : ls.m_rhs)
                v *= c;
            m_factor.solve(ls.m_rhs.data());
            double* q = state.m_q[state.m_k];
            for (std::size_t i = 0; i < ls.m_offset.size(); ++i)
                q[ls.m_offset[i]] += ls.m_rhs[i];
        }
        ++result.m_steps;
        double next = std::numeric_limits<double>::infinity();
        if (ok) {
            scaleMomenta(0.0);
            next = stateFinite() ? residual(t) : next;
        }
        if (polished && !(next < current)) {
            restore(before);
            current = residual(t);
            break;
        }
        // The largest residual does not fall along Newton's path everywhere: a step is
        // taken while it stays within a hundred times the best reached (a tighter bound
        // turns Newton back into a slow creep, measured), and the step grows
        // only on a new best (growing on every fall lets it ratchet up while the residual
        // oscillates).
        if (!(next < acceptFactor * bestResidual)) {
            // too long a step for the linearisation: back, and shorter
            restore(before);
            current = residual(t);
            h *= 0.25;
            if (++sinceBest > patience) break;
            continue;
        }
        h *= next < bestResidual ? 3.0 : 1.0;
        current = next;
        if (current < 0.9 * bestResidual)
            sinceBest = 0;
        else
            ++sinceBest;
        if (current < bestResidual) {
            bestResidual = current;
            save(best);
        }
        if (sinceBest > patience) {
            result.m_stalled = true;
            break;
        }
    }
    // the best state reached is kept
    if (current > bestResidual) {
        restore(best);
        current = residual(t);
    }
    if (current < s.m_tolerance) result.m_converged = true;
    if (!result.m_converged && !result.m_diverged && !result.m_stalled) result.m_stalled = true;
    if (s.m_fromStart && !result.m_converged &&
        !(current * s.m_minGain <= result.m_startResidual)) {
        result.m_rejected = true;
        result.m_stalled = false;
        restore(start);
        current = residual(t);
    }
    result.m_iterations = 1;
    result.m_residual = current;
    result.m_restResidual = current;
    return result;
}
