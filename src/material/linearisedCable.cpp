/*
 * Computes a tension that is affine in the strain and independent of the strain rate, in a point
 * form and an array form that repeat the same formula.
 */
#include "material/linearisedCable.h"

#include "io/reader.h"

linearisedCable::linearisedCable() : materialModel(), m_eps0(1.0) {}

linearisedCable::linearisedCable(reader& r, const std::string& prefix, double defaultEA)
    : materialModel(r, prefix, defaultEA), m_eps0(1.0) {
    m_eps0 = reader::read(r.input(), prefix + ".eps0", 1.0);
}

void linearisedCable::getForce(const double& eps, const double& /*epsDot*/, double& T) {
    // Zero strain still carries m_EA * m_eps0: with EA = 1000 and m_eps0 = 0.2, eps = 0 gives 200
    // and eps = 0.5 gives 300.
    T = m_EA * m_eps0 * (1.0 + eps);
}

void linearisedCable::getForce(const int& n, const double& /*time*/, const double* eps,
                               const double* /*epsDot*/, double* T) {
    for (int i = 0; i < n; ++i)
        T[i] = m_EA * m_eps0 * (1.0 + eps[i]);
}

double linearisedCable::dampingCoefficient() const {
    return 0.0; // the strain rate does not enter the law
}
