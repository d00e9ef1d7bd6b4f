#include "environment/springDampGround.h"

#include <cmath>

#include "io/printer.h"
#include "io/reader.h"

springDampGround::springDampGround(reader& input) : groundModel(input) {
    std::istream& in = input.input();
    m_stiffness = reader::read(in, "ground.stiffness", 0.0);
    m_dampingCoeff = reader::read(in, "ground.dampingCoeff", 1.0);
    m_frictionCoeff = reader::read(in, "ground.frictionCoeff", 0.0);
    m_vc = reader::read(in, "ground.vc", 0.001);
    m_keepGravity = reader::read(in, "ground.keepGravity", 0) != 0;
    m_oneWayDamping = reader::read(in, "ground.oneWayDamping", 0) != 0;
    // A negative stiffness or damping makes the damping a square root of a
    // negative number; vc divides the sliding speed.
    if (!(m_stiffness >= 0.0))
        printer::fatalBadValue("ground.stiffness", m_stiffness, "zero or positive [N/m^3]");
    if (!(m_dampingCoeff >= 0.0))
        printer::fatalBadValue("ground.dampingCoeff", m_dampingCoeff, "zero or positive");
    if (!(m_frictionCoeff >= 0.0))
        printer::fatalBadValue("ground.frictionCoeff", m_frictionCoeff, "zero or positive");
    if (!(m_vc > 0.0)) printer::fatalBadValue("ground.vc", m_vc, "a positive speed [m/s]");
}

void springDampGround::evaluatePoints(int n, const double& D, const double& gamma0,
                                      const double* positions, const double* velocities,
                                      double* force, const int& d, double* work) const {
    if (d < 2) return;
    const double K = m_stiffness * D;
    const double B = 2.0 * m_dampingCoeff * std::sqrt(gamma0 * K);
    const double* z = positions + (d - 1) * n;
    const double* uv = velocities + (d - 1) * n;
    double* fv = force + (d - 1) * n;
    for (int i = 0; i < n; ++i) {
        const double delta = m_level - z[i];
        if (delta < 0.0) continue;
        // Without friction the friction terms are zeros added to the force.
        if (m_frictionCoeff != 0.0)
            friction(n, i, d, m_frictionCoeff, m_vc, false, velocities, force);
        // One-way damping: none while the point moves out of the ground (u_v > 0).
        const double damping = (m_oneWayDamping && uv[i] > 0.0) ? 0.0 : B * uv[i];
        double contact = K * delta - damping;
        // Within the smoothing band spring and damper rise as s^2 (3 - 2 s), s = delta / band:
        // the force and its derivative in the penetration are continuous at the level.
        if (delta < m_smoothDepth) {
            const double s = delta / m_smoothDepth;
            contact *= s * s * (3.0 - 2.0 * s);
        }
        fv[i] = m_keepGravity ? fv[i] + contact : contact;
    }
    averageVertical(n, fv, work);
}

double springDampGround::restingPenetration(double w, double D) const {
    const double K = m_stiffness * D;
    if (!m_keepGravity || !(K > 0.0) || !(w > 0.0)) return 0.0;
    return w / K;
}
