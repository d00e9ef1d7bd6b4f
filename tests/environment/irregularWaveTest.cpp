// Irregular seas against their spectra and the regular wave; waves given by
// height and period; the start ramp.

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "environment/irregularWave.h"
#include "environment/regularWave.h"
#include "inputFile.h"
#include "io/globals.h"

namespace {

const double pi = 3.141592653589793;
const double g = 9.81;

void set3D() {
    tarvoTest::setSettings(3, {0, 0, -g}, 1025.0, 1.2, 0.0);
}

double componentVariance(const irregularWave& w) {
    double m0 = 0.0;
    for (const auto& c : w.m_components)
        m0 += 0.5 * c.amplitude * c.amplitude;
    return m0;
}

struct seaCase {
    const char* keys;
    double Hs;
};

class irregularSpectrum : public ::testing::TestWithParam<seaCase> {};

// The components carry the spectrum's variance Hs^2 / 16 (the default frequency
// range holds all but a few tenths of a percent of it), whichever spectrum and
// component method; the elevation's time average of eta^2 follows.
TEST_P(irregularSpectrum, variancePerComponentsIsHsSquaredOver16) {
    set3D();
    const seaCase c = GetParam();
    tarvoTest::inputFile in(std::string("wave.type = irregular;\nwave.depth = 150;\n") + c.keys);
    irregularWave w(in.r);
    EXPECT_NEAR(componentVariance(w) / (c.Hs * c.Hs / 16.0), 1.0, 0.01);

    // Sampled over 3 hours at the origin: the same variance within a few percent.
    double sum = 0.0;
    const int n = 10800;
    const double x = 0.0, y = 0.0;
    for (int i = 0; i < n; ++i) {
        double e = 0.0;
        w.eta(i * 1.0, 1, &x, &y, &e);
        sum += e * e;
    }
    EXPECT_NEAR(sum / n / (c.Hs * c.Hs / 16.0), 1.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    spectra, irregularSpectrum,
    ::testing::Values(seaCase{"wave.Hs = 6;\nwave.Tp = 10;\n", 6.0},
                      seaCase{"wave.Hs = 6;\nwave.Tp = 10;\nwave.gamma = 1;\n", 6.0},
                      seaCase{"wave.spectrum = PiersonMoskowitz;\nwave.Hs = 3;\nwave.Tp = 8;\n",
                              3.0},
                      seaCase{"wave.Hs = 6;\nwave.Tp = 12;\nwave.componentMethod = equalEnergy;\n"
                              "wave.components = 100;\n",
                              6.0}));

// The peak of a JONSWAP spectrum is gamma times the Pierson-Moskowitz value of
// the same Hs and Tp before scaling.
TEST(irregularWave, jonswapPeakEnhancement) {
    const double wp = 2 * pi / 10.0;
    EXPECT_NEAR(irregularWave::spectrum(true, wp, 6.0, wp, 3.3) /
                    irregularWave::spectrum(false, wp, 6.0, wp, 3.3),
                3.3, 1e-12);
}

// One component of an irregular sea is the regular wave of its amplitude,
// frequency (through the wave number of the dispersion relation), direction and
// phase: same velocities, accelerations and elevation.
TEST(irregularWave, oneComponentIsTheRegularWave) {
    set3D();
    tarvoTest::inputFile seaInput("wave.Hs = 4;\nwave.Tp = 9;\nwave.components = 1;\n"
                                  "wave.direction = 30;\nwave.depth = 60;\nwave.seed = 7;\n"
                                  "wave.kinematics = direct;\n");
    irregularWave sea(seaInput.r);
    ASSERT_EQ(sea.m_components.size(), 1u);
    const auto c = sea.m_components[0];
    const double kx = c.k * std::cos(pi / 6), ky = c.k * std::sin(pi / 6);
    char keys[300];
    std::snprintf(keys, sizeof keys,
                  "wave.amplitude = %.17g;\nwave.k = [%.17g, %.17g];\nwave.phase = %.17g;\n"
                  "wave.depth = 60;\n",
                  c.amplitude, kx, ky, c.phase * 180 / pi);
    tarvoTest::inputFile regularInput(keys);
    regularWave regular(regularInput.r);
    EXPECT_NEAR(regular.m_omega, c.omega, 1e-12 * c.omega);

    const int n = 4;
    std::vector<double> p{0, 13, -40, 100, 0, 7, 21, -3, -1, -20, -59, -0.5};
    std::vector<double> u(3 * n), a(3 * n), rho(n), ur(3 * n), ar(3 * n), rhor(n);
    for (double t : {0.0, 2.5, 31.0}) {
        sea.evaluate(t, n, p.data(), u.data(), a.data(), rho.data());
        regular.evaluate(t, n, p.data(), ur.data(), ar.data(), rhor.data());
        for (int i = 0; i < 3 * n; ++i) {
            EXPECT_NEAR(u[i], ur[i], 1e-9) << "velocity " << i << " at t = " << t;
            EXPECT_NEAR(a[i], ar[i], 1e-9) << "acceleration " << i << " at t = " << t;
        }
        std::vector<double> e(n), er(n);
        sea.eta(t, n, p.data(), p.data() + n, e.data());
        regular.eta(t, n, p.data(), p.data() + n, er.data());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(e[i], er[i], 1e-9);
    }
}

// A wave by height and period: amplitude H/2, wave number from the dispersion
// relation at the depth, along the direction.
TEST(regularWave, heightAndPeriodGiveTheDispersionWaveNumber) {
    set3D();
    for (double depth : {5.0, 40.0, 400.0}) {
        tarvoTest::inputFile in("wave.height = 6;\nwave.period = 10;\nwave.direction = 90;\n"
                                "wave.depth = " +
                                std::to_string(depth) + ";\n");
        regularWave w(in.r);
        const double omega = 2 * pi / 10.0, k = w.m_waveNumber;
        EXPECT_DOUBLE_EQ(w.m_amplitude, 3.0);
        EXPECT_NEAR(omega * omega, g * k * std::tanh(k * depth), 1e-12);
        EXPECT_NEAR(w.m_omega, omega, 1e-12);
        EXPECT_NEAR(w.m_dirX, 0.0, 1e-15);
        EXPECT_NEAR(w.m_dirY, 1.0, 1e-15);
    }
}

// The ramp (1 - cos(pi t / T)) / 2 is continuous with its rate at both ends (C1),
// its rate is the derivative of the factor, and a ramped wave starts from rest.
TEST(waveModel, rampIsC1AndStartsFromRest) {
    set3D();
    tarvoTest::inputFile in("wave.amplitude = 1;\nwave.k = [0.05, 0];\nwave.depth = 50;\n"
                            "wave.rampTime = 20;\n");
    regularWave w(in.r);
    double r, dr, r1, dr1;
    w.ramp(0.0, r, dr);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(dr, 0.0);
    w.ramp(1e-7, r, dr);
    EXPECT_LT(r, 1e-12);
    EXPECT_LT(dr, 1e-8);
    w.ramp(20.0 - 1e-7, r, dr);
    w.ramp(20.0, r1, dr1);
    EXPECT_NEAR(r, 1.0, 1e-12);
    EXPECT_NEAR(dr, 0.0, 1e-7);
    EXPECT_EQ(r1, 1.0);
    EXPECT_EQ(dr1, 0.0);
    for (double t : {3.0, 10.0, 17.0}) {
        double rp, drp, rm, drm;
        w.ramp(t + 1e-5, rp, drp);
        w.ramp(t - 1e-5, rm, drm);
        w.ramp(t, r, dr);
        EXPECT_NEAR(dr, (rp - rm) / 2e-5, 1e-8);
    }
    // The velocity follows r u and the acceleration d(r u)/dt.
    tarvoTest::inputFile plainInput("wave.amplitude = 1;\nwave.k = [0.05, 0];\nwave.depth = 50;\n");
    regularWave plain(plainInput.r);
    const double p[3] = {10.0, 0.0, -5.0};
    double u[3], a[3], rho, up[3], ap[3], um[3], am[3];
    w.evaluate(0.0, 1, p, u, a, &rho);
    for (double v : u)
        EXPECT_EQ(v, 0.0);
    const double t = 7.0, h = 1e-5;
    w.evaluate(t, 1, p, u, a, &rho);
    w.evaluate(t + h, 1, p, up, ap, &rho);
    w.evaluate(t - h, 1, p, um, am, &rho);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], (up[c] - um[c]) / (2 * h), 1e-6);
    w.evaluate(25.0, 1, p, u, a, &rho);
    plain.evaluate(25.0, 1, p, up, ap, &rho);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(u[c], up[c]);
}

// A time series at the origin is reproduced at its samples by the components it
// becomes, here a record of three periodic components on 256 samples.
TEST(irregularWave, elevationFileIsReproducedAtTheOrigin) {
    set3D();
    tarvoTest::tempDir dir;
    const int n = 256;
    const double dt = 0.5, T = n * dt;
    auto eta = [&](double t) {
        return 1.2 * std::cos(2 * pi * 8 * t / T + 0.3) + 0.4 * std::sin(2 * pi * 21 * t / T) +
               0.1 * std::cos(2 * pi * 40 * t / T - 1.0);
    };
    std::string text = "% time (s), elevation (m)\n";
    for (int i = 0; i < n; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "%.17g %.17g\n", 100.0 + i * dt, eta(100.0 + i * dt));
        text += line;
    }
    const std::string file = dir.write("eta.dat", text);
    tarvoTest::inputFile in("wave.type = irregular;\nwave.elevationFile = " + file +
                            ";\nwave.depth = 80;\n");
    irregularWave w(in.r);
    EXPECT_EQ(w.m_components.size(), 3u);
    const double x = 0.0, y = 0.0;
    for (int i = 0; i < n; i += 17) {
        double e = 0.0;
        w.eta(100.0 + i * dt, 1, &x, &y, &e);
        EXPECT_NEAR(e, eta(100.0 + i * dt), 1e-9) << "sample " << i;
    }
}

} // namespace

namespace {

// Current at one point (x, y, z) at time t, without waves.
std::vector<double> currentAt(waveModel& w, double t, double z) {
    std::vector<double> p{0.0, 0.0, z}, u(3), a(3);
    double rho = 0.0;
    w.evaluate(t, 1, p.data(), u.data(), a.data(), &rho);
    return u;
}

} // namespace

// Depth profiles of the current: a 1/7 power law from the level (full speed) to
// the seabed (none); a table interpolated linearly in depth, its end rows beyond
// its ends; both ramped in by current.rampTime.
TEST(waveModel, currentProfilesAndRamp) {
    set3D();
    tarvoTest::inputFile power("ground.level = -100;\nwave.current.amplitude = [1.0, 0.5, 0];\n"
                               "current.profile = powerLaw;\n");
    waveModel p(power.r);
    EXPECT_NEAR(currentAt(p, 0.0, 0.0)[0], 1.0, 1e-15);
    EXPECT_NEAR(currentAt(p, 0.0, -50.0)[0], std::pow(0.5, 1.0 / 7.0), 1e-15);
    EXPECT_NEAR(currentAt(p, 0.0, -50.0)[1], 0.5 * std::pow(0.5, 1.0 / 7.0), 1e-15);
    EXPECT_EQ(currentAt(p, 0.0, -100.0)[0], 0.0);

    tarvoTest::inputFile table("current.profile = table;\n"
                               "current.table = [0 1.0 0, 40 0.6 90, 100 0.2 90];\n"
                               "current.rampTime = 10;\n");
    waveModel w(table.r);
    EXPECT_NEAR(currentAt(w, 20.0, 5.0)[0], 0.0, 0.0); // air: no current
    const std::vector<double> mid = currentAt(w, 20.0, -20.0);
    EXPECT_NEAR(mid[0], 0.5, 1e-15);
    EXPECT_NEAR(mid[1], 0.3, 1e-15);
    EXPECT_NEAR(currentAt(w, 20.0, -70.0)[1], 0.4, 1e-15);
    EXPECT_NEAR(currentAt(w, 20.0, -500.0)[1], 0.2, 1e-15);
    EXPECT_EQ(currentAt(w, 0.0, -20.0)[0], 0.0);
    EXPECT_NEAR(currentAt(w, 5.0, -20.0)[0], 0.25, 1e-15);

    tarvoTest::inputFile bad("current.profile = table;\ncurrent.table = [0 1 0, 0 1 0];\n");
    TARVO_EXPECT_FATAL(waveModel{bad.r}, "the depths must be finite and increase");
}
