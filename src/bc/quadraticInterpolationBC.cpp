#include "bc/quadraticInterpolationBC.h"

#include <algorithm>
#include <cmath>

#include "numerics/matrixOp.h"

quadraticInterpolationBC::quadraticInterpolationBC() : boundaryCondition(), m_quadFactor(0.5) {}

quadraticInterpolationBC::quadraticInterpolationBC(reader& r, const std::string& name)
    : boundaryCondition(r, name), m_quadFactor(0.5) {
    m_startValue = readExactlyThree(r, name + ".startValue");
    std::vector<double> endValue = readExactlyThree(r, name + ".endValue");
    m_startVelocity = readExactlyThree(r, name + ".startVelocity");
    matrixOp::projectToDim(m_dim, m_startValue);
    matrixOp::projectToDim(m_dim, endValue);
    matrixOp::projectToDim(m_dim, m_startVelocity);
    m_acceleration.assign(m_dim, 0.0);

    const double D = m_endTime - m_startTime;
    for (int j = 0; j < m_dim; ++j) {
        if (D != 0.0)
            m_acceleration[j] =
                (endValue[j] - m_startValue[j] - m_startVelocity[j] * D) / (m_quadFactor * D * D);
        else
            m_startValue[j] = endValue[j];
    }
}

void quadraticInterpolationBC::evaluate(const double& t) {
    const double tau = std::min(m_endTime, std::max(m_startTime, t)) - m_startTime;
    for (int j = 0; j < m_dim; ++j) {
        m_values[j] =
            m_startValue[j] + (m_startVelocity[j] + m_quadFactor * m_acceleration[j] * tau) * tau;
        m_velocities[j] = m_startVelocity[j] + m_acceleration[j] * tau;
    }
}

void quadraticInterpolationBC::updateAcceleration(const double& t) {
    const double dt = t - m_startTime;
    for (int j = 0; j < m_dim; ++j)
        m_acceleration[j] =
            (m_values[j] - m_startValue[j] - m_startVelocity[j] * dt) / (m_quadFactor * dt * dt);
}

void quadraticInterpolationBC::restAt(const double& t, const double* x) {
    m_startTime = t;
    m_endTime = t;
    m_startValue.resize(m_dim);
    toDim(x, m_startValue.data());
    m_startVelocity.assign(m_dim, 0.0);
    m_acceleration.assign(m_dim, 0.0);
}

void quadraticInterpolationBC::setCoefficients(const double& t, const double* x) {
    // The location has d components; the reset works on three-component
    // points, so widen it through the dimension map first.
    double point[3];
    toThree(x, point);
    restAt(t, point);
}

void quadraticInterpolationBC::setCoefficients(const double& t0, const double& t1, const double& t2,
                                               const double* x0, const double* x1,
                                               const double* x2) {
    const double tS = lagTime(t0, t1);
    const double tE = lagTime(t1, t2);
    switch (checkTimeStepType(t0, t1, t2)) {
    case 2: // the newest time repeats the previous one: rest at the newest point
        restAt(t2, x2);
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
        toDim(x2, m_values.data());
        updateAcceleration(t2);
        evaluate(m_startTime);
        return;
    default: { // any other call: start on the line through the two older points
        m_startTime = tS;
        m_endTime = tE;
        toDim(x0, m_startValue.data());
        toDim(x1, m_values.data());
        const double dt = t1 - t0;
        for (int j = 0; j < m_dim; ++j) {
            if (dt > 1e-7) {
                m_startVelocity[j] = (m_values[j] - m_startValue[j]) / dt;
                m_startValue[j] += (tS - t0) * m_startVelocity[j];
            } else {
                m_startVelocity[j] = 0.0;
            }
        }
        toDim(x2, m_values.data());
        updateAcceleration(t2);
        evaluate(m_startTime);
        return;
    }
    }
}
