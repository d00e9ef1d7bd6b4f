/*
 * Adds friction, an exponential repulsion and one-sided damping to the points of a line near or
 * below the ground level, working in place on the load already in force.
 */
#include "environment/exponentialGround.h"

#include <algorithm>
#include <cmath>

#include "io/printer.h"
#include "io/reader.h"

exponentialGround::exponentialGround(reader& input) : groundModel(input) {
    std::istream& in = input.input();
    m_stiffness = reader::read(in, "ground.stiffness", 0.0);
    m_dampingCoeff = reader::read(in, "ground.dampingCoeff", 1.0);
    m_frictionCoeff = reader::read(in, "ground.frictionCoeff", 0.0);
    m_vc = reader::read(in, "ground.vc", 0.001);
    if (!(m_frictionCoeff >= 0.0))
        printer::fatalBadValue("ground.frictionCoeff", m_frictionCoeff, "zero or positive");
    if (!(m_vc > 0.0)) printer::fatalBadValue("ground.vc", m_vc, "a positive speed [m/s]");
}

void exponentialGround::evaluatePoints(int n, const double& D, const double&,
                                       const double* positions, const double* velocities,
                                       double* force, const int& d, double*) const {
    if (d < 2) return;
    const double* z = positions + (d - 1) * n;
    const double* uv = velocities + (d - 1) * n;
    double* fv = force + (d - 1) * n;
    for (int i = 0; i < n; ++i) {
        const double delta = m_level - z[i];
        // With D = 0.1 and the level at -50, a point at z = -49.95 has delta = -0.05 and is in
        // contact, while one at -49.8 has -0.2 and is skipped.
        if (delta < -D) continue;
        // Friction must come first: it takes its downward load from force, which the next two
        // statements change.
        friction(n, i, d, m_frictionCoeff, m_vc, true, velocities, force);
        fv[i] += std::exp(m_stiffness * delta) * std::fabs(fv[i]);
        fv[i] += std::cosh(std::min(0.0, m_dampingCoeff * uv[i])) - 1.0;
    }
}
