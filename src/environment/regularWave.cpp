/*
 * Computes the water velocity, acceleration, density and surface elevation of a single sinusoidal
 * wave. The constructor reduces the input to a wave vector, a frequency, a velocity amplitude and
 * a pair of depth profiles, which the point loops then only read. The fluidState overload marks
 * the fluid as set and hands its arrays to the raw-array overload. Points under the still water
 * level get the ramped wave plus current, points above it get air and wind.
 */
#include "environment/regularWave.h"

#include <cmath>
#include <iostream>

#include "environment/fluidState.h"
#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"

namespace {

const double pi = 3.141592653589793;

void warnNot3D() {
    std::cout << " WARNING: This functionality is not covered. Wave loads can only be applied in "
                 "3D. Use dimensionNumber = 3; % (default) in the input file to activate."
              << std::endl;
    std::cout << " --- NO WAVE LOADS APPLIED --- " << std::endl;
}

} // namespace

double regularWave::sinh(const double& x) {
    return std::sinh(x);
}
double regularWave::cosh(const double& x) {
    return std::cosh(x);
}
double regularWave::deepWater(const double& x) {
    return std::exp(x);
}

regularWave::regularWave(reader& input) : waveModel(input) {
    std::istream& in = input.input();
    // The last gravity component points down and is negative, so -9.81 gives g = 9.81. The square
    // root for omega needs this sign.
    const double g = -m_globals->m_g.back();
    // The amplitude or the height; the wave vector, or the period and direction
    // (the wave number then follows from the dispersion relation at the depth).
    double height = 0.0, period = 0.0;
    const bool byHeight = reader::read(in, "wave.height", height);
    const bool byPeriod = reader::read(in, "wave.period", period);
    const bool byAmplitude = reader::read(in, "wave.amplitude", m_amplitude);
    const bool byVector = reader::read(in, "wave.k", m_waveVector);
    if (byHeight && byAmplitude)
        printer::fatalError("Give either wave.amplitude or wave.height, not both.");
    if (byPeriod && byVector) printer::fatalError("Give either wave.k or wave.period, not both.");
    if (byHeight) {
        // The negated comparison also rejects not-a-number, which would pass a plain height < 0
        // test.
        if (!(height >= 0.0) || !std::isfinite(height))
            printer::fatalBadValue("wave.height", height, "a wave height of zero or more metres");
        // Height runs from trough to crest, so a height of 3 m gives an amplitude of 1.5 m.
        m_amplitude = 0.5 * height;
    } else if (!byAmplitude) {
        printer::fatalNotFound("wave.amplitude",
                               "1.0; % (m) wave elevation amplitude (or wave.height)");
    }
    if (byPeriod) {
        if (!(period > 0.0) || !std::isfinite(period))
            printer::fatalBadValue("wave.period", period, "a positive period in s");
        const double beta = reader::read(in, "wave.direction", 0.0) * 0.017453292519943295;
        // Uses the depth as read, so it must come before the deep-water branch sets m_depth to 0.
        const double k = waveNumber(2.0 * pi / period, m_depth, g);
        m_waveVector = {k * std::cos(beta), k * std::sin(beta)};
    } else if (!byVector) {
        printer::fatalNotFound("wave.k",
                               "(0.1, 0.0); % (1/m) wave vector (kx, ky) (or wave.period)");
    }
    // Has to precede the indexing of both components below.
    printer::fatalCheckSize(int(m_waveVector.size()), 2, "wave.k");
    m_phase = reader::read(in, "wave.phase", 0.0) * 0.017453292519943295;

    m_waveNumber = std::sqrt(m_waveVector[0] * m_waveVector[0] + m_waveVector[1] * m_waveVector[1]);
    // Both would give a wave of not-a-number kinematics.
    if (!(m_waveNumber > 0.0)) printer::fatalError("wave.k must not be the zero vector.");
    if (!(m_depth > 0.0))
        printer::fatalError("wave.depth (or still water level - ground.level) must be positive "
                            "for a regular wave.");
    m_dirX = m_waveVector[0] / m_waveNumber;
    m_dirY = m_waveVector[1] / m_waveNumber;

    // Also needs the real depth: with m_depth already 0 the tanh, and so omega, would be zero and
    // the period infinite.
    m_omega = std::sqrt(g * m_waveNumber * std::tanh(m_waveNumber * m_depth));
    m_period = 2.0 * pi / m_omega;
    m_isActive = true;

    // The limit is one wavelength. For k = 0.1 that is 62.8 m: a depth of 100 m takes the exp
    // profiles, 30 m the sinh and cosh ones. With m_depth at 0 the profile argument in evaluate
    // becomes k (z - swl), which is 0 at the still water level and negative below.
    if (m_depth > 2.0 * pi / m_waveNumber) {
        m_depth = 0.0;
        m_deepWater = 1.0;
        m_velocityAmplitude = m_omega * m_amplitude;
        m_verticalProfile = &regularWave::deepWater;
        m_horizontalProfile = &regularWave::deepWater;
    } else {
        m_deepWater = 0.0;
        // Dividing by sinh(k h) makes the vertical velocity amplitude omega A at the still water
        // level, matching the surface motion, and zero at the bed where the argument is 0.
        m_velocityAmplitude = m_omega * m_amplitude / std::sinh(m_waveNumber * m_depth);
        m_verticalProfile = &regularWave::sinh;
        m_horizontalProfile = &regularWave::cosh;
    }
}

void regularWave::evaluate(const double& t, fluidState& fluid) {
    // Outside 3D only the densities are written; velocity, acceleration and both flags keep their
    // earlier values.
    if (m_globals->m_dimensionNumber != 3) {
        warnNot3D();
        densitiesByElevation(fluid.m_nPoints, fluid.m_positions.data(), fluid.m_density.data());
        return;
    }
    fluid.m_valuesSet = true;
    fluid.m_hasAcceleration = true;
    evaluate(t, fluid.m_nPoints, fluid.m_positions.data(), fluid.m_velocity.data(),
             fluid.m_acceleration.data(), fluid.m_density.data());
}

void regularWave::evaluate(const double& t, int n, const double* p, double* u, double* a,
                           double* rho) {
    const globals& settings = *m_globals;
    if (settings.m_dimensionNumber != 3) {
        warnNot3D();
        return;
    }
    const double swl = settings.m_stillWaterLevel;
    const double water = settings.m_rhoWater, air = settings.m_rhoAir;
    // Phase enters with a minus sign here, so theta below is k.x - omega t + phase, as in eta.
    const double psi = m_omega * t - m_phase;
    // Start ramp: r u with the acceleration r a + dr/dt u (r = 1 without one).
    double r = 1.0, dr = 0.0;
    ramp(t, r, dr);
    const double currentR = currentRamp(t);
    const double kx = m_waveVector[0], ky = m_waveVector[1], k = m_waveNumber;
    const double U = m_velocityAmplitude, w = m_omega;
    const double* x = p;
    const double* y = p + n;
    const double* z = p + 2 * n;
    for (int i = 0; i < n; ++i) {
        // The test uses the still water level, not the momentary surface: a point under a crest
        // but above that level counts as air, and a point exactly on it as water.
        if (z[i] <= swl) {
            const double theta = kx * x[i] + ky * y[i] - psi;
            const double zeta = k * (z[i] - swl + m_depth);
            const double c = std::cos(theta), s = std::sin(theta);
            const double uh = U * m_horizontalProfile(zeta);
            const double uv = U * m_verticalProfile(zeta);
            u[i] = m_dirX * uh * c;
            u[n + i] = m_dirY * uh * c;
            u[2 * n + i] = uv * s;
            // These are the time derivatives of the velocities above at a fixed point: theta falls
            // at rate omega, so cos becomes +omega sin and sin becomes -omega cos.
            a[i] = m_dirX * w * uh * s;
            a[n + i] = m_dirY * w * uh * s;
            a[2 * n + i] = -w * uv * c;
            if (r != 1.0)
                for (int j = 0; j < 3; ++j) {
                    // Acceleration goes first because the product rule needs the velocity before
                    // it is scaled by r.
                    a[j * n + i] = r * a[j * n + i] + dr * u[j * n + i];
                    u[j * n + i] *= r;
                }
            rho[i] = water;
            // Added after the wave ramp, so the current follows its own factor currentR and is not
            // scaled by r.
            if (m_hasCurrent) addCurrent(currentR, n, z[i], u + i);
        } else {
            u[i] = u[n + i] = u[2 * n + i] = 0.0;
            a[i] = a[n + i] = a[2 * n + i] = 0.0;
            rho[i] = air;
            if (m_hasWind) addWindToPoint(n, z[i], u + i);
        }
    }
}

// Shares psi and the ramp with evaluate, so crests coincide with the largest velocity along the
// wave direction. It has no dimension check.
void regularWave::eta(const double& t, int n, const double* x, const double* y, double* out) {
    const double psi = m_omega * t - m_phase;
    double r = 1.0, dr = 0.0;
    ramp(t, r, dr);
    for (int i = 0; i < n; ++i)
        out[i] = r * m_amplitude * std::cos(m_waveVector[0] * x[i] + m_waveVector[1] * y[i] - psi);
}

void regularWave::print() {
    std::cout << "Regular wave parameters: \n\t"
              << "Amplitude: " << m_amplitude << "\n\t"
              << "Period: " << m_period << "\n\t"
              << "Wave number: " << m_waveNumber << "\n\t"
              << "Phase (deg): " << 180.0 * m_phase / pi << "\n\t"
              << "Direction: (" << m_dirX << " " << m_dirY << "\n\t" << std::endl;
    waveModel::print();
}
