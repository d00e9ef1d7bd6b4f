#pragma once
// Linear (Airy) regular wave of amplitude A and wave vector (k_x, k_y) over a
// depth h, with a uniform current below and a uniform wind above the still
// water level. omega follows the linear dispersion relation
// omega^2 = g k tanh(k h). Deeper than one wavelength (h > 2 pi / k) the wave
// is deep-water: h is set to 0 and both depth profiles are exp.
// Wave kinematics exist in dimension 3 only; in other dimensions evaluate
// warns and sets densities by elevation alone.

#include <vector>

#include "environment/waveModel.h"

class regularWave : public waveModel {
public:
    /// Reads "wave.amplitude" and "wave.k" (both mandatory) and "wave.phase" (degrees).
    explicit regularWave(reader& input);

    void evaluate(const double& t, fluidState& fluid) override;
    /// Wave velocity, acceleration and density at n points (component-major, d = 3).
    void evaluate(const double& t, int n, const double* positions, double* velocity,
                  double* acceleration, double* density) override;
    /// eta_i = A cos(k_x x_i + k_y y_i - omega t + phase).
    void eta(const double& t, int n, const double* x, const double* y, double* out) override;
    void print() override;

    static double sinh(const double& x);
    static double cosh(const double& x);
    static double deepWater(const double& x);

    double m_period;
    double m_omega;
    double m_amplitude;
    std::vector<double> m_waveVector;
    double m_waveNumber;
    double m_phase;
    double m_velocityAmplitude;
    double m_dirX;
    double m_dirY;
    double m_deepWater;
    double (*m_verticalProfile)(const double&);
    double (*m_horizontalProfile)(const double&);
};
