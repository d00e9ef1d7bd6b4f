#include "bc/coupledMotionBC.h"

#include <algorithm>

namespace {

// Coincident coupling times: no slope or curve can be drawn through them.
constexpr double timeTolerance = 1e-7;

} // namespace

coupledMotionBC::coupledMotionBC()
    : boundaryCondition(), m_quadFactor(0.5), m_nValues(0),
      m_hermite(false), m_hostTimes{0.0, 0.0, 0.0} {}

coupledMotionBC::coupledMotionBC(reader& r, const std::string& name)
    : boundaryCondition(r, name), m_quadFactor(0.5), m_nValues(0),
      m_hermite(false), m_hostTimes{0.0, 0.0, 0.0} {}

void coupledMotionBC::resizeMotion(int n) {
    m_nValues = n;
    m_startValue.resize(n, 0.0);
    m_startVelocity.resize(n, 0.0);
    m_acceleration.resize(n, 0.0);
    m_values.resize(n, 0.0);
    m_velocities.resize(n, 0.0);
    m_carryValue.assign(m_startValue.begin(), m_startValue.end());
    m_carryVelocity.assign(n, 0.0);
    m_hostValues.assign(3 * n, 0.0);
    m_hostRates.assign(3 * n, 0.0);
    m_placed.assign(3 * n, 0.0);
}

void coupledMotionBC::quadraticAt(double t, double* x, double* v) const {
    const double tau = std::max(0.0, std::min(m_endTime, t) - m_startTime);
    for (int j = 0; j < m_nValues; ++j) {
        x[j] =
            m_startValue[j] + (m_startVelocity[j] + m_quadFactor * m_acceleration[j] * tau) * tau;
        v[j] = m_startVelocity[j] + m_acceleration[j] * tau;
    }
}

void coupledMotionBC::hermiteAt(double t, double* x, double* v) const {
    t = std::max(m_startTime, std::min(m_endTime, t));
    // The piece of host times that holds t: [t0, t1] before t1, else [t1, t2].
    const int a = (t < m_hostTimes[1] && m_hostTimes[1] - m_hostTimes[0] > timeTolerance) ? 0 : 1;
    const double h = m_hostTimes[a + 1] - m_hostTimes[a];
    const double* pa = &m_hostValues[a * m_nValues];
    const double* pb = &m_hostValues[(a + 1) * m_nValues];
    const double* va = &m_hostRates[a * m_nValues];
    const double* vb = &m_hostRates[(a + 1) * m_nValues];
    if (!(h > timeTolerance)) {
        std::copy(pb, pb + m_nValues, x);
        std::copy(vb, vb + m_nValues, v);
        return;
    }
    const double s = (t - m_hostTimes[a]) / h;
    const double s2 = s * s, s3 = s2 * s;
    const double h00 = 2.0 * s3 - 3.0 * s2 + 1.0, h10 = s3 - 2.0 * s2 + s;
    const double h01 = 3.0 * s2 - 2.0 * s3, h11 = s3 - s2;
    const double d00 = (6.0 * s2 - 6.0 * s) / h, d10 = 3.0 * s2 - 4.0 * s + 1.0;
    const double d11 = 3.0 * s2 - 2.0 * s;
    for (int j = 0; j < m_nValues; ++j) {
        x[j] = h00 * pa[j] + h10 * h * va[j] + h01 * pb[j] + h11 * h * vb[j];
        v[j] = d00 * (pa[j] - pb[j]) + d10 * va[j] + d11 * vb[j];
    }
}

void coupledMotionBC::evaluate(const double& t) {
    if (m_hermite)
        hermiteAt(t, m_values.data(), m_velocities.data());
    else
        quadraticAt(t, m_values.data(), m_velocities.data());
}

void coupledMotionBC::updateAcceleration(const double& t) {
    const double dt = t - m_startTime;
    for (int j = 0; j < m_nValues; ++j)
        m_acceleration[j] =
            (m_values[j] - m_startValue[j] - m_startVelocity[j] * dt) / (m_quadFactor * dt * dt);
}

void coupledMotionBC::restAtPlaced(const double& t, const double* p) {
    m_hermite = false;
    m_startTime = t;
    m_endTime = t;
    std::copy(p, p + m_nValues, m_startValue.begin());
    std::fill(m_startVelocity.begin(), m_startVelocity.end(), 0.0);
    std::fill(m_acceleration.begin(), m_acceleration.end(), 0.0);
    m_carryValue = m_startValue;
    std::fill(m_carryVelocity.begin(), m_carryVelocity.end(), 0.0);
}

void coupledMotionBC::setCoefficients(const double& t0, const double& t1, const double& t2,
                                      const double* x0, const double* x1, const double* x2) {
    const double tS = lagTime(t0, t1);
    const double tE = lagTime(t1, t2);
    const int n = m_nValues;
    double* p0 = m_placed.data();
    double* p1 = p0 + n;
    double* p2 = p1 + n;
    // The newest level last: a body keeps the newest pose.
    place(x0, p0);
    place(x1, p1);
    place(x2, p2);
    m_hermite = false;
    switch (checkTimeStepType(t0, t1, t2)) {
    case 2: // the newest time repeats the previous one: rest at the newest point
        restAtPlaced(t2, p2);
        evaluate(m_startTime);
        return;
    case 0: // the new interval follows the previous one: start from the carried state
        m_startValue = m_carryValue;
        m_startVelocity = m_carryVelocity;
        m_startTime = tS;
        [[fallthrough]];
    case 1: // same start as before: keep the start state, refit the target
        m_endTime = tE;
        break;
    default: { // any other call: start on the line through the two older points
        m_startTime = tS;
        m_endTime = tE;
        const double dt = t1 - t0;
        for (int j = 0; j < n; ++j) {
            if (dt > timeTolerance) {
                m_startVelocity[j] = (p1[j] - p0[j]) / dt;
                m_startValue[j] = p0[j] + (tS - t0) * m_startVelocity[j];
            } else {
                m_startValue[j] = p0[j];
                m_startVelocity[j] = 0.0;
            }
        }
        break;
    }
    }
    std::copy(p2, p2 + n, m_values.begin());
    updateAcceleration(t2);

    // The carried state: the value reached at tE and the rate at tE of the
    // quadratic through the three host points. While the older two times
    // coincide (the first step from rest) the motion's own rate is carried:
    // it is exact for a host that starts at rest with constant acceleration.
    quadraticAt(tE, m_carryValue.data(), m_carryVelocity.data());
    if (t1 - t0 > timeTolerance) {
        const double d01 = t0 - t1, d02 = t0 - t2, d12 = t1 - t2;
        const double l0 = ((tE - t1) + (tE - t2)) / (d01 * d02);
        const double l1 = ((tE - t0) + (tE - t2)) / (-d01 * d12);
        const double l2 = ((tE - t0) + (tE - t1)) / (d02 * d12);
        for (int j = 0; j < n; ++j)
            m_carryVelocity[j] = l0 * p0[j] + l1 * p1[j] + l2 * p2[j];
    }
    evaluate(m_startTime);
}

void coupledMotionBC::setCoefficients(const double& t0, const double& t1, const double& t2,
                                      const double* x0, const double* x1, const double* x2,
                                      const double* v0, const double* v1, const double* v2) {
    if (checkTimeStepType(t0, t1, t2) == 2) {
        setCoefficients(t0, t1, t2, x0, x1, x2);
        return;
    }
    const int n = m_nValues;
    const double* x[3] = {x0, x1, x2};
    const double* v[3] = {v0, v1, v2};
    const double times[3] = {t0, t1, t2};
    for (int level = 0; level < 3; ++level) {
        place(x[level], &m_hostValues[level * n]);
        placeRates(x[level], v[level], &m_hostRates[level * n]);
        m_hostTimes[level] = times[level];
    }
    m_hermite = true;
    m_startTime = lagTime(t0, t1);
    m_endTime = lagTime(t1, t2);
    // The quadratic members describe the motion at the start for inspection;
    // evaluate uses the Hermite pieces.
    hermiteAt(m_startTime, m_startValue.data(), m_startVelocity.data());
    std::fill(m_acceleration.begin(), m_acceleration.end(), 0.0);
    hermiteAt(m_endTime, m_carryValue.data(), m_carryVelocity.data());
    evaluate(m_startTime);
}
