/*
 * Computes cable tension from an exponential in the strain, with linear damping added while the
 * cable is stretched. Both force overloads go through one inline helper, so single-point and array
 * results agree. The base class reads and converts the shared parameters, and m_T0 has to change
 * units in step with them.
 */
#include "material/exponentialCable.h"

#include <cmath>

#include "io/reader.h"

exponentialCable::exponentialCable() : materialModel(), m_T0(1.0), m_expCoeff(0.0) {}

exponentialCable::exponentialCable(reader& r, const std::string& prefix, double defaultEA)
    : materialModel(r, prefix, defaultEA), m_T0(1.0), m_expCoeff(0.0) {
    m_T0 = reader::read(r.input(), prefix + ".T0", 1.0);
    m_expCoeff = reader::read(r.input(), prefix + ".expCoeff", 0.0);
}

static inline double exponentialForce(double T0, double b, double xi, double eps, double epsDot) {
    // With T0 = 100, b = 2, eps = 0.5 and no strain rate this gives 100 (e - 1), about 171.8.
    // Below zero strain the damping term is dropped too.
    if (eps >= 0.0) return T0 * (std::exp(b * eps) - 1.0) + xi * epsDot;
    return 0.0;
}

void exponentialCable::getForce(const double& eps, const double& epsDot, double& T) {
    T = exponentialForce(m_T0, m_expCoeff, m_xi, eps, epsDot);
}

void exponentialCable::getForce(const int& n, const double& /*time*/, const double* eps,
                                const double* epsDot, double* T) {
    for (int i = 0; i < n; ++i)
        T[i] = exponentialForce(m_T0, m_expCoeff, m_xi, eps[i], epsDot[i]);
}

double exponentialCable::dTdEpsilon(const double& eps) {
    return m_T0 * m_expCoeff * std::exp(m_expCoeff * eps);
}

void exponentialCable::makeNonDim(const double& F, const double& tau, const double& L) {
    // m_T0 goes first because the base call clears the flag tested here.
    if (m_isDimensional) m_T0 /= F;
    materialModel::makeNonDim(F, tau, L);
}

void exponentialCable::makeDim(const double& F, const double& tau, const double& L) {
    if (!m_isDimensional) m_T0 *= F;
    materialModel::makeDim(F, tau, L);
}
