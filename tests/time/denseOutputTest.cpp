// Output instants reached by interpolation between step ends: the Hermite
// interpolant itself, and whole runs against runs whose steps are cut.
#include "time/denseOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "cable/cable.h"
#include "system/systemDeck.h"
#include "system/tarvoObject.h"
#include "testUtils.h"

namespace {

// u(t) = sin(w t) + t^2 in every entry (shifted per entry), held in a staged
// object of time scale T: the stores hold T du/dt as derivatives.
struct trajectory {
    double w = 3.0;
    double T = 0.5;
    double u(double t, int k) const { return std::sin(w * t + k) + t * t; }
    double f(double t, int k) const { return T * (w * std::cos(w * t + k) + 2.0 * t); }
    void set(tarvoObject& x, double t) const {
        for (int k = 0; k < x.m_size; ++k) {
            x.m_q[0][k] = u(t, k);
            x.m_qDot[0][k] = f(t, k);
        }
    }
};

/// Largest error of the interpolant at theta = 0.3 of a step of length h from t0 = 1.
double interpolationError(double h) {
    mooringSystem system(0);
    tarvoObject x(4);
    x.m_timeScale = 0.5;
    system.m_stagedObjects.push_back(&x);
    const trajectory g;
    denseOutput dense;
    g.set(x, 1.0);
    dense.store(system, 1.0);
    g.set(x, 1.0 + h);
    const double tau = 1.0 + 0.3 * h;
    dense.interpolate(system, 1.0 + h, tau);
    double e = 0.0;
    for (int k = 0; k < 4; ++k)
        e = std::max(e, std::fabs(x.m_q[0][k] - g.u(tau, k)));
    dense.restore(system);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(x.m_q[0][k], g.u(1.0 + h, k));
    return e;
}

} // namespace

TEST(denseOutput, hermiteInterpolantIsFourthOrderAndRestoresTheStepEnd) {
    // Local error O(h^4): halving the step divides it by 16.
    const double e1 = interpolationError(0.1), e2 = interpolationError(0.05);
    EXPECT_LT(e1, 5e-5);
    EXPECT_NEAR(std::log2(e1 / e2), 4.0, 0.2) << e1 << " " << e2;
}

namespace {

struct denseRun {
    std::vector<double> times;
    std::vector<std::vector<double>> positions; // unknowns of the position block per record
    long steps = 0;
};

// The smooth free vibration of a taut line (as the order tests of the schemes use),
// with Courant steps that do not divide the print interval.
denseRun vibrate(const std::string& scheme, double cfl, bool interpolate,
                 const std::string& printInterval = "0.01") {
    std::ostringstream c;
    c << cfl;
    systemTest::run sim(systemTest::deck({{"SCHEME", scheme},
                                          {"GRAVITY", "0"},
                                          {"END", "0.1"},
                                          {"PRINT", printInterval},
                                          {"CFL", c.str()},
                                          {"START", "0 0 -10"},
                                          {"FINISH", "10.1 0 -10"},
                                          {"LENGTH", "10"},
                                          {"NEL", "2"},
                                          {"EA", "1e4"},
                                          {"IC", "sine"}},
                                         std::string("cable1.IC.amplitude = 0.5;\n"
                                                     "cable1.IC.eps0 = 0.01;\n"
                                                     "print.interpolate = ") +
                                             (interpolate ? "1" : "0") + ";\n"));
    sim.solve();
    sim.m_system.printClose();
    denseRun r;
    r.steps = sim.m_scheme->m_stepCount;
    const int d = 3, N = sim.m_system.m_cables.front()->m_state.m_nModes;
    std::istringstream text(tarvoTest::readFile(sim.results("cable1.dat")));
    for (std::string line; std::getline(text, line);) {
        std::istringstream fields(line);
        double t = 0.0;
        fields >> t;
        std::vector<double> values(d * N);
        for (double& v : values)
            fields >> v;
        r.times.push_back(t);
        r.positions.push_back(values);
    }
    return r;
}

double largestDifference(const denseRun& a, const denseRun& b) {
    double e = 0.0;
    for (std::size_t r = 0; r < a.positions.size(); ++r)
        for (std::size_t i = 0; i < a.positions[r].size(); ++i)
            e = std::max(e, std::fabs(a.positions[r][i] - b.positions[r][i]));
    return e;
}

} // namespace

class denseOutputRun : public ::testing::TestWithParam<const char*> {};

TEST_P(denseOutputRun, interpolatedRecordsAgreeWithCutStepsAtTheSchemeOrder) {
    const char* scheme = GetParam();
    double e[2];
    for (int level = 0; level < 2; ++level) {
        const double cfl = level == 0 ? 0.7 : 0.35;
        const denseRun cut = vibrate(scheme, cfl, false);
        const denseRun dense = vibrate(scheme, cfl, true);
        ASSERT_EQ(dense.times.size(), 11u); // start, 9 instants inside, end
        ASSERT_EQ(cut.times.size(), dense.times.size());
        for (std::size_t r = 0; r < cut.times.size(); ++r)
            EXPECT_NEAR(dense.times[r], cut.times[r], 1e-12);
        // Steps are not cut: fewer of them, and no more than the end needs.
        EXPECT_LT(dense.steps, cut.steps);
        e[level] = largestDifference(cut, dense);
    }
    // Both runs carry the scheme's error, the interpolant adds O(dt^4).
    EXPECT_GT(std::log2(e[0] / e[1]), 2.6) << e[0] << " " << e[1];
    EXPECT_LT(e[1], 1e-4);
}

TEST_P(denseOutputRun, outputDoesNotChangeTheSteps) {
    // The same steps with output every 0.01 s as with none before the end: the
    // records of the end time agree to the bit.
    const denseRun often = vibrate(GetParam(), 0.7, true, "0.01");
    const denseRun once = vibrate(GetParam(), 0.7, true, "0.1");
    ASSERT_EQ(once.times.size(), 2u);
    EXPECT_EQ(often.steps, once.steps);
    EXPECT_EQ(often.times.back(), once.times.back());
    EXPECT_EQ(often.positions.back(), once.positions.back());
}

INSTANTIATE_TEST_SUITE_P(denseOutput, denseOutputRun, ::testing::Values("RK3", "RK45", "AB3"));

TEST(denseOutput, adaptiveLinesAreRefused) {
    TARVO_EXPECT_FATAL(
        {
            systemTest::run sim(
                systemTest::deck({{"END", "0.01"}, {"CFL", "0.5"}},
                                 "print.interpolate = 1;\ncable1.adaptivity = 2;\n"),
                true);
            sim.m_scheme->solve(sim.m_system);
        },
        "print.interpolate = 1 needs lines with a fixed mesh");
}
