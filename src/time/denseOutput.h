#pragma once
// Output instants inside a step, without cutting the step: the state at an
// instant tau between two step ends t0 < tau < t1 is the cubic Hermite
// interpolant through the unknowns u0, u1 and their time derivatives f0, f1 at
// the step ends (local error O(dt^4), the order of the interpolant). The
// system is evaluated on the interpolated state (conditions, limiter, strains
// and tensions, no right-hand side), printed at tau, and put back to u1.
//
// On groups of lines the copies and the interpolation of each object run on the
// worker that owns it, inside hand-outs the system makes anyway: the copy of a
// step end in the evaluation at that time (endTask, then endStored), and the
// interpolation, the fields, the channel values and the restore of an instant
// in one hand-out (objectTask of interpolateTask and restoreTask).

#include <cstddef>
#include <vector>

#include "system/mooringSystem.h"

class denseOutput {
public:
    /// Forgets the last step end (the next step has no interpolant yet).
    void reset() {
        m_valid = false;
        m_endStored = false;
    }
    bool valid() const { return m_valid; }
    double lastTime() const { return m_t0; }

    /// Keeps the step end t: unknowns of stage 0 and derivatives of derivative
    /// stage 0 (which hold L(u(t))) of every staged object. After endStored(t) the
    /// copies are there already and only change places.
    void store(mooringSystem& system, double t);
    /// Stage 0 of every object = the interpolant at tau between the stored step
    /// end and the current one at t1 (stage 0 and derivative stage 0 now). The
    /// current unknowns are kept for restore().
    void interpolate(mooringSystem& system, double t1, double tau);
    /// Stage 0 of every object back to the unknowns kept by interpolate().
    void restore(mooringSystem& system);

    /// Sizes the copies for the system's objects (before endTask is handed out).
    void fitTo(const mooringSystem& system);
    /// The copy of object o's step end (unknowns of stage 0, derivatives of derivative
    /// stage 0), for mooringSystem::endStepAndSolve after the evaluation at the step end.
    objectTask endTask();
    /// The copies of endTask were made for every object at step end t.
    void endStored(double t) {
        m_endStored = true;
        m_kept = true;
        m_t1 = t;
    }
    /// Sets the interpolant at tau between the stored step end and the current one at
    /// t1; interpolateTask(), run on every object, then does interpolate(system, t1, tau).
    void prepareInterpolation(double t1, double tau);
    objectTask interpolateTask();
    /// restore() for one object at a time.
    objectTask restoreTask();
    /// Whether interpolate (or its tasks) ran since the last restore.
    bool moved() const { return m_moved; }
    /// After the tasks of interpolateTask and restoreTask ran on every object.
    void interpolated() {
        m_kept = true;
        m_moved = true;
    }
    void restored() { m_moved = false; }

private:
    void interpolateObject(int o);
    void restoreObject(int o);
    void storeObject(int o);    // the step's start: into m_u0, m_f0
    void storeEndObject(int o); // the step's end, in its evaluation: into m_u1, m_f1
    void copyObject(int o, std::vector<std::vector<double>>& u,
                    std::vector<std::vector<double>>& f) const;

    const std::vector<tarvoObject*>* m_objects = nullptr;
    std::vector<std::vector<double>> m_u0;
    std::vector<std::vector<double>> m_f0; // derivatives as the stores hold them (per time scale)
    std::vector<std::vector<double>> m_u1;
    std::vector<std::vector<double>> m_f1; // the step end's derivatives, by endTask
    double m_t0 = 0.0;
    double m_t1 = 0.0; // time of the copies of endTask
    bool m_valid = false;
    /// m_u1 holds the unknowns of the current step end (a copy by endTask, or kept by
    /// the first interpolation of the step).
    bool m_kept = false;
    bool m_endStored = false;
    bool m_moved = false;
    /// The interpolant of prepareInterpolation: step length and Hermite weights.
    double m_h = 0.0, m_h00 = 0.0, m_h01 = 0.0, m_h10 = 0.0, m_h11 = 0.0;
    /// Whether the copies run on the system's pool: states of at least parallelSize
    /// values in all.
    bool m_parallel = false;
    static constexpr std::size_t parallelSize = 4096;
};
