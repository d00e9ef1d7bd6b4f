#pragma once
// A point body: a lumped mass at its reference point with isotropic drag and
// fluid inertia that only translates. Its orientation never changes: q and
// omega keep their initial values, the velocity entries of the state are the
// world velocity, and cable forces act in the world frame. With a non-identity
// initial orientation the slaves sit at r + R s for the fixed R and all
// vertices move with the body's velocity.
//
// Equation: (m + C_M rho_w V) dv/dt = F_cable + (B + W) e_z + K |u - v| (u - v)
//           + (1 + C_M) rho_w V a, with K = rho_w A C_D / 2 and u, a the fluid
// velocity and acceleration at the reference point.

#include "bodies/dynamicRigidBody.h"

class rigidPoint : public dynamicRigidBody {
public:
    /// Reads name + ".CD" (0), ".CM" (0) and, when C_D != 0, ".area" (pi (V/pi)^(2/3)).
    rigidPoint(reader& input, const std::string& name);
    ~rigidPoint() override;

    /// dr/dt = v, dv/dt from the loads at time t; q and omega are left alone.
    void solve(const double& t, environment& env) override;
    /// F (3) += drag of the relative fluid velocity u - v (u: 3 values, world frame).
    virtual void dragForce(const double* u, double* F);

    // A point body does not rotate: its vertices move with v, which is the world velocity.
    void vertexValues(int vertex, double* r, double* q, double* v) override;
    void setVertexValues(int vertex, const double* r, const double* q, const double* v) override;
    void setVertexForces(int vertex, const double* F) override;

    double m_dragFactor;
    double m_fkFactor;
    double m_massFactor;
};
