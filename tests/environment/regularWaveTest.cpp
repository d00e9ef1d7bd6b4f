// Regular wave kinematics against the closed forms of linear wave theory.

#include <cmath>
#include <memory>

#include "environment/fluidState.h"
#include "environment/regularWave.h"
#include "inputFile.h"
#include "io/globals.h"

namespace {

const double pi = 3.141592653589793;
const double g = 9.81;

void set3D(double waterLevel = 0.0) {
    tarvoTest::setSettings(3, {0, 0, -g}, 1025.0, 1.2, waterLevel);
}

struct depthCase {
    double depth;
    bool deep;
};

class regularWaveDepth : public ::testing::TestWithParam<depthCase> {};

// The switch sits at one wavelength, 2 pi / k = 62.8 m for k = 0.1; the
// dispersion relation always uses the given depth.
TEST_P(regularWaveDepth, deepWaterBeyondOneWavelength) {
    set3D();
    const depthCase c = GetParam();
    tarvoTest::inputFile in(
        "wave.amplitude = 2;\nwave.k = [0.1, 0];\nwave.depth = " + std::to_string(c.depth) + ";\n");
    regularWave w(in.r);
    const double omega = std::sqrt(g * 0.1 * std::tanh(0.1 * c.depth));
    EXPECT_DOUBLE_EQ(w.m_omega, omega);
    EXPECT_DOUBLE_EQ(w.m_period, 2 * pi / omega);
    EXPECT_DOUBLE_EQ(w.m_waveNumber, 0.1);
    EXPECT_DOUBLE_EQ(w.m_dirX, 1.0);
    EXPECT_DOUBLE_EQ(w.m_dirY, 0.0);
    EXPECT_EQ(w.m_deepWater, c.deep ? 1.0 : 0.0);
    EXPECT_EQ(w.m_depth, c.deep ? 0.0 : c.depth);
    EXPECT_DOUBLE_EQ(w.m_velocityAmplitude,
                     c.deep ? omega * 2 : omega * 2 / std::sinh(0.1 * c.depth));
    EXPECT_TRUE(w.m_isActive);
}

INSTANTIATE_TEST_SUITE_P(cases, regularWaveDepth,
                         ::testing::Values(depthCase{60.0, false}, depthCase{70.0, true}));

// Finite depth at the still water level: horizontal amplitude omega A / tanh(k h),
// vertical omega A, along the direction of the wave vector (0.6, 0.8).
TEST(regularWave, finiteDepthAmplitudesAtStillWaterLevel) {
    set3D(5.0);
    tarvoTest::inputFile in("wave.amplitude = 2;\nwave.k = [0.06, 0.08];\nwave.depth = 40;\n"
                            "wave.phase = 90;\n");
    regularWave w(in.r);
    const double k = 0.1, A = 2.0, h = 40.0;
    const double omega = std::sqrt(g * k * std::tanh(k * h));
    const double t = 3.0;
    // theta = k.x - omega t + phase: 0 at point 0, pi/2 at point 1 (shifted along k).
    const double s0 = (omega * t - pi / 2) / k, s1 = s0 + (pi / 2) / k;
    const int n = 2;
    std::vector<double> p{0.6 * s0, 0.6 * s1, 0.8 * s0, 0.8 * s1, 5.0, 5.0};
    std::vector<double> u(3 * n), a(3 * n), rho(n);
    w.evaluate(t, n, p.data(), u.data(), a.data(), rho.data());

    const double horizontal = omega * A / std::tanh(k * h), vertical = omega * A;
    const double tol = 1e-12;
    EXPECT_TRUE(tarvoTest::near(u[0], 0.6 * horizontal, tol, tol));
    EXPECT_TRUE(tarvoTest::near(u[n], 0.8 * horizontal, tol, tol));
    EXPECT_TRUE(tarvoTest::near(u[2 * n], 0.0, tol));
    EXPECT_TRUE(tarvoTest::near(a[2 * n], -omega * vertical, tol, tol));
    EXPECT_TRUE(tarvoTest::near(u[2 * n + 1], vertical, tol, tol));
    EXPECT_TRUE(tarvoTest::near(a[1], 0.6 * omega * horizontal, tol, tol));
    EXPECT_TRUE(tarvoTest::near(a[n + 1], 0.8 * omega * horizontal, tol, tol));
    EXPECT_EQ(rho[0], 1025.0);

    // The elevation is in phase with the horizontal velocity.
    std::vector<double> eta(n);
    w.eta(t, n, p.data(), p.data() + n, eta.data());
    EXPECT_TRUE(tarvoTest::near(eta[0], A, tol, tol));
    EXPECT_TRUE(tarvoTest::near(eta[1], 0.0, tol));
}

// A point at the level is under water (wave plus current, water density); a
// point above gets only the wind and air density. Current and wind add to the
// wave velocity rather than replace it.
TEST(regularWave, currentBelowAndWindAboveTheLevel) {
    set3D(0.0);
    const std::string wave = "wave.amplitude = 1;\nwave.k = [0.05, 0.02];\nwave.depth = 30;\n";
    tarvoTest::inputFile plain(wave);
    tarvoTest::inputFile moving(wave + "wave.current.amplitude = [0.5, -0.25, 0.1];\n"
                                       "wave.wind.amplitude = [7, 8, 9];\n");
    regularWave still(plain.r), w(moving.r);
    const int n = 3;
    std::vector<double> p{1, 2, 3, 4, 5, 6, -10, 0, 1e-9};
    std::vector<double> u0(3 * n), a0(3 * n), r0(n), u(3 * n), a(3 * n), rho(n);
    still.evaluate(1.5, n, p.data(), u0.data(), a0.data(), r0.data());
    w.evaluate(1.5, n, p.data(), u.data(), a.data(), rho.data());

    const double current[3] = {0.5, -0.25, 0.1}, wind[3] = {7, 8, 9};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 2; ++i) {
            EXPECT_NE(u0[c * n + i], 0.0) << "wave velocity at point " << i;
            EXPECT_DOUBLE_EQ(u[c * n + i], u0[c * n + i] + current[c]);
            EXPECT_DOUBLE_EQ(a[c * n + i], a0[c * n + i]);
        }
        EXPECT_EQ(u[c * n + 2], wind[c]);
        EXPECT_EQ(a[c * n + 2], 0.0);
    }
    EXPECT_EQ(rho, (std::vector<double>{1025.0, 1025.0, 1.2}));
}

// With the default still water level and depth (both about 1e32) every point is
// under water, the wave is deep-water and its kinematics vanish at z = 0, with
// no overflow into not-a-number.
TEST(regularWave, defaultLevelsGiveDeepWaterWithNoKinematics) {
    tarvoTest::setSettings(3, {0, 0, -g}, 1000.0, 1.0, 1e32);
    tarvoTest::inputFile in("wave.amplitude = 1;\nwave.k = [0.1, 0];\n");
    regularWave w(in.r);
    EXPECT_EQ(w.m_deepWater, 1.0);
    fluidState f(2, in.r.settings());
    f.m_positions = {0, 50, 0, 0, 0, -100};
    w.evaluate(0.0, f);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(f.m_velocity[j], 0.0);
        EXPECT_EQ(f.m_acceleration[j], 0.0);
    }
    EXPECT_EQ(f.m_density, (std::vector<double>{1000.0, 1000.0}));
    EXPECT_TRUE(f.m_valuesSet);
    EXPECT_TRUE(f.m_hasAcceleration);
}

// Outside dimension 3 the wave warns on every call and applies no wave loads;
// the densities still follow the elevation.
TEST(regularWave, warnsOutside3DAndSetsDensitiesOnly) {
    tarvoTest::setSettings(2, {0, 0, -g}, 1000.0, 1.0, 0.0);
    tarvoTest::inputFile in("wave.amplitude = 1;\nwave.k = [0.1, 0];\nwave.depth = 50;\n"
                            "wave.current.amplitude = [1, 0];\n");
    regularWave w(in.r);
    fluidState f(2, in.r.settings());
    f.m_positions = {0, 0, -1, 1};
    f.m_density = {0, 0};
    tarvoTest::coutCapture out;
    w.evaluate(0.0, f);
    w.evaluate(0.0, f);
    const std::string warning =
        " WARNING: This functionality is not covered. Wave loads can only be applied in 3D. Use "
        "dimensionNumber = 3; % (default) in the input file to activate.\n"
        " --- NO WAVE LOADS APPLIED --- \n";
    EXPECT_EQ(out.str(), warning + warning);
    EXPECT_EQ(f.m_velocity, (std::vector<double>(4, 0.0)));
    EXPECT_EQ(f.m_density, (std::vector<double>{1000.0, 1.0}));
    EXPECT_FALSE(f.m_valuesSet);
    EXPECT_FALSE(f.m_hasAcceleration);
}

TEST(regularWave, printListsParametersThenBase) {
    set3D();
    tarvoTest::inputFile in("wave.amplitude = 1.5;\nwave.k = [0.1, 0];\nwave.depth = 70;\n"
                            "wave.phase = 45;\nwave.current.amplitude = [0.5, 0.25, 0];\n");
    regularWave w(in.r);
    tarvoTest::coutCapture out;
    w.print();
    std::ostringstream expected;
    expected << "Regular wave parameters: \n\tAmplitude: 1.5\n\tPeriod: " << w.m_period
             << "\n\tWave number: 0.1\n\tPhase (deg): 45\n\tDirection: (1 0\n\t\n"
             << "\t water depth is: 0\n\t An active wave?:1\n"
             << "\t Current velocity: (0.5 0.25)\nNo wind model active\n";
    EXPECT_EQ(out.str(), expected.str());
}

struct fatalCase {
    const char* name;
    const char* input;
    const char* message;
};

class regularWaveInput : public ::testing::TestWithParam<fatalCase> {};

TEST_P(regularWaveInput, badInputIsFatal) {
    set3D();
    tarvoTest::inputFile in(GetParam().input);
    TARVO_EXPECT_FATAL(regularWave w(in.r), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    cases, regularWaveInput,
    ::testing::Values(
        fatalCase{"noAmplitude", "wave.k = [0.1, 0];\n",
                  "Cannot find value of wave.amplitude in input file"},
        fatalCase{"noWaveVector", "wave.amplitude = 1;\n",
                  "Cannot find value of wave.k in input file"},
        fatalCase{"threeComponents", "wave.amplitude = 1;\nwave.k = [0.1, 0, 0];\n",
                  "Expected vector of size 2 for input wave.k. Found length 3"},
        fatalCase{"zeroWaveVector", "wave.amplitude = 1;\nwave.k = [0, 0];\n",
                  "wave.k must not be the zero vector"},
        fatalCase{"groundAboveWater", "wave.amplitude = 1;\nwave.k = [0.1, 0];\nwave.depth = 0;\n",
                  "wave.depth .*must be positive"},
        fatalCase{"shortCurrent",
                  "wave.amplitude = 1;\nwave.k = [0.1, 0];\nwave.current.amplitude = [1, 2];\n",
                  "Expected vector of size 3 for input wave.current.amplitude. Found length 2"}),
    [](const ::testing::TestParamInfo<fatalCase>& info) { return std::string(info.param.name); });

} // namespace
