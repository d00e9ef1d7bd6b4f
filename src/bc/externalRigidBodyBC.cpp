#include "bc/externalRigidBodyBC.h"

#include <algorithm>

#include "io/printer.h"
#include "system/tarvoObject.h"

namespace {

// Checked before the embedded body is built: the body, the pose and the
// rotated loads have three components.
reader& threeDimensional(reader& r, const std::string& name, int d) {
    if (d != 3)
        printer::fatalError("Boundary condition " + name +
                            " of mode externalRigidBody needs three dimensions, but the input "
                            "sets dimensionNumber = " +
                            std::to_string(d) + ". Use dimensionNumber = 3; for this condition.");
    return r;
}

} // namespace

externalRigidBodyBC::externalRigidBodyBC(reader& r, const std::string& name)
    : boundaryCondition(r, name), m_quadFactor(0.5), m_body(threeDimensional(r, name, m_dim), name),
      m_nValues(0) {
    m_vertexIndex = m_body.m_vertexIndex;
    const int n = m_body.m_nVertices;
    m_nValues = n * m_dim;
    m_startValue.assign(m_nValues, 0.0);
    m_startVelocity.assign(m_nValues, 0.0);
    m_acceleration.assign(m_nValues, 0.0);
    m_values.assign(m_nValues, 0.0);
    m_velocities.assign(m_nValues, 0.0);
    // One block per vertex, so that the vertex exchange of every slave reads its own.
    const std::vector<double> rot(m_rotValues.begin(), m_rotValues.begin() + m_dim);
    m_rotValues.clear();
    for (int i = 0; i < n; ++i)
        m_rotValues.insert(m_rotValues.end(), rot.begin(), rot.end());
}

externalRigidBodyBC::~externalRigidBodyBC() {}

int externalRigidBodyBC::inDofs() {
    return 6;
}

int externalRigidBodyBC::outDofs() {
    return 6;
}

void externalRigidBodyBC::evaluate(const double& t) {
    const double tau = std::max(0.0, std::min(m_endTime, t) - m_startTime);
    for (int j = 0; j < m_nValues; ++j) {
        m_values[j] =
            m_startValue[j] + (m_startVelocity[j] + m_quadFactor * m_acceleration[j] * tau) * tau;
        m_velocities[j] = m_startVelocity[j] + m_acceleration[j] * tau;
    }
}

void externalRigidBodyBC::updateAcceleration(const double& t) {
    const double dt = t - m_startTime;
    for (int j = 0; j < m_nValues; ++j)
        m_acceleration[j] =
            (m_values[j] - m_startValue[j] - m_startVelocity[j] * dt) / (m_quadFactor * dt * dt);
}

void externalRigidBodyBC::placeVertices(const double* p, double* out) {
    m_body.setState(p, 6);
    // The same pose in every stage block: the body's rotation matrix is recomputed
    // from the stage being evaluated whenever the vertex hands it forces.
    tarvoObject& state = m_body.m_state;
    const double* current = state.m_q[state.m_k];
    for (int s = 0; s < state.stageCount(); ++s)
        if (state.m_q[s] != current) std::copy(current, current + state.m_size, state.m_q[s]);
    m_body.projectPositions(out);
}

void externalRigidBodyBC::setCoefficients(const double& t, const double* x) {
    double pose[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    toThree(x, pose);
    m_startTime = t;
    m_endTime = t;
    placeVertices(pose, m_startValue.data());
    std::fill(m_startVelocity.begin(), m_startVelocity.end(), 0.0);
    std::fill(m_acceleration.begin(), m_acceleration.end(), 0.0);
    evaluate(m_startTime);
}

void externalRigidBodyBC::setCoefficients(const double& t0, const double& t1, const double& t2,
                                          const double* p0, const double* p1, const double* p2) {
    const double tS = lagTime(t0, t1);
    const double tE = lagTime(t1, t2);
    switch (checkTimeStepType(t0, t1, t2)) {
    case 2: // the newest time repeats the previous one: rest at the newest pose
        m_startTime = t2;
        m_endTime = t2;
        placeVertices(p2, m_startValue.data());
        std::fill(m_startVelocity.begin(), m_startVelocity.end(), 0.0);
        std::fill(m_acceleration.begin(), m_acceleration.end(), 0.0);
        evaluate(m_startTime);
        return;
    case 0: // the new interval follows the previous one: carry the end state over
        evaluate(m_endTime);
        m_startValue = m_values;
        m_startVelocity = m_velocities;
        m_startTime = tS;
        [[fallthrough]];
    case 1: // same start as before: keep the start state, refit the target
        m_endTime = tE;
        placeVertices(p2, m_values.data());
        updateAcceleration(t2);
        evaluate(m_startTime);
        return;
    default: { // any other call: start on the line through the two older poses
        m_startTime = tS;
        m_endTime = tE;
        placeVertices(p0, m_startValue.data());
        placeVertices(p1, m_values.data());
        const double dt = t1 - t0;
        for (int j = 0; j < m_nValues; ++j) {
            if (dt > 1e-7) {
                m_startVelocity[j] = (m_values[j] - m_startValue[j]) / dt;
                m_startValue[j] += (tS - t0) * m_startVelocity[j];
            } else {
                m_startVelocity[j] = 0.0;
            }
        }
        placeVertices(p2, m_values.data());
        updateAcceleration(t2);
        evaluate(m_startTime);
        return;
    }
    }
}

void externalRigidBodyBC::setVertexForces(int vertex, const double* F) {
    m_body.setVertexForces(vertex, F);
}

void externalRigidBodyBC::getOutputValues(double* out) {
    double b[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    m_body.sumVertexForces(b);
    // The sums are in the body frame; R turns them into world axes.
    const double* R = m_body.m_R;
    for (int k = 0; k < 3; ++k) {
        out[2 * k] = R[3 * k] * b[0] + R[3 * k + 1] * b[1] + R[3 * k + 2] * b[2];
        out[2 * k + 1] = R[3 * k] * b[3] + R[3 * k + 1] * b[4] + R[3 * k + 2] * b[5];
    }
}
