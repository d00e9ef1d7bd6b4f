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
    found = reader::read(input.input(), key, out);
    if (found) printer::fatalCheckSize(int(out.size()), input.settings().m_dimensionNumber, key);
}

void printVector(const std::vector<double>& v) {
    // The first two components, as for a horizontal vector.
    for (std::size_t c = 0; c < v.size() && c < 2; ++c)
        std::cout << (c ? " " : "") << v[c];
}

} // namespace

waveModel::waveModel()
    : m_depth(globals().m_stillWaterLevel + 1e6), m_isActive(false), m_hasCurrent(false),
      m_hasWind(false), m_rampTime(0.0), m_globals(std::make_shared<const globals>()) {}

waveModel::waveModel(reader& input) : waveModel() {
    m_globals = input.settingsPtr();
    const double groundLevel = reader::read(input.input(), "ground.level", -1e6);
    m_depth = reader::read(input.input(), "wave.depth", m_globals->m_stillWaterLevel - groundLevel);
    readVector(input, "wave.current.amplitude", m_current, m_hasCurrent);
    readVector(input, "wave.wind.amplitude", m_wind, m_hasWind);
    m_rampTime = reader::read(input.input(), "wave.rampTime", 0.0);
    if (!(m_rampTime >= 0.0) || !std::isfinite(m_rampTime))
        printer::fatalBadValue("wave.rampTime", m_rampTime, "zero (no ramp) or a positive time in s");
}

double waveModel::waveNumber(double omega, double depth, double g) {
    const double deep = omega * omega / g;
    if (!(depth > 0.0) || !std::isfinite(depth) || deep * depth > 50.0) return deep;
    // Newton from an explicit approximation of the root, which is within a few
    // tenths of a percent of it at every depth.
    const double x = deep * depth;
    double kh = x / std::pow(std::tanh(std::pow(x, 0.75)), 2.0 / 3.0);
    for (int i = 0; i < 50; ++i) {
        const double th = std::tanh(kh);
        const double f = kh * th - x;
        const double df = th + kh * (1.0 - th * th);
        const double step = f / df;
        kh -= step;
        if (std::fabs(step) <= 1e-15 * kh) break;
    }
    return kh / depth;
}

void waveModel::ramp(double t, double& r, double& dr) const {
    if (!(m_rampTime > 0.0) || t >= m_rampTime) {
        r = 1.0;
        dr = 0.0;
    } else if (t <= 0.0) {
        r = 0.0;
        dr = 0.0;
    } else {
        const double pi = 3.141592653589793, w = pi / m_rampTime;
        r = 0.5 * (1.0 - std::cos(w * t));
        dr = 0.5 * w * std::sin(w * t);
    }
}

waveModel::~waveModel() = default;

void waveModel::densitiesByElevation(int n, const double* positions, double* density) const {
    const globals& settings = *m_globals;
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
    evaluate(t, fluid.m_nPoints, fluid.m_positions.data(), fluid.m_velocity.data(),
             fluid.m_acceleration.data(), fluid.m_density.data());
}

void waveModel::evaluate(const double&, int n, const double* positions, double* velocity,
                         double* acceleration, double* density) {
    const int d = m_globals->m_dimensionNumber;
    const int dn = d * n;
    std::fill(velocity, velocity + dn, 0.0);
    std::fill(acceleration, acceleration + dn, 0.0);
    densitiesByElevation(n, positions, density);
    if (!m_hasCurrent && !m_hasWind) return;
    // Uniform current at or below the still water level, wind above it.
    const double* z = positions + (d - 1) * n;
    const double swl = m_globals->m_stillWaterLevel;
    for (int i = 0; i < n; ++i) {
        if (z[i] <= swl) {
            if (m_hasCurrent) addCurrentToPoint(n, z[i], velocity + i);
        } else if (m_hasWind) {
            addWindToPoint(n, z[i], velocity + i);
        }
    }
}

void waveModel::eta(const double&, int n, const double*, const double*, double* out) {
    std::fill(out, out + n, 0.0);
}

void waveModel::addCurrentToPoint(int stride, const double&, double* u) {
    for (std::size_t c = 0; c < m_current.size(); ++c)
        u[c * stride] += m_current[c];
}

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
    if (work.size() < std::size_t(6) * largest) work.resize(std::size_t(6) * largest);
    double* velocity = work.data();
    double* acceleration = work.data() + 3 * largest;

    if (counts.size() != states.size()) // the message is built only when it is needed
        printer::fatalCheckSize(int(counts.size()), int(states.size()),
                                "external flow point counts");
    int k = 0; // points handed out so far
    for (std::size_t j = 0; j < states.size(); ++j) {
        const int n = counts[j];
        matrixOp::transposeTo(u + 3 * k, velocity, n, 3);
        matrixOp::transposeTo(a + 3 * k, acceleration, n, 3);
        states[j]->setFluid(t, n, velocity, acceleration, rho + k);
        k += n;
    }
}
