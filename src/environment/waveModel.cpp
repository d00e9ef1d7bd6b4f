/*
 * Computes the water and air motion at probe points for a model without waves: density from
 * elevation, a current with a depth profile and start ramp below the level, and a wind above it.
 * Construction reads and checks the input and prepares the profile tables, so the evaluation calls
 * only look values up. Both evaluate forms meet in the array form, which clears its output, takes
 * the current's ramp factor once and then adds current or wind point by point. The power-law path
 * needs buildPowerProfile to have run for the current exponent. The static helpers for wave
 * number, ramp and external flow use no model state.
 */
#include "environment/waveModel.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "environment/fluidState.h"
#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"
#include "numerics/matrixOp.h"

namespace {

// A current or wind vector must hold one value per component of the run.
void readVector(reader& input, const char* key, std::vector<double>& out, bool& found) {
    // An absent key is allowed: it leaves the flag false and skips the size check, so the length
    // of out matters only when found is true.
    found = reader::read(input.input(), key, out);
    if (found) printer::fatalCheckSize(int(out.size()), input.settings().m_dimensionNumber, key);
}

void printVector(const std::vector<double>& v) {
    // The first two components, as for a horizontal vector.
    for (std::size_t c = 0; c < v.size() && c < 2; ++c)
        std::cout << (c ? " " : "") << v[c];
}

} // namespace

// m_currentDepth is initialised from m_depth, which works because m_depth is declared earlier in
// the class; keep that order.
waveModel::waveModel()
    : m_depth(globals().m_stillWaterLevel + 1e6), m_isActive(false), m_hasCurrent(false),
      m_hasWind(false), m_rampTime(0.0), m_currentProfile(currentProfile::uniform),
      m_currentExponent(1.0 / 7.0), m_currentDepth(m_depth), m_currentRampTime(0.0),
      m_globals(std::make_shared<const globals>()) {}

// Delegating first gives each scalar field a defined value before any key is read.
waveModel::waveModel(reader& input) : waveModel() {
    // The settings must be replaced before the depth is read, because the default depth uses their
    // still water level.
    m_globals = input.settingsPtr();
    const double groundLevel = reader::read(input.input(), "ground.level", -1e6);
    // With the level at 0 and ground.level at -50 the default is 50; with neither depth nor ground
    // given it is about 1e6, in effect deep water.
    m_depth = reader::read(input.input(), "wave.depth", m_globals->m_stillWaterLevel - groundLevel);
    readVector(input, "wave.current.amplitude", m_current, m_hasCurrent);
    readVector(input, "wave.wind.amplitude", m_wind, m_hasWind);
    m_rampTime = reader::read(input.input(), "wave.rampTime", 0.0);
    // The negated comparison also rejects NaN, for which every ordering test is false.
    if (!(m_rampTime >= 0.0) || !std::isfinite(m_rampTime))
        printer::fatalBadValue("wave.rampTime", m_rampTime,
                               "zero (no ramp) or a positive time in s");
    // This comes last because the power law checks m_depth and m_hasCurrent, both set above.
    readCurrentProfile(input);
}

// Chooses the profile and fills only the data that profile needs. Relies on m_depth and the
// current vector having been read already.
void waveModel::readCurrentProfile(reader& input) {
    std::istream& in = input.input();
    m_currentDepth = m_depth;
    m_currentRampTime = reader::read(in, "current.rampTime", 0.0);
    if (!(m_currentRampTime >= 0.0) || !std::isfinite(m_currentRampTime))
        printer::fatalBadValue("current.rampTime", m_currentRampTime,
                               "zero (no ramp) or a positive time in s");
    const std::string profile = reader::read(in, "current.profile", std::string("uniform"));
    if (profile == "uniform") {
        m_currentProfile = currentProfile::uniform;
    } else if (profile == "powerLaw") {
        m_currentProfile = currentProfile::powerLaw;
        m_currentExponent = reader::read(in, "current.exponent", 1.0 / 7.0);
        if (!(m_currentExponent > 0.0) || !std::isfinite(m_currentExponent))
            printer::fatalBadValue("current.exponent", m_currentExponent, "a positive exponent");
        // The upper bound turns away the default depth of about 1e6, over which a power law would
        // be almost constant near the surface; the user must give a real depth.
        if (!(m_currentDepth > 0.0) || !(m_currentDepth < 1e5))
            printer::fatalError("A power-law current (current.profile = powerLaw) needs the water "
                                "depth: give wave.depth, or ground.level below waterLevel.");
        if (!m_hasCurrent)
            printer::fatalNotFound("wave.current.amplitude",
                                   "(1.0, 0.0, 0.0); % (m/s) current at the still water level");
        // Needs the final exponent, so it follows the read and check above.
        buildPowerProfile();
    } else if (profile == "table") {
        m_currentProfile = currentProfile::table;
        std::vector<double> rows;
        if (!reader::read(in, "current.table", rows))
            printer::fatalNotFound("current.table",
                                   "[0 1.0 0, 50 0.8 10, 150 0.2 20]; % depth below the level "
                                   "(m), speed (m/s), direction (deg), per row");
        if (rows.empty() || rows.size() % 3 != 0)
            printer::fatalError("current.table holds " + std::to_string(rows.size()) +
                                " numbers; it must list rows of three: depth below the still "
                                "water level (m), speed (m/s), direction (deg from the x axis).");
        for (std::size_t r = 0; r < rows.size(); r += 3) {
            const double depth = rows[r], speed = rows[r + 1], direction = rows[r + 2];
            // Strictly increasing depths keep the divisor D[j] - D[j - 1] in addCurrent above
            // zero. Depths 0, 50, 50 stop at row 3.
            if (!std::isfinite(depth) || !std::isfinite(speed) || !std::isfinite(direction) ||
                (r > 0 && !(depth > m_currentTableDepth.back())))
                printer::fatalError("current.table: the depths must be finite and increase from "
                                    "row to row (row " +
                                    std::to_string(r / 3 + 1) + ").");
            // Speed and direction become x and y parts once, here: 0.8 m/s at 10 degrees is stored
            // as about 0.788 and 0.139.
            const double a = direction * 0.017453292519943295;
            m_currentTableDepth.push_back(depth);
            m_currentTableU.push_back(speed * std::cos(a));
            m_currentTableV.push_back(speed * std::sin(a));
        }
        // A table brings its own speeds, so it switches the current on even without
        // wave.current.amplitude.
        m_hasCurrent = true;
    } else {
        printer::fatalError("No current profile named " + profile +
                            " (current.profile). Choices are: \n\t uniform\n\t powerLaw\n\t table");
    }
}

namespace {
// Pieces of m^a on [1/2, 1]: the Hermite error, h^4 / 384 times the fourth
// derivative (below 10 for exponents up to 1), is about 1e-15 at h = 1/2048.
const int powerPieceCount = 1024;
} // namespace

void waveModel::buildPowerProfile() {
    m_powerPieces.clear();
    m_powerOfTwo.clear();
    const double a = m_currentExponent;
    // Exponent 1 leaves both tables empty, which powerProfile takes as the sign to return x
    // itself.
    if (a == 1.0) return;
    const double h = 0.5 / powerPieceCount;
    for (int j = 0; j < powerPieceCount; ++j) {
        const double m0 = 0.5 + j * h, m1 = 0.5 + (j + 1) * h;
        const double f0 = std::pow(m0, a), f1 = std::pow(m1, a);
        // Slopes of m^a, a m^(a-1), times the piece width h, because each cubic runs over a local
        // coordinate from 0 to 1.
        const double d0 = h * a * f0 / m0, d1 = h * a * f1 / m1;
        // Constant term first. At local coordinate 1 the four coefficients add up to f1, so
        // neighbouring pieces join without a jump.
        m_powerPieces.insert(m_powerPieces.end(),
                             {f0, d0, 3.0 * (f1 - f0) - 2.0 * d0 - d1, 2.0 * (f0 - f1) + d0 + d1});
    }
    // frexp gives exponents from 1 (x = 1) down to -1073 (the least subnormal);
    // e a in extended precision, whose rounding would otherwise show at large e.
    for (int e = 1; e >= -1074; --e)
        m_powerOfTwo.push_back(double(std::pow(2.0L, (long double)(e) * (long double)(a))));
}

double waveModel::powerProfile(double x) const {
    // Zero, negative and NaN arguments all give 0 and never reach frexp.
    if (!(x > 0.0)) return 0.0;
    if (x >= 1.0 || m_powerPieces.empty()) return std::min(x, 1.0); // at the level; exponent 1
    int e = 0;
    // For x = 0.3, m is 0.6 and e is -1; t is 204.8, so piece 204 is evaluated at u = 0.8 and
    // scaled by entry 2 of m_powerOfTwo, which holds 2^(-a).
    const double m = std::frexp(x, &e); // m in [1/2, 1)
    const double t = (m - 0.5) * (2.0 * powerPieceCount);
    const int j = std::min(int(t), powerPieceCount - 1);
    const double u = t - j;
    const double* c = m_powerPieces.data() + 4 * j;
    // The table starts at e = 1 and descends, hence the index 1 - e.
    return (((c[3] * u + c[2]) * u + c[1]) * u + c[0]) * m_powerOfTwo[std::size_t(1 - e)];
}

double waveModel::waveNumber(double omega, double depth, double g) {
    const double deep = omega * omega / g;
    // Beyond this product tanh(k h) equals 1 in double precision, so the deep-water value is
    // already the root.
    if (!(depth > 0.0) || !std::isfinite(depth) || deep * depth > 50.0) return deep;
    // Newton from an explicit approximation of the root, which is within a few
    // tenths of a percent of it at every depth.
    const double x = deep * depth;
    // Tends to sqrt(x) in shallow water and to x in deep water. For omega = 1, g = 9.81 and depth
    // 10, x is 1.019 and the start is about 1.216, giving k near 0.122.
    double kh = x / std::pow(std::tanh(std::pow(x, 0.75)), 2.0 / 3.0);
    for (int i = 0; i < 50; ++i) {
        const double th = std::tanh(kh);
        const double f = kh * th - x;
        const double df = th + kh * (1.0 - th * th);
        const double step = f / df;
        kh -= step;
        // The tolerance is relative to kh; the limit of 50 passes ends the loop if rounding keeps
        // the step above it.
        if (std::fabs(step) <= 1e-15 * kh) break;
    }
    return kh / depth;
}

void waveModel::ramp(double t, double& r, double& dr) const {
    ramp(m_rampTime, t, r, dr);
}

void waveModel::ramp(double T, double t, double& r, double& dr) {
    // Tested first, so that without a ramp the factor is 1 even at negative times.
    if (!(T > 0.0) || t >= T) {
        r = 1.0;
        dr = 0.0;
    } else if (t <= 0.0) {
        r = 0.0;
        dr = 0.0;
    } else {
        const double pi = 3.141592653589793, w = pi / T;
        // Over T = 10, r is about 0.146 at t = 2.5 and 0.5 at t = 5, where the rate peaks at pi /
        // (2 T).
        r = 0.5 * (1.0 - std::cos(w * t));
        dr = 0.5 * w * std::sin(w * t);
    }
}

waveModel::~waveModel() = default;

void waveModel::densitiesByElevation(int n, const double* positions, double* density) const {
    const globals& settings = *m_globals;
    // The vertical component is the last block of n values, whatever the dimension.
    const double* z = positions + (settings.m_dimensionNumber - 1) * n;
    const double swl = settings.m_stillWaterLevel;
    const double water = settings.m_rhoWater, air = settings.m_rhoAir;
    for (int i = 0; i < n; ++i)
        density[i] = z[i] <= swl ? water : air;
}

void waveModel::evaluate(const double& t, fluidState& fluid) {
    // The velocities of an external flow (or, without a current and wind, the
    // still water the state starts with) are left alone; otherwise still water
    // carries the current and the wind.
    if (fluid.m_valuesSet || (!m_hasCurrent && !m_hasWind)) {
        densitiesByElevation(fluid.m_nPoints, fluid.m_positions.data(), fluid.m_density.data());
        return;
    }
    // This call is virtual, so a derived model's override of the array form also serves fluid
    // states.
    evaluate(t, fluid.m_nPoints, fluid.m_positions.data(), fluid.m_velocity.data(),
             fluid.m_acceleration.data(), fluid.m_density.data());
}

void waveModel::evaluate(const double& t, int n, const double* positions, double* velocity,
                         double* acceleration, double* density) {
    const int d = m_globals->m_dimensionNumber;
    const int dn = d * n;
    // The add functions below accumulate into the velocity, so it must start from zero.
    std::fill(velocity, velocity + dn, 0.0);
    std::fill(acceleration, acceleration + dn, 0.0);
    densitiesByElevation(n, positions, density);
    if (!m_hasCurrent && !m_hasWind) return;
    // Uniform current at or below the still water level, wind above it.
    const double* z = positions + (d - 1) * n;
    const double swl = m_globals->m_stillWaterLevel;
    const double r = currentRamp(t);
    for (int i = 0; i < n; ++i) {
        // A point exactly at the level counts as water, matching densitiesByElevation. Only the
        // current is ramped; the wind acts in full from the start.
        if (z[i] <= swl) {
            // Stride n from velocity + i reaches the components of point i: with n = 5, point 2
            // uses entries 2, 7 and 12.
            if (m_hasCurrent) addCurrent(r, n, z[i], velocity + i);
        } else if (m_hasWind) {
            addWindToPoint(n, z[i], velocity + i);
        }
    }
}

void waveModel::eta(const double&, int n, const double*, const double*, double* out) {
    std::fill(out, out + n, 0.0);
}

// Works out the ramp on each call; loops over many points should take currentRamp once and call
// addCurrent.
void waveModel::addCurrentToPoint(double t, int stride, const double& z, double* u) {
    addCurrent(currentRamp(t), stride, z, u);
}

double waveModel::currentRamp(double t) const {
    double r = 1.0, dr = 0.0;
    ramp(m_currentRampTime, t, r, dr);
    return r;
}

void waveModel::addCurrent(double r, int stride, double z, double* u) const {
    // Before the ramp starts there is nothing to add, so the profile lookup is skipped.
    if (r == 0.0) return;
    if (m_currentProfile != currentProfile::table) {
        double f = r;
        if (m_currentProfile == currentProfile::powerLaw) {
            // Height above the seabed over the depth: 1 at the level, 0 at the bed.
            const double above = z - (m_globals->m_stillWaterLevel - m_currentDepth);
            // At depth 20, z = -5 and level 0 the ratio is 0.75, and exponent 1/7 gives a factor
            // near 0.96. Points below the bed get 0, and points above the level are held at 1.
            f *= above <= 0.0 ? 0.0 : powerProfile(std::min(above / m_currentDepth, 1.0));
        }
        for (std::size_t c = 0; c < m_current.size(); ++c)
            u[c * stride] += f * m_current[c];
        return;
    }
    // Table: linear in the depth below the level, its end rows beyond its ends.
    const double depth = m_globals->m_stillWaterLevel - z;
    const std::vector<double>& D = m_currentTableDepth;
    double ux, uy;
    // The two end cases also cover a table of one row and guarantee that the search below stops
    // inside the table.
    if (depth <= D.front()) {
        ux = m_currentTableU.front();
        uy = m_currentTableV.front();
    } else if (depth >= D.back()) {
        ux = m_currentTableU.back();
        uy = m_currentTableV.back();
    } else {
        std::size_t j = 1;
        while (D[j] < depth)
            ++j;
        // For rows at 0, 50 and 150 and a depth of 100, w is 0.5. The x and y parts are blended,
        // not speed and angle, so directions across 360 degrees need no special care.
        const double w = (depth - D[j - 1]) / (D[j] - D[j - 1]);
        ux = (1.0 - w) * m_currentTableU[j - 1] + w * m_currentTableU[j];
        uy = (1.0 - w) * m_currentTableV[j - 1] + w * m_currentTableV[j];
    }
    // Horizontal: x and y in 3-D, x in 2-D and 1-D.
    u[0] += r * ux;
    // In 2-D the second component is vertical, so the table's y part is left out there.
    if (m_globals->m_dimensionNumber == 3) u[stride] += r * uy;
}

// The elevation is not used: the caller decides which points lie in the air.
void waveModel::addWindToPoint(int stride, const double&, double* u) {
    for (std::size_t c = 0; c < m_wind.size(); ++c)
        u[c * stride] += m_wind[c];
}

void waveModel::print() {
    std::cout << "\t water depth is: " << m_depth << std::endl;
    std::cout << "\t An active wave?:" << (m_isActive ? 1 : 0) << std::endl;
    if (m_hasCurrent) {
        std::cout << "\t Current velocity: (";
        printVector(m_current);
        std::cout << ")";
    } else {
        std::cout << "No current model active";
    }
    std::cout << std::endl;
    if (m_hasWind) {
        std::cout << "\t Wind velocity: (";
        printVector(m_wind);
        std::cout << ")";
    } else {
        std::cout << "No wind model active";
    }
    std::cout << std::endl;
}

void waveModel::distributeExternalFlow(const double& t, int d,
                                       const std::vector<fluidState*>& states,
                                       const std::vector<int>& counts, const double* u,
                                       const double* a, const double* rho,
                                       std::vector<double>& work) {
    // Returns before any state is touched, so the objects keep the fluid values they had.
    if (d != 3) {
        std::cout << "WARNING: External flow can only be used in 3 dimensions. \n"
                  << "Tarvos is running in " << d
                  << "D. The fluid values are not used. Change to dimensionNumber = 3 in the "
                     "tarvo input file to use external flow functionality."
                  << std::endl;
        return;
    }
    int largest = 0;
    for (int n : counts)
        largest = std::max(largest, n);
    // Room for three velocity and three acceleration components of the largest object: counts of 4
    // and 10 need 60 values, with accelerations from entry 30. The buffer never shrinks.
    if (work.size() < std::size_t(6) * largest) work.resize(std::size_t(6) * largest);
    double* velocity = work.data();
    double* acceleration = work.data() + 3 * largest;

    // Must precede the loop, which indexes counts by the position in states.
    if (counts.size() != states.size()) // the message is built only when it is needed
        printer::fatalCheckSize(int(counts.size()), int(states.size()),
                                "external flow point counts");
    int k = 0; // points handed out so far
    for (std::size_t j = 0; j < states.size(); ++j) {
        const int n = counts[j];
        // The input offset is in points times three: after a first object of 4 points, the second
        // starts at u + 12 and rho + 4.
        matrixOp::transposeTo(u + 3 * k, velocity, n, 3);
        matrixOp::transposeTo(a + 3 * k, acceleration, n, 3);
        // The next object overwrites the same two blocks, so setFluid must be finished with them
        // when it returns.
        states[j]->setFluid(t, n, velocity, acceleration, rho + k);
        k += n;
    }
}
