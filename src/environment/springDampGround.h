#pragma once
// Seabed as a linear spring and damper with smoothed Coulomb friction. A point
// at or below the ground level (penetration delta = level - z >= 0) feels the
// vertical force K delta - B u_v with K = k D and B = 2 zeta sqrt(gamma0 K),
// which replaces its vertical load unless keepGravity is set, and horizontal
// friction from its downward load. With oneWayDamping the damping acts only
// while the point moves into the ground. With averageN = N > 0 the vertical
// forces of all points are then smoothed over windows of 2N + 1 points.

#include "environment/groundModel.h"

class springDampGround : public groundModel {
public:
    /// Reads "ground.stiffness", "ground.dampingCoeff", "ground.frictionCoeff",
    /// "ground.vc", "ground.keepGravity" and "ground.oneWayDamping".
    explicit springDampGround(reader& input);

    /// w/(k D) when the weight keeps acting on grounded points (the spring carries it),
    /// otherwise 0 (the contact force replaces the weight and vanishes at the level).
    double restingPenetration(double w, double D) const override;
    void evaluatePoints(int n, const double& D, const double& gamma0, const double* positions,
                        const double* velocities, double* force, const int& d,
                        double* work = nullptr) const override;

    double m_stiffness;
    double m_dampingCoeff;
    double m_frictionCoeff;
    double m_vc;
    bool m_keepGravity;
    bool m_oneWayDamping;
};
