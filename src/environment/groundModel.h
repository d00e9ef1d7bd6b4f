#pragma once
// Seabed contact of a line. The base model applies no contact force; derived
// models add spring, damper, friction or repulsion forces at the points that
// touch the ground. Everything is in physical units: positions in m,
// velocities in m/s, forces per unit length in N/m.
//
// Point arrays hold d*n values, component-major (component c of point i at
// c*n + i, the last component vertical, up).

#include <vector>

class reader;
class cable;

class groundModel {
public:
    /// Level -1e32 and no moving average.
    groundModel();
    /// Reads "ground.level" (default -1e32) and "ground.averageN" (default 0).
    explicit groundModel(reader& input);
    virtual ~groundModel();

    /// Adds the contact forces on a cable's quadrature points to force. work: scratch of
    /// as many values as the cable has points, for the moving average; null: the
    /// average allocates its own. A model serves several lines at once (one per thread),
    /// so it keeps no scratch of its own.
    virtual void evaluate(cable* line, const double* positions, const double* velocities,
                          double* force, const int& d, double* work = nullptr) const;

    /// The same for n points of a line of diameter D and mass per length gamma0 (kg/m).
    /// The base model adds nothing.
    /// Penetration [m] at which a line at rest on the ground with submerged weight w
    /// [N/m] and diameter D [m] is in balance; 0 for a model whose balance is at the level.
    virtual double restingPenetration(double w, double D) const;
    virtual void evaluatePoints(int n, const double& D, const double& gamma0,
                                const double* positions, const double* velocities, double* force,
                                const int& d, double* work = nullptr) const;

    double m_level;
    int m_averageN;
    /// Penetration band [0, m_smoothDepth] in m over which a model that switches its
    /// contact force on at the level (springDampGround) does so smoothly (C1); 0: a
    /// sharp switch. Set by the implicit scheme, whose Newton iteration needs it.
    double m_smoothDepth = 0.0;

protected:
    /// Replaces the n vertical forces by their means over the points |j - i| <= m_averageN;
    /// work holds n values of scratch (null: allocated here).
    void averageVertical(int n, double* fv, double* work) const;
    /// Friction at contact point i: f_h += mu tanh(pi s / vc) (u_h / s) F with
    /// F = min(0, f_v) the downward load and s the horizontal speed. In d = 3 a
    /// speed of at most 1e-14 gives no friction, or with clampSpeed is raised to 1e-14.
    static void friction(int n, int i, const int& d, const double& mu, const double& vc,
                         bool clampSpeed, const double* u, double* f);
};
