#include "material/biLinearCable.h"

#include <algorithm>
#include <cmath>

#include "io/reader.h"

biLinearCable::biLinearCable() : materialModel(), m_compressionScale(0.0) {}

biLinearCable::biLinearCable(reader& r, const std::string& prefix, double defaultEA)
    : materialModel(r, prefix, defaultEA), m_compressionScale(0.0) {
    m_compressionScale = reader::read(r.input(), prefix + ".compressionScale", 0.0);
}

static inline double biLinearForce(double EA, double xi, double scale, double eps, double epsDot) {
    double T = EA * eps + xi * epsDot;
    return eps < 0.0 ? T * scale : T;
}

void biLinearCable::getForce(const double& eps, const double& epsDot, double& T) {
    T = biLinearForce(m_EA, m_xi, m_compressionScale, eps, epsDot);
}

void biLinearCable::getForce(const int& n, const double& /*time*/, const double* eps,
                             const double* epsDot, double* T) {
    for (int i = 0; i < n; ++i)
        T[i] = biLinearForce(m_EA, m_xi, m_compressionScale, eps[i], epsDot[i]);
}

double biLinearCable::dampingCoefficient() const {
    return m_xi * std::max(1.0, std::fabs(m_compressionScale));
}
