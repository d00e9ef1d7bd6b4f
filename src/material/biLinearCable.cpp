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

// The same with the switch spread over 0 <= eps <= band: the factor rises from
// scale to 1 as the smooth step s^2 (3 - 2 s), s = eps / band, so that the
// tension and its derivative in the strain are continuous.
static inline double smoothForce(double EA, double xi, double scale, double band, double eps,
                                 double epsDot) {
    const double T = EA * eps + xi * epsDot;
    if (eps >= band) return T;
    if (eps <= 0.0) return T * scale;
    const double s = eps / band;
    return T * (scale + (1.0 - scale) * s * s * (3.0 - 2.0 * s));
}

void biLinearCable::getForce(const double& eps, const double& epsDot, double& T) {
    T = m_smoothStrain > 0.0
            ? smoothForce(m_EA, m_xi, m_compressionScale, m_smoothStrain, eps, epsDot)
            : biLinearForce(m_EA, m_xi, m_compressionScale, eps, epsDot);
}

void biLinearCable::getForce(const int& n, const double& /*time*/, const double* eps,
                             const double* epsDot, double* T) {
    if (m_smoothStrain > 0.0) {
        for (int i = 0; i < n; ++i)
            T[i] = smoothForce(m_EA, m_xi, m_compressionScale, m_smoothStrain, eps[i], epsDot[i]);
        return;
    }
    for (int i = 0; i < n; ++i)
        T[i] = biLinearForce(m_EA, m_xi, m_compressionScale, eps[i], epsDot[i]);
}

double biLinearCable::dampingCoefficient() const {
    return m_xi * std::max(1.0, std::fabs(m_compressionScale));
}
