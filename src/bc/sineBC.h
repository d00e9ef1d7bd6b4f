#pragma once
// Harmonic motion (or force) per component about a centre (kind "sine"):
// value_j = c_j + A_j sin(omega_j tau + phi_j) with tau the time since the
// start, held still after the end time, the oscillating part ramped at the
// start and from the damp time on. Without ".centerValue" the Dirichlet
// components oscillate about the vertex's own location.

#include <cstdint>
#include <vector>

#include "bc/boundaryCondition.h"

class sineBC : public boundaryCondition {
public:
    sineBC();
    sineBC(reader& r, const std::string& name);

    void evaluate(const double& t) override;
    /// Takes the vertex location (d values) as centre of the Dirichlet components unless given.
    void setCoefficients(const double& t, const double* x) override;
    using boundaryCondition::setCoefficients;

    std::vector<double> m_amplitude;   // A, input units
    std::vector<double> m_phase;       // phi, rad (input in degrees)
    std::vector<double> m_frequency;   // omega, rad/s (input in cycles per second)
    std::vector<double> m_centerValue; // c
    bool m_centerGiven;

private:
    /// Sine and cosine of the argument (its bits) a component used last.
    struct harmonic {
        std::uint64_t argBits = 0;
        double sin = 0.0;
        double cos = 0.0;
        bool valid = false;
    };
    std::vector<harmonic> m_harmonics; // one per component (three)
};
