#include "material/asymptoticCable.h"

#include <cmath>

#include "io/reader.h"

asymptoticCable::asymptoticCable() : materialModel(), m_compressionScale(0.0), m_offset(0.0) {}

asymptoticCable::asymptoticCable(reader& r, const std::string& prefix, double defaultEA)
    : materialModel(r, prefix, defaultEA), m_compressionScale(0.0), m_offset(0.0) {
    m_compressionScale = reader::read(r.input(), prefix + ".compressionScale", 0.0);
    // Default offset from EA as just read, in physical units.
    m_offset = reader::read(r.input(), prefix + ".offset", 1.0 / m_EA);
}

// k (eps - a tanh(eps / a)) with k = EA in tension and EA * scale in
// compression; the damping term acts in tension only.
static inline double asymptoticForce(double EA, double xi, double scale, double a, double eps,
                                     double epsDot) {
    if (eps >= 0.0) return EA * (eps - a * std::tanh(eps / a)) + xi * epsDot;
    return EA * scale * (eps - a * std::tanh(eps / a));
}

void asymptoticCable::getForce(const double& eps, const double& epsDot, double& T) {
    T = asymptoticForce(m_EA, m_xi, m_compressionScale, m_offset, eps, epsDot);
}

void asymptoticCable::getForce(const int& n, const double& /*time*/, const double* eps,
                               const double* epsDot, double* T) {
    for (int i = 0; i < n; ++i)
        T[i] = asymptoticForce(m_EA, m_xi, m_compressionScale, m_offset, eps[i], epsDot[i]);
}
