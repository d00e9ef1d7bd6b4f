#pragma once
// Motion quadratic in time between a start and an end instant (kinds
// "quadraticInterpolation" and "externalPoint"): value_j = x0_j +
// (u0_j + a_j tau / 2) tau with tau the time since the start, frozen outside
// [m_startTime, m_endTime]. In coupled runs the start state, the end instant
// and the acceleration are refitted whenever the external solver delivers a
// new point, so that the motion passes through the newest point at its
// coupling time. External points have three components; they are reduced to
// the d components of the run through the dimension map. The coupled motion
// itself (coupledMotionBC) is shared with the coupled body.

#include "bc/coupledMotionBC.h"

class quadraticInterpolationBC : public coupledMotionBC {
public:
    quadraticInterpolationBC();
    quadraticInterpolationBC(reader& r, const std::string& name);

    /// Rest at the vertex location x (d values) from time t on.
    void setCoefficients(const double& t, const double* x) override;
    using coupledMotionBC::setCoefficients;

protected:
    /// The external point (3 values) reduced to the d components of the run.
    void place(const double* external, double* out) override;
    /// The external rate (3 values) reduced likewise.
    void placeRates(const double* external, const double* rates, double* out) override;
};
