/*
 * Advances a body that translates without turning. The constructor reduces mass, added mass and
 * drag input to three factors; solve sums line forces, weight, buoyancy, drag and fluid inertia in
 * m_force and multiplies by the inverse mass. Lines exchange data through the vertex methods:
 * setVertexForces stores their reactions for the next solve, and vertexValues returns positions
 * and the common velocity. The state is read at stage m_k, which must be set before a call.
 */
#include "bodies/rigidPoint.h"

#include <cmath>
#include <iostream>

#include "environment/environment.h"
#include "environment/waveModel.h"
#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"

rigidPoint::rigidPoint(reader& input, const std::string& name)
    : dynamicRigidBody(input, name), m_dragFactor(0.0), m_fkFactor(0.0), m_massFactor(0.0) {
    std::istream& in = input.input();
    const double CD = reader::read(in, name + ".CD", 0.0);
    const double CM = reader::read(in, name + ".CM", 0.0);
    // The negated comparison also rejects NaN, which a test for CD < 0 would let through.
    if (!(CD >= 0.0)) printer::fatalBadValue(name + ".CD", CD, "zero or positive");
    if (!(CM >= 0.0)) printer::fatalBadValue(name + ".CM", CM, "zero or positive");
    const double rho = input.settings().m_rhoWater;
    // Displaced mass plus added mass: rho = 1000, V = 0.01 and CM = 0.5 give 5 + 10 = 15 kg.
    m_fkFactor = CM * rho * m_volume + rho * m_volume;
    // Tested before the division below; a body without mass passes if its added mass is positive.
    if (!(m_mass + CM * rho * m_volume > 0.0))
        printer::fatalError("Point type body " + name +
                            " has neither mass nor added mass: give a positive " + name +
                            ".mass (or " + name + ".CM with a volume).");
    m_massFactor = 1.0 / (m_mass + CM * rho * m_volume);
    if (m_nVertices > 1)
        std::cout << "WARNING: Point type body " << name
                  << " holds attached vertices (.slaves): the forces of the lines there act "
                     "on the body, their moments are dropped, as a point body does not rotate. "
                     "Use a cylinder for a body that turns."
                  << std::endl;
    // Without drag the factor stays zero, the area is not read and dragForce returns at once.
    if (CD != 0.0) {
        // Default area: the cross-section of a sphere of volume V, pi (V/pi)^(2/3).
        const double pi = M_PI;
        const double area =
            reader::read(in, name + ".area", pi * std::pow(m_volume / pi, 0.6666666666666666));
        if (!(area >= 0.0))
            printer::fatalBadValue(name + ".area", area, "an area [m^2] of zero or more");
        m_dragFactor = 0.5 * area * rho * CD;
    }
}

rigidPoint::~rigidPoint() = default;

void rigidPoint::solve(const double& t, environment& env) {
    const double* x = m_state.m_q[m_state.m_k];
    double* dx = m_state.m_qDot[m_state.m_kDot];
    const double* v = x + 7;
    dx[0] = v[0];
    dx[1] = v[1];
    dx[2] = v[2];

    double* F = m_force.data();
    setProbePositions();
    if (env.m_waves) env.m_waves->evaluate(t, m_fluid);

    // The forces of the lines at every vertex of the body; their moments are
    // dropped, as a point body does not rotate.
    for (int j = 0; j < 3; ++j)
        F[j] = 0.0;
    // Each vertex holds six values, force then moment, and j stops before the moment.
    for (int c = 0; c < m_nVertices; ++c)
        for (int j = 0; j < 3; ++j)
            F[j] += m_vertexForces[6 * c + j];
    F[2] += m_buoyancy + m_weight;

    const int n = m_fluid.m_nPoints;
    // Component c of a fluid field starts at c * n, so these are the values of probe 0, the
    // reference point.
    const double u[3] = {m_fluid.m_velocity[0], m_fluid.m_velocity[n], m_fluid.m_velocity[2 * n]};
    dragForce(u, F);
    const double* a = m_fluid.m_acceleration.data();
    for (int j = 0; j < 3; ++j)
        F[j] += m_fkFactor * a[j * n];

    for (int j = 0; j < 3; ++j)
        dx[7 + j] = m_massFactor * F[j];
}

void rigidPoint::dragForce(const double* u, double* F) {
    if (m_dragFactor == 0.0) return;
    const double* v = m_state.m_q[m_state.m_k] + 7;
    // m_load serves as scratch for the relative velocity.
    double* w = m_load.data();
    for (int j = 0; j < 3; ++j)
        w[j] = u[j] - v[j];
    // With factor 2 and w = (3, 0, 4), k = 2 * 5 = 10 and the force is (30, 0, 40).
    const double k = m_dragFactor * std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    for (int j = 0; j < 3; ++j)
        F[j] += k * w[j];
}

void rigidPoint::vertexValues(int vertex, double* r, double*, double* v) {
    const int c = localIndex(vertex);
    // A negative index leaves the caller's r and v untouched.
    if (c < 0) return;
    updateRotation();
    const double* x = m_state.m_q[m_state.m_k];
    const double* s = &m_slavePositions[3 * c];
    for (int j = 0; j < 3; ++j) {
        const double* Rj = m_R + 3 * j;
        r[j] = x[j] + Rj[0] * s[0] + Rj[1] * s[1] + Rj[2] * s[2];
        v[j] = x[7 + j];
    }
}

void rigidPoint::setVertexValues(int vertex, const double* r, const double*, const double* v) {
    // Local vertex 0 alone may move the body; calls for other vertices change nothing.
    if (localIndex(vertex) != 0) return;
    double* x = m_state.m_q[m_state.m_k];
    for (int j = 0; j < 3; ++j) {
        x[j] = r[j];
        x[7 + j] = v[j];
    }
}

void rigidPoint::setVertexForces(int vertex, const double* F) {
    const int c = localIndex(vertex);
    if (c < 0) return;
    // The reaction on the body of the cables' load, in the world frame.
    double* out = &m_vertexForces[6 * c];
    for (int j = 0; j < 6; ++j)
        out[j] = -F[j];
}
