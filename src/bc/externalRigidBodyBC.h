#pragma once
// A rigid body moved by an external solver (kind "externalRigidBody"): the
// solver hands the body's pose at every coupling time, six values (reference
// point x, y, z [m], then roll, pitch, yaw [rad]); the condition places the
// body's vertices from it (the master vertex at the reference point, each
// slave at reference point + R s_i), moves every vertex along its own
// quadratic in time through the newest placed position, and sums the loads
// the cables exert at the vertices into one six-component output. The
// coupled motion itself (coupledMotionBC) is shared with the coupled point.
// When the solver sends rates as well, they are the rates of the six pose
// values (reference point velocity [m/s], roll, pitch and yaw rates [rad/s]).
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

#include "bc/coupledMotionBC.h"
#include "bodies/dynamicRigidBody.h"

class externalRigidBodyBC : public coupledMotionBC {
public:
    /// Reads the base keys and the body keys under name; fatal unless d = 3.
    externalRigidBodyBC(reader& r, const std::string& name);
    ~externalRigidBodyBC() override;

    /// Hands the vertex's force and moment (3 + 3 values) to the embedded body.
    void setVertexForces(int vertex, const double* F) override;
    /// Rest from time t on at the pose (x, 0, 0, 0): x the location of the master vertex.
    void setCoefficients(const double& t, const double* x) override;
    using coupledMotionBC::setCoefficients;
    int inDofs() override;
    int outDofs() override;
    /// out (6 values) = (Fx, Mx, Fy, My, Fz, Mz) of the cables' load on the body, world axes.
    void getOutputValues(double* out) override;

    /// Sets the body's pose p (6 values) and writes the vertex positions into out (n d).
    void placeVertices(const double* p, double* out);

    /// Velocities (n d) of the vertices of the body at the pose placed last (of
    /// the given yaw [rad]) moving with the pose rates pDot (6 values):
    /// v_i = reference point velocity + omega x (R s_i).
    void placeVertexRates(double yaw, const double* pDot, double* out) const;

    dynamicRigidBody m_body;

protected:
    void place(const double* external, double* out) override;
    void placeRates(const double* external, const double* rates, double* out) override;
};
