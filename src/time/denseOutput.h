#pragma once
// Output instants inside a step, without cutting the step: the state at an
// instant tau between two step ends t0 < tau < t1 is the cubic Hermite
// interpolant through the unknowns u0, u1 and their time derivatives f0, f1 at
// the step ends (local error O(dt^4), the order of the interpolant). The
// system is evaluated on the interpolated state (conditions, limiter, strains
// and tensions, no right-hand side), printed at tau, and put back to u1.

#include <cstddef>
#include <vector>

class mooringSystem;

class denseOutput {
public:
    /// Forgets the last step end (the next step has no interpolant yet).
    void reset() { m_valid = false; }
    bool valid() const { return m_valid; }
    double lastTime() const { return m_t0; }

    /// Keeps the step end t: unknowns of stage 0 and derivatives of derivative
    /// stage 0 (which hold L(u(t))) of every staged object.
    void store(mooringSystem& system, double t);
    /// Stage 0 of every object = the interpolant at tau between the stored step
    /// end and the current one at t1 (stage 0 and derivative stage 0 now). The
    /// current unknowns are kept for restore().
    void interpolate(mooringSystem& system, double t1, double tau);
    /// Stage 0 of every object back to the unknowns kept by interpolate().
    void restore(mooringSystem& system);

private:
    std::vector<std::vector<double>> m_u0;
    std::vector<std::vector<double>> m_f0; // derivatives as the stores hold them (per time scale)
    std::vector<std::vector<double>> m_u1;
    double m_t0 = 0.0;
    bool m_valid = false;
    /// Whether the copies run on the system's pool: states of at least parallelSize
    /// values in all.
    bool m_parallel = false;
    static constexpr std::size_t parallelSize = 4096;
};
