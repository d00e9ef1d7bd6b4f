#pragma once
// Motion quadratic in time between a start and an end instant (kinds
// "quadraticInterpolation" and "externalPoint"): value_j = x0_j +
// (u0_j + a_j tau / 2) tau with tau the time since the start, frozen outside
// [m_startTime, m_endTime]. In coupled runs the start state, the end instant
// and the acceleration are refitted whenever the external solver delivers a
// new point, so that the motion passes through the newest point at its
// coupling time. External points have three components; they are reduced to
// the d components of the run through the dimension map.

#include "bc/boundaryCondition.h"

class quadraticInterpolationBC : public boundaryCondition {
public:
    quadraticInterpolationBC();
    quadraticInterpolationBC(reader& r, const std::string& name);

    void evaluate(const double& t) override;
    /// Rest at the vertex location x (d values) from time t on.
    void setCoefficients(const double& t, const double* x) override;
    /// Coupling update with times t0 <= t1 <= t2 and the external points (3 values each).
    void setCoefficients(const double& t0, const double& t1, const double& t2, const double* x0,
                         const double* x1, const double* x2) override;
    /// Acceleration that brings the start state to the point held in m_values at time t.
    void updateAcceleration(const double& t);

    std::vector<double> m_startValue;
    std::vector<double> m_startVelocity;
    std::vector<double> m_acceleration;
    double m_quadFactor;

private:
    /// Rest at the three-component point x from time t on.
    void restAt(const double& t, const double* x);
};
