#pragma once
// Seabed as an exponential repulsion proportional to the line's vertical load.
// A point less than one diameter above the ground level, or below it
// (delta = level - z >= -D), gets friction from its downward load, a
// repulsion exp(k delta) |f_v| (equal to the load at delta = 0, growing with
// penetration, decaying above) and the one-sided damping
// cosh(min(0, zeta u_v)) - 1 while it moves down. k is a decay rate (1/m).

#include "environment/groundModel.h"

class exponentialGround : public groundModel {
public:
    /// Reads "ground.stiffness", "ground.dampingCoeff", "ground.frictionCoeff" and "ground.vc".
    explicit exponentialGround(reader& input);

    void evaluatePoints(int n, const double& D, const double& gamma0, const double* positions,
                        const double* velocities, double* force, const int& d,
                        double* work = nullptr) const override;

    double m_stiffness;
    double m_dampingCoeff;
    double m_frictionCoeff;
    double m_vc;
};
