#pragma once
// Long-crested irregular sea: a sum of linear (Airy) components that all travel
// in one direction beta (degrees from the x axis, "wave.direction"),
//   eta(x, y, t) = sum_j A_j cos(theta_j),
//   theta_j = k_j (x cos beta + y sin beta) - omega_j t + phi_j,
// each with its wave number from the dispersion relation omega^2 = g k tanh(k h)
// and the kinematics of regularWave (the same phase convention: one component
// of amplitude A, wave vector k and phase phi is the regular wave of those
// values). The components come from a spectrum of significant height Hs and
// peak period Tp ("JONSWAP" with peak enhancement gamma, or
// "PiersonMoskowitz"), or from an elevation time series at the origin.
//
// Components of a spectrum, over the frequency range [f0, f1]:
//   randomPhase   N frequencies at the centres of equal bins, A_j = sqrt(2 S(omega_j) d omega)
//   equalEnergy   N bins of equal energy m0 / N, omega_j at the middle of each bin's energy,
//                 A_j = sqrt(2 m0 / N)
// and the phases phi_j uniform in [0, 2 pi) from a Mersenne twister with the
// given seed (the same seed gives the same sea on every machine). The spectrum
// is scaled so that its variance over all frequencies is Hs^2 / 16.
//
// A time series (two columns: time in s at equal spacing, elevation in m)
// becomes its discrete Fourier components: the sea repeats it with its length
// as period, and the elevation at the origin passes through every sample.
//
// Deeper than one wavelength the component is a deep-water wave (exp profiles),
// as for the regular wave. "wave.rampTime" ramps the whole sea in (waveModel).
// A 2-D run sees the sea in its x-z plane (y = 0): the x and vertical motion.
//
// "wave.kinematics" = table (the default) interpolates velocity and acceleration
// from a waveTable built to the relative tolerance "wave.tableTolerance"
// (1e-3); direct sums every component at every point.

#include <atomic>
#include <memory>
#include <vector>

#include "environment/waveModel.h"
#include "environment/waveTable.h"

class irregularWave : public waveModel {
public:
    /// Reads the spectrum or the time series and builds the components.
    explicit irregularWave(reader& input);

    void evaluate(const double& t, fluidState& fluid) override;
    /// Wave velocity, acceleration and density at n points (component-major, d
    /// rows: a 2-D run is the plane y = 0, x and z; a 1-D run gets no wave motion).
    void evaluate(const double& t, int n, const double* positions, double* velocity,
                  double* acceleration, double* density) override;
    void eta(const double& t, int n, const double* x, const double* y, double* out) override;
    void print() override;

    /// Spectral density S(omega) [m^2 s] of the named spectrum, before scaling:
    /// Pierson-Moskowitz (5/16) Hs^2 wp^4 / w^5 exp(-5/4 (wp/w)^4), JONSWAP that
    /// times gamma^exp(-(w - wp)^2 / (2 sigma^2 wp^2)), sigma 0.07 below wp and 0.09 above.
    static double spectrum(bool jonswap, double omega, double Hs, double omegaP, double gamma);

    /// One component: amplitude, angular frequency, wave number, phase (radians),
    /// and its depth profile (exp profiles when deeper than one wavelength); the
    /// table takes the same list.
    using component = waveTable::wave;

    std::vector<component> m_components;
    /// The tabulated kinematics; null for the direct sum.
    std::unique_ptr<waveTable> m_table;
    double m_dirX;
    double m_dirY;
    double m_Hs;
    double m_Tp;

    /// Unramped horizontal and vertical velocity and acceleration of the sum at
    /// distance s along the direction and height z (absolute) under water.
    void directSum(double t, double s, double z, double& uh, double& uz, double& ah,
                   double& az) const;

private:
    std::atomic<bool> m_warnedFallback{false};
    void finishPoint(double currentR, int n, int i, double z, double r, double dr, double uh,
                     double uz, double ah, double az, double* u, double* a, double* rho);
    void warnFallbacks();
    /// One line on the table's grid.
    void printTable() const;
    void fromSpectrum(reader& input);
    void fromTimeSeries(reader& input, const std::string& path);
    void addComponent(double amplitude, double omega, double phase);
};
