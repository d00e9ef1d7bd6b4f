/*
 * Evaluates a sine per component and its time derivative, ramps both, then adds the centre. The
 * constructor converts the inputs to radians once, and setCoefficients may replace the centre by
 * the vertex location before evaluation.
 */
#include "bc/sineBC.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "numerics/matrixOp.h"

sineBC::sineBC() : boundaryCondition(), m_centerGiven(false), m_harmonics(3) {}

sineBC::sineBC(reader& r, const std::string& name)
    : boundaryCondition(r, name), m_centerGiven(false) {
    bool found = false;
    m_amplitude = readThree(r, name + ".amplitude", 0.0, found);
    m_phase = readThree(r, name + ".phase", 0.0, found);
    m_frequency = readThree(r, name + ".frequency", 0.0, found);
    m_centerValue = readThree(r, name + ".centerValue", 0.0, m_centerGiven);
    for (int j = 0; j < 3; ++j) {
        // A phase of 90 degrees becomes 1.5708 rad, and 0.5 cycles per second becomes 3.1416
        // rad/s.
        m_phase[j] *= 0.017453292519943295;
        m_frequency[j] *= 2.0 * 3.141592653589793;
    }
    matrixOp::projectToDim(m_dim, m_amplitude);
    matrixOp::projectToDim(m_dim, m_phase);
    matrixOp::projectToDim(m_dim, m_frequency);
    matrixOp::projectToDim(m_dim, m_centerValue);
    m_harmonics.assign(3, harmonic());
}

void sineBC::setCoefficients(const double& /*t*/, const double* x) {
    if (m_centerGiven) return;
    for (int j = 0; j < m_dim; ++j)
        if (m_typeWords[j] == "dirichlet") m_centerValue[j] = x[j];
}

void sineBC::evaluate(const double& t) {
    // Clamped at both ends: zero before the start, the full duration after the end time.
    const double tau = std::max(0.0, std::min(m_endTime, t) - m_startTime);
    if (int(m_harmonics.size()) < m_dim) m_harmonics.resize(m_dim);
    for (int j = 0; j < m_dim; ++j) {
        const double arg = m_frequency[j] * tau + m_phase[j];
        // Components of one frequency and phase share their argument, and repeated
        // times repeat it: the sine and cosine of an argument seen last are reused.
        std::uint64_t bits;
        // Comparing bit patterns reuses a result only for an identical argument, with no
        // tolerance.
        std::memcpy(&bits, &arg, sizeof bits);
        harmonic& h = m_harmonics[j];
        if (!h.valid || h.argBits != bits) {
            // The previous component was brought up to date earlier in this loop, so its entry
            // belongs to the current time.
            if (j > 0 && m_harmonics[j - 1].argBits == bits) {
                h = m_harmonics[j - 1];
            } else {
                h.sin = std::sin(arg);
                h.cos = std::cos(arg);
                h.argBits = bits;
                h.valid = true;
            }
        }
        m_values[j] = m_amplitude[j] * h.sin;
        m_velocities[j] = m_frequency[j] * m_amplitude[j] * h.cos;
    }
    // The ramp is applied before the centre is added, so it scales the oscillation and never the
    // centre.
    setRampedValues(tau, m_values.data(), m_velocities.data());
    for (int j = 0; j < m_dim; ++j)
        m_values[j] += m_centerValue[j];
}
