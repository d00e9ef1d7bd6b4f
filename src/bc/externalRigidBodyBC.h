#pragma once
// A rigid body moved by an external solver (kind "externalRigidBody"): the
// solver hands the body's pose at every coupling time, six values (reference
// point x, y, z [m], then roll, pitch, yaw [rad]); the condition places the
// body's vertices from it (the master vertex at the reference point, each
// slave at reference point + R s_i), moves every vertex along its own
// quadratic in time through the newest placed position, and sums the loads
// the cables exert at the vertices into one six-component output.
//
// Buffers: n vertices, d = 3 components. m_values, m_velocities,
// m_startValue, m_startVelocity and m_acceleration hold n d values, vertex
// after vertex in local index order (master 0, slaves as listed). m_rotValues
// holds one block of d values per vertex, each a copy of the condition's
// ".rotValue" (the tangent of a clamp, otherwise the moment handed to the
// cable ends).
//
// The embedded body is never integrated: only its pose is set, in every stage
// block alike, so that its rotation matrix is the pose's whatever stage is
// being evaluated. It stores, per vertex, the reaction of the cable force and
// moment on the body in the body frame.
//
// Output (getOutputValues): the load of all cables on the body about its
// reference point, in world axes, interleaved as (Fx, Mx, Fy, My, Fz, Mz) [N, N m].

#include "bc/boundaryCondition.h"
#include "bodies/dynamicRigidBody.h"

class externalRigidBodyBC : public boundaryCondition {
public:
    /// Reads the base keys and the body keys under name; fatal unless d = 3.
    externalRigidBodyBC(reader& r, const std::string& name);
    ~externalRigidBodyBC() override;

    void evaluate(const double& t) override;
    /// Hands the vertex's force and moment (3 + 3 values) to the embedded body.
    void setVertexForces(int vertex, const double* F) override;
    /// Rest from time t on at the pose (x, 0, 0, 0): x the location of the master vertex.
    void setCoefficients(const double& t, const double* x) override;
    /// Coupling update with times t0 <= t1 <= t2 and the poses (6 values each).
    void setCoefficients(const double& t0, const double& t1, const double& t2, const double* p0,
                         const double* p1, const double* p2) override;
    int inDofs() override;
    int outDofs() override;
    /// out (6 values) = (Fx, Mx, Fy, My, Fz, Mz) of the cables' load on the body, world axes.
    void getOutputValues(double* out) override;

    /// Accelerations that bring the start state to the positions held in m_values at t.
    void updateAcceleration(const double& t);
    /// Sets the body's pose p (6 values) and writes the vertex positions into out (n d).
    void placeVertices(const double* p, double* out);

    std::vector<double> m_startValue;
    std::vector<double> m_startVelocity;
    std::vector<double> m_acceleration;
    double m_quadFactor;
    dynamicRigidBody m_body;
    int m_nValues;
};
