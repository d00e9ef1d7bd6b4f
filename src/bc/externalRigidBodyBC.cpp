#include "bc/externalRigidBodyBC.h"

#include <algorithm>
#include <cmath>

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
    : coupledMotionBC(r, name), m_body(threeDimensional(r, name, m_dim), name) {
    m_vertexIndex = m_body.m_vertexIndex;
    const int n = m_body.m_nVertices;
    resizeMotion(n * m_dim);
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
    std::vector<double> placed(m_nValues);
    placeVertices(pose, placed.data());
    restAtPlaced(t, placed.data());
    evaluate(m_startTime);
}

void externalRigidBodyBC::place(const double* external, double* out) {
    placeVertices(external, out);
}

void externalRigidBodyBC::placeRates(const double* external, const double* rates, double* out) {
    placeVertexRates(external[5], rates, out);
}

void externalRigidBodyBC::placeVertexRates(double yaw, const double* pDot, double* out) const {
    // Pose angles (roll, pitch, yaw) turn the body by yaw about z, then pitch
    // about the turned y axis, then roll about the turned x axis: the angular
    // velocity is yawRate e_z + pitchRate (yaw-turned e_y) + rollRate (R e_x).
    const double* R = m_body.m_R;
    const double omega[3] = {pDot[3] * R[0] - pDot[4] * std::sin(yaw),
                             pDot[3] * R[3] + pDot[4] * std::cos(yaw), pDot[3] * R[6] + pDot[5]};
    const int n = m_body.m_nVertices;
    for (int i = 0; i < n; ++i) {
        const double* s = &m_body.m_slavePositions[3 * i];
        double r[3];
        for (int j = 0; j < 3; ++j)
            r[j] = R[3 * j] * s[0] + R[3 * j + 1] * s[1] + R[3 * j + 2] * s[2];
        double* v = out + 3 * i;
        v[0] = pDot[0] + omega[1] * r[2] - omega[2] * r[1];
        v[1] = pDot[1] + omega[2] * r[0] - omega[0] * r[2];
        v[2] = pDot[2] + omega[0] * r[1] - omega[1] * r[0];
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
