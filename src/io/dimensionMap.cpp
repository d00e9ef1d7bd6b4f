/*
 * Converts arrays in place between physical and non-dimensional units, for quantities such as
 * position, force and momentum. set derives the velocity, momentum and time scales from length,
 * mass and force, and the conversions then only read the stored scales. Each pair multiplies one
 * way and divides the other, so it undoes itself up to rounding, except the momentum pair that
 * takes an extra factor s.
 */
#include "io/dimensionMap.h"

#include <cmath>

dimensionMap::dimensionMap(const double& r)
    : m_lengthScale(1.0), m_massScale(1.0), m_forceScale(1.0), m_origin(3, 0.0),
      m_velocityScale(1.0), m_momentumScale(1.0), m_timeScale(1.0), m_extraValue(r) {}

dimensionMap::dimensionMap(const double& L, const double& m, const double& F,
                           std::vector<double> origin, const double& r) {
    set(L, m, F, origin, r);
}

void dimensionMap::set(const double& L, const double& m, const double& F,
                       std::vector<double> origin, const double& r) {
    m_lengthScale = L;
    m_massScale = m;
    m_forceScale = F;
    m_origin = origin;
    m_extraValue = r;
    // The velocity scale comes first because the two scales below use it. With L = 10, m = 4 and F
    // = 400 it is sqrt(100) = 10, so the momentum scale is 40 and the time scale 1. F / m must be
    // positive, as the time scale divides by this root.
    m_velocityScale = std::sqrt(F / m);
    m_momentumScale = m * m_velocityScale;
    m_timeScale = L / m_velocityScale;
}

// Each conversion forms its factor first and then applies it to the value.

void dimensionMap::makeDimPosition(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = v[i] * m_lengthScale;
}
void dimensionMap::makeNonDimPosition(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = v[i] / m_lengthScale;
}
void dimensionMap::makeDimVelocity(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = v[i] * m_velocityScale;
}
void dimensionMap::makeNonDimVelocity(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = v[i] / m_velocityScale;
}
void dimensionMap::makeDimForce(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = v[i] * m_forceScale;
}
void dimensionMap::makeNonDimForce(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = v[i] / m_forceScale;
}
void dimensionMap::makeDimTorque(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = (m_forceScale * m_lengthScale) * v[i];
}
void dimensionMap::makeNonDimTorque(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = (1.0 / (m_forceScale * m_lengthScale)) * v[i];
}
void dimensionMap::makeDimForcePerMeter(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = (m_forceScale / m_lengthScale) * v[i];
}
void dimensionMap::makeNonDimForcePerMeter(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = (m_lengthScale / m_forceScale) * v[i];
}
// The factor is formed from m_massScale and m_velocityScale, so changing m_momentumScale alone
// does not reach the momentum conversions.
void dimensionMap::makeDimMomentum(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = v[i] * (m_massScale * m_velocityScale);
}
void dimensionMap::makeNonDimMomentum(const int& n, double* v) const {
    for (int i = 0; i < n; ++i)
        v[i] = v[i] / (m_massScale * m_velocityScale);
}
void dimensionMap::makeDimMomentumAndScale(const int& n, double* v, const double& s) const {
    for (int i = 0; i < n; ++i)
        v[i] = ((m_massScale * m_velocityScale) * s) * v[i];
}
// s multiplies here as well as in makeDimMomentumAndScale, so undoing that call needs 1 / s. With
// m c = 40, v = 2 and s = 0.5 become 40 there, and 40 with s = 2 becomes 2 here.
void dimensionMap::makeNonDimMomentumAndScale(const int& n, double* v, const double& s) const {
    for (int i = 0; i < n; ++i)
        v[i] = (v[i] * s) / (m_massScale * m_velocityScale);
}
