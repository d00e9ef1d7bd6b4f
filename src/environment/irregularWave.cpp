/*
 * Models a long-crested irregular sea as a sum of linear wave components that all travel in one
 * direction. The constructor builds the components once, from a spectrum with seeded random phases
 * or from a measured elevation record, and then, if asked, a lookup table made from them. Each
 * evaluation takes the motion along the waves from the table or from the direct sum, and
 * finishPoint turns it into ramped x, y and vertical values with density and current or wind. The
 * surface elevation is summed from the same components.
 */
#include "environment/irregularWave.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "environment/fluidState.h"
#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"

namespace {

const double pi = 3.141592653589793;

// Positive number under key, or the default; anything else is fatal.
double positive(reader& input, const char* key, double def, const char* what) {
    double v = def;
    reader::read(input.input(), key, v);
    // The negated comparison also catches NaN, which would pass a test for v <= 0.
    if (!(v > 0.0) || !std::isfinite(v)) printer::fatalBadValue(key, v, what);
    return v;
}

// Variance of the unscaled spectrum over [0, infinity): the PM part has the
// closed form Hs^2 / 16; JONSWAP is integrated numerically (Simpson on a
// logarithmic grid from 0.2 to 20 times the peak frequency, where all but
// 1e-9 of the energy lies).
double variance(bool jonswap, double Hs, double wp, double gamma) {
    if (!jonswap) return Hs * Hs / 16.0;
    const int n = 4000;
    // Equal steps in ln w put many points around the narrow peak and few in the long tail.
    // Simpson's rule needs the even number of intervals that n gives.
    const double a = std::log(0.2 * wp), b = std::log(20.0 * wp), h = (b - a) / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double w = std::exp(a + i * h);
        const double f = irregularWave::spectrum(true, w, Hs, wp, gamma) * w; // d omega = w d(ln w)
        sum += (i == 0 || i == n ? 1.0 : (i % 2 ? 4.0 : 2.0)) * f;
    }
    return sum * h / 3.0;
}

// Uniform phase in [0, 2 pi) from 32 random bits: the same on every platform.
double phaseFrom(std::mt19937& random) {
    return 2.0 * pi * (double(random()) / 4294967296.0);
}

} // namespace

// Unscaled spectral density at the angular frequency w. The JONSWAP form multiplies the
// Pierson-Moskowitz value by gamma raised to a bell-shaped exponent: at w = wp that exponent is 1
// and the factor is gamma, while far from the peak it tends to 0 and the factor to 1. Raising the
// peak this way adds energy, which is why fromSpectrum rescales the result.
double irregularWave::spectrum(bool jonswap, double w, double Hs, double wp, double gamma) {
    // There is no energy at or below zero frequency, and returning here avoids dividing by w.
    if (!(w > 0.0)) return 0.0;
    const double r = wp / w, r4 = r * r * r * r;
    const double pm = 5.0 / 16.0 * Hs * Hs * r4 / w * std::exp(-1.25 * r4);
    if (!jonswap) return pm;
    const double sigma = w <= wp ? 0.07 : 0.09;
    const double e = (w - wp) / (sigma * wp);
    return pm * std::pow(gamma, std::exp(-0.5 * e * e));
}

irregularWave::irregularWave(reader& input)
    : waveModel(input), m_dirX(1.0), m_dirY(0.0), m_Hs(0.0), m_Tp(0.0) {
    // The direction is given in degrees and kept as a unit vector; 0 sends the waves along +x, 90
    // along +y.
    const double beta = reader::read(input.input(), "wave.direction", 0.0) * pi / 180.0;
    m_dirX = std::cos(beta);
    m_dirY = std::sin(beta);
    std::string file;
    if (reader::read(input.input(), "wave.elevationFile", file))
        fromTimeSeries(input, file);
    else
        fromSpectrum(input);
    m_isActive = true;

    const std::string kinematics =
        reader::read(input.input(), "wave.kinematics", std::string("table"));
    if (kinematics != "table" && kinematics != "direct")
        printer::fatalError("No wave kinematics named " + kinematics +
                            " (wave.kinematics). Choices are: \n\t table\n\t direct");
    const double tolerance = reader::read(input.input(), "wave.tableTolerance", 1e-3);
    if (!(tolerance > 0.0 && tolerance < 1.0))
        printer::fatalBadValue("wave.tableTolerance", tolerance,
                               "a relative tolerance between 0 and 1, e.g. 1e-3");
    const int d = m_globals->m_dimensionNumber;
    if (d == 1)
        std::cout << " WARNING: a 1-D run (dimensionNumber = 1) has no vertical: the irregular sea "
                     "(wave.type = irregular) applies no wave motion, only its current and wind."
                  << std::endl;
    if (d == 2 && std::fabs(m_dirY) > 1e-12)
        std::cout << " WARNING: a 2-D run holds the x-z plane at y = 0: of the sea travelling at "
                     "wave.direction = "
                  << beta * 180.0 / pi
                  << " deg only the x component of its motion acts (give 0 or 180 for waves "
                     "along the plane)."
                  << std::endl;
    if (kinematics == "table" && d >= 2) {
        // The table is made from m_components, so the components must be complete by now. A table
        // that reports itself unusable is dropped, and a null m_table makes every later evaluation
        // use the direct sum.
        m_table = std::make_unique<waveTable>(m_components, m_depth, tolerance);
        if (!m_table->usable()) m_table.reset();
    }
    if (m_table) printTable();
}

void irregularWave::printTable() const {
    std::cout << " Wave kinematics from a table (wave.tableTolerance " << m_table->m_tolerance
              << "): " << m_table->m_ds << " m along the waves, " << m_table->m_z.size()
              << " depth nodes from " << m_table->m_z[1] - m_table->m_z[2] << " m, levels every "
              << m_table->m_dt << " s, " << m_table->m_nActiveSurface << " of "
              << m_components.size() << " components at the surface" << std::endl;
}

void irregularWave::addComponent(double amplitude, double omega, double phase) {
    // The last entry of m_g is the vertical component, negative when gravity pulls down, so its
    // sign is turned for the dispersion relation.
    const double g = -m_globals->m_g.back();
    const double k = waveNumber(omega, m_depth, g);
    // A depth of zero or less stands for deep water, and so does a depth of more than one
    // wavelength (k h > 2 pi), where tanh(k h) differs from 1 by less than 1e-5. The last field,
    // half of 1 / sinh(k h), is needed for finite depth only; k h = 1 gives 0.5 / 1.175 = 0.425.
    const bool deep = !(m_depth > 0.0) || m_depth * k > 2.0 * pi;
    m_components.push_back(
        {amplitude, omega, k, phase, deep, deep ? 0.0 : 0.5 / std::sinh(k * m_depth)});
}

// Reads and checks the spectrum settings, then cuts the frequency range into components by one of
// two methods. Both give a component the amplitude sqrt(2 E), with E its share of the variance,
// because a cosine of amplitude A has the variance A^2 / 2.
void irregularWave::fromSpectrum(reader& input) {
    std::istream& in = input.input();
    const std::string name = reader::read(in, "wave.spectrum", std::string("JONSWAP"));
    if (name != "JONSWAP" && name != "PiersonMoskowitz")
        printer::fatalError("No wave spectrum named " + name +
                            " (wave.spectrum). Choices are: \n\t JONSWAP\n\t PiersonMoskowitz");
    const bool jonswap = name == "JONSWAP";
    if (!reader::read(in, "wave.Hs", m_Hs))
        printer::fatalNotFound("wave.Hs", "6.0; % (m) significant wave height");
    if (!reader::read(in, "wave.Tp", m_Tp))
        printer::fatalNotFound("wave.Tp", "10.0; % (s) peak period");
    if (!(m_Hs >= 0.0) || !std::isfinite(m_Hs))
        printer::fatalBadValue("wave.Hs", m_Hs, "a wave height of zero or more metres");
    if (!(m_Tp > 0.0) || !std::isfinite(m_Tp))
        printer::fatalBadValue("wave.Tp", m_Tp, "a positive period in s");
    const double gamma =
        jonswap ? positive(input, "wave.gamma", 3.3, "a positive peak enhancement") : 1.0;
    const int n = reader::read(in, "wave.components", 200);
    if (n < 1 || n > 100000)
        printer::fatalBadValue("wave.components", n, "a number of components from 1 to 100000");
    const int seed = reader::read(in, "wave.seed", 1);
    const std::string method = reader::read(in, "wave.componentMethod", std::string("randomPhase"));
    if (method != "randomPhase" && method != "equalEnergy")
        printer::fatalError(
            "No component method named " + method +
            " (wave.componentMethod). Choices are: \n\t randomPhase\n\t equalEnergy");
    std::vector<double> range;
    // The default runs from half to five times the peak frequency: Tp = 10 s gives 0.05 to 0.5 Hz
    // around a peak at 0.1 Hz.
    if (!reader::read(in, "wave.frequencyRange", range)) range = {0.5 / m_Tp, 5.0 / m_Tp};
    printer::fatalCheckSize(int(range.size()), 2, "wave.frequencyRange");
    if (!(range[0] > 0.0 && range[1] > range[0]) || !std::isfinite(range[1]))
        printer::fatalError("wave.frequencyRange must hold two frequencies in Hz, 0 < f0 < f1.");

    // A calm sea has no components: nothing to sum at every point.
    if (m_Hs == 0.0) return;
    const double wp = 2.0 * pi / m_Tp, w0 = 2.0 * pi * range[0], w1 = 2.0 * pi * range[1];
    // Brings the variance over all frequencies to Hs^2 / 16, so the factor is 1 for
    // Pierson-Moskowitz. Energy outside the chosen range is not moved into it, so a narrow range
    // gives a sea lower than Hs.
    const double scale = m_Hs > 0.0 ? m_Hs * m_Hs / 16.0 / variance(jonswap, m_Hs, wp, gamma) : 0.0;
    auto S = [&](double w) { return scale * spectrum(jonswap, w, m_Hs, wp, gamma); };
    // One phase is drawn per component, in order of frequency, so the same seed and settings give
    // the same sea again.
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    if (method == "randomPhase") {
        // Equal bins with a component at each midpoint. Since all frequencies differ by multiples
        // of dw, the wave envelope at a fixed point repeats after n / (f1 - f0) seconds: 200
        // components over 0.05 to 0.5 Hz repeat after about 444 s.
        const double dw = (w1 - w0) / n;
        for (int j = 0; j < n; ++j) {
            const double w = w0 + (j + 0.5) * dw;
            addComponent(std::sqrt(2.0 * S(w) * dw), w, phaseFrom(random));
        }
        return;
    }
    // Equal energy: the cumulative energy on a fine grid over the range, split
    // into n equal parts; each component sits where its part is half used.
    const int m = 200 * n;
    const double h = (w1 - w0) / m;
    std::vector<double> cumulative(m + 1, 0.0);
    // Trapezoidal running sum; cumulative[i] is the energy between w0 and w0 + i h.
    for (int i = 1; i <= m; ++i)
        cumulative[i] = cumulative[i - 1] + 0.5 * h * (S(w0 + (i - 1) * h) + S(w0 + i * h));
    const double total = cumulative[m];
    // The targets rise with j, so i is carried over from one component to the next and the grid is
    // walked only once.
    int i = 0;
    for (int j = 0; j < n; ++j) {
        const double target = (j + 0.5) / n * total;
        // The target stays below the total, or equals it when both are zero, so the search ends at
        // i = m - 1 at the latest and cumulative[i + 1] exists afterwards.
        while (i < m && cumulative[i + 1] < target)
            ++i;
        // Linear interpolation inside the grid cell; a cell without energy would divide by zero,
        // so its middle is taken instead.
        const double span = cumulative[i + 1] - cumulative[i];
        const double w = w0 + h * (i + (span > 0.0 ? (target - cumulative[i]) / span : 0.5));
        addComponent(std::sqrt(2.0 * total / n), w, phaseFrom(random));
    }
}

// A relative file name is taken from the working directory, as the input file's.
void irregularWave::fromTimeSeries(reader&, const std::string& path) {
    // Reads two columns, checks that the time steps are equal, and splits the record into cosines
    // with a discrete Fourier transform.
    std::ifstream file(path);
    if (!file)
        printer::fatalError("Cannot open the elevation file " + path + " (wave.elevationFile).");
    std::vector<double> times, values;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        const std::size_t hash = line.find_first_of("%#");
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        double t = 0.0, eta = 0.0;
        // This also skips any line whose first word is not a number, such as a column heading.
        if (!(words >> t)) continue; // blank or comment
        std::string rest;
        // Reading a third word must fail: extra columns are refused, not ignored.
        if (!(words >> eta) || (words >> rest) || !std::isfinite(t) || !std::isfinite(eta))
            printer::fatalError("Line " + std::to_string(lineNumber) + " of the elevation file " +
                                path + " must hold two numbers: time (s) and elevation (m).");
        times.push_back(t);
        values.push_back(eta);
    }
    const int n = int(times.size());
    if (n < 4)
        printer::fatalError("The elevation file " + path + " holds fewer than four samples.");
    // The step is the mean over the whole record, and each sample is compared with its place on
    // that grid, so small rounding in the printed times cannot add up. A record that runs
    // backwards gives dt < 0 and is refused.
    const double dt = (times.back() - times.front()) / (n - 1);
    for (int i = 1; i < n; ++i)
        if (!(dt > 0.0) || std::fabs(times[i] - times[0] - i * dt) > 1e-6 * dt)
            printer::fatalError("The samples of the elevation file " + path +
                                " must be at equal time steps (line " + std::to_string(i + 1) +
                                ").");
    // eta(t) = sum_j A_j cos(w_j (t - t0) + a_j) over the discrete frequencies
    // w_j = 2 pi j / (n dt) (the mean, j = 0, is left out: it is no wave); with
    // theta_j = -w_j t + phi_j at the origin, phi_j = w_j t0 - a_j. Amplitudes
    // at the round-off of the transform are no components.
    const double T = n * dt, t0 = times.front();
    std::vector<double> amplitude(n / 2 + 1, 0.0), angle(n / 2 + 1, 0.0);
    double largest = 0.0;
    // A plain double loop whose cost grows with n^2: doubling the length of the record makes the
    // start-up about four times as long.
    for (int j = 1; 2 * j <= n; ++j) {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i) {
            // The product is reduced modulo n to keep the angle within one turn and so preserve
            // accuracy. It needs 64 bits: with n = 100000, j * i reaches about 5e9, beyond a
            // 32-bit int.
            const double x = 2.0 * pi * double((long long)j * i % n) / n;
            re += values[i] * std::cos(x);
            im -= values[i] * std::sin(x);
        }
        const double factor = 2 * j == n ? 1.0 / n : 2.0 / n; // the Nyquist term appears once
        amplitude[j] = factor * std::hypot(re, im);
        angle[j] = std::atan2(im, re);
        largest = std::max(largest, amplitude[j]);
    }
    for (int j = 1; 2 * j <= n; ++j) {
        // For an all-zero record both sides are 0, the test fails, and the sea has no components.
        if (!(amplitude[j] > 1e-12 * largest)) continue;
        // T is one step longer than the time spanned: four samples 0.5 s apart cover 1.5 s but
        // give T = 2 s and a lowest frequency of pi rad/s. The sea therefore repeats the record
        // every T.
        const double w = 2.0 * pi * j / T;
        addComponent(amplitude[j], w, w * t0 - angle[j]);
    }
    // After a record, m_Tp holds this repeat period, not a peak period, and m_Hs keeps its initial
    // zero.
    m_Tp = T;
}

void irregularWave::evaluate(const double& t, fluidState& fluid) {
    if (m_globals->m_dimensionNumber == 1) {
        waveModel::evaluate(t, fluid);
        return;
    }
    // The flags tell the owner of the probes that the values can be used; the environment applies
    // fluid inertia only when m_hasAcceleration is set.
    fluid.m_valuesSet = true;
    fluid.m_hasAcceleration = true;
    evaluate(t, fluid.m_nPoints, fluid.m_positions.data(), fluid.m_velocity.data(),
             fluid.m_acceleration.data(), fluid.m_density.data());
}

// Fills velocity, acceleration and density at n points, component by component. The ramp and its
// time derivative are the same for all points, so they are computed once before the loops.
void irregularWave::evaluate(const double& t, int n, const double* p, double* u, double* a,
                             double* rho) {
    const globals& settings = *m_globals;
    const int d = settings.m_dimensionNumber;
    if (d == 1) return waveModel::evaluate(t, n, p, u, a, rho);
    double r = 1.0, dr = 0.0;
    ramp(t, r, dr);
    const double currentR = currentRamp(t);
    const double swl = settings.m_stillWaterLevel;
    // A 2-D run is the plane y = 0 of the sea (rows x and z): y is then read
    // from the x row with a zero direction component, so s = x cos(beta).
    const double* x = p;
    const double* y = d == 3 ? p + n : p;
    const double dirY = d == 3 ? m_dirY : 0.0;
    const double* z = p + (d - 1) * n;
    const int vertical = (d - 1) * n;
    if (m_table) {
        // The table writes horizontal and vertical values into the x and vertical
        // rows; points outside it (NaN) are summed directly.
        m_table->evaluate(t, n, x, y, z, m_dirX, dirY, swl, u, u + vertical, a, a + vertical);
        // The table's results lie in the same rows that finishPoint fills, so the four values are
        // copied out first. finishPoint writes only the entries of point i, which leaves the later
        // points' table values intact.
        for (int i = 0; i < n; ++i) {
            double uh = u[i], uz = u[vertical + i], ah = a[i], az = a[vertical + i];
            if (std::isnan(uh)) directSum(t, x[i] * m_dirX + y[i] * dirY, z[i], uh, uz, ah, az);
            finishPoint(currentR, n, i, z[i], r, dr, uh, uz, ah, az, u, a, rho);
        }
        warnFallbacks();
        return;
    }
    for (int i = 0; i < n; ++i) {
        double uh = 0.0, uz = 0.0, ah = 0.0, az = 0.0;
        // Points above the still water level keep zero wave motion, even under a crest;
        // finishPoint then gives them air density and wind.
        if (z[i] <= swl && !m_components.empty())
            directSum(t, x[i] * m_dirX + y[i] * dirY, z[i], uh, uz, ah, az);
        finishPoint(currentR, n, i, z[i], r, dr, uh, uz, ah, az, u, a, rho);
    }
}

// Sums all components at one point, without ramp or direction. The accelerations are the time
// derivatives of the velocities at a fixed position: cos(theta) becomes omega sin(theta) because
// theta falls with time, and sin(theta) becomes -omega cos(theta), hence the minus sign for az.
void irregularWave::directSum(double t, double s, double zi, double& uh, double& uz, double& ah,
                              double& az) const {
    const double swl = m_globals->m_stillWaterLevel;
    uh = uz = ah = az = 0.0;
    for (const component& c : m_components) {
        const double theta = c.k * s - c.omega * t + c.phase;
        // Depth profiles of the horizontal and vertical motion: cosh and
        // sinh of k (z - level + h) over sinh(k h), from one exponential.
        double fh, fv;
        c.profiles(m_depth, zi - swl, fh, fv);
        const double U = c.amplitude * c.omega, co = std::cos(theta), si = std::sin(theta);
        uh += U * fh * co;
        uz += U * fv * si;
        ah += U * c.omega * fh * si;
        az -= U * c.omega * fv * co;
    }
}

// Ramp and direction of one point's values, its density, and the current (ramped
// by currentR) or wind.
void irregularWave::finishPoint(double currentR, int n, int i, double zi, double r, double dr,
                                double uh, double uz, double ah, double az, double* u, double* a,
                                double* rho) {
    const globals& settings = *m_globals;
    u[i] = m_dirX * r * uh;
    // Product rule: the velocity is r uh, so its derivative needs the dr uh term for the
    // acceleration to match the velocity while the ramp rises.
    a[i] = m_dirX * (r * ah + dr * uh);
    if (settings.m_dimensionNumber == 3) {
        u[n + i] = m_dirY * r * uh;
        a[n + i] = m_dirY * (r * ah + dr * uh);
    }
    const int vertical = (settings.m_dimensionNumber - 1) * n;
    u[vertical + i] = r * uz;
    a[vertical + i] = r * az + dr * uz;
    // The wave values must already be in u, as current or wind is laid over them. Only u is passed
    // on, so a keeps the wave part alone.
    if (zi <= settings.m_stillWaterLevel) {
        rho[i] = settings.m_rhoWater;
        if (m_hasCurrent) addCurrent(currentR, n, zi, u + i);
    } else {
        rho[i] = settings.m_rhoAir;
        if (m_hasWind) addWindToPoint(n, zi, u + i);
    }
}

// Says once when many points lie outside the table (they cost the direct sum).
void irregularWave::warnFallbacks() {
    // A cheap check that ends most calls once the warning is out. Several threads may get past it
    // together, and the exchange below lets just one of them print.
    if (m_warnedFallback.load(std::memory_order_relaxed)) return;
    const long outside = m_table->m_fallbacks, all = m_table->m_points;
    // Warns from 100000 points on, and only if at least 1 in 100 lies outside: 1000 of 100000 is
    // enough, 999 is not.
    if (all < 100000 || outside * 100 < all) return;
    if (m_warnedFallback.exchange(true)) return;
    std::cout << " WARNING: " << outside << " of " << all
              << " wave kinematics points lay outside the wave table (below it) and were "
                 "summed directly, which is slow."
              << std::endl;
}

// Ramped surface elevation at n horizontal positions, summed over the components even when a table
// serves the kinematics; without components it is zero.
void irregularWave::eta(const double& t, int n, const double* x, const double* y, double* out) {
    double r = 1.0, dr = 0.0;
    ramp(t, r, dr);
    for (int i = 0; i < n; ++i) {
        const double s = x[i] * m_dirX + y[i] * m_dirY;
        double e = 0.0;
        for (const component& c : m_components)
            e += c.amplitude * std::cos(c.k * s - c.omega * t + c.phase);
        out[i] = r * e;
    }
}

void irregularWave::print() {
    // The height comes from the components themselves, so it also holds for a sea made from a
    // record and shows what a cut frequency range left out. One component of amplitude 1 m gives
    // m0 = 0.5 and 2.83 m.
    double m0 = 0.0;
    for (const component& c : m_components)
        m0 += 0.5 * c.amplitude * c.amplitude;
    std::cout << "Irregular long-crested sea: \n\t"
              << "Components: " << m_components.size() << "\n\t"
              << "Significant height of the components (4 sqrt(m0)): " << 4.0 * std::sqrt(m0)
              << "\n\t"
              << "Direction: (" << m_dirX << " " << m_dirY << ")\n\t" << std::endl;
    if (m_table)
        printTable();
    else
        std::cout << "\t Kinematics summed over the components at every point" << std::endl;
    waveModel::print();
}
