// The harmonic condition: values and rates at chosen times, the centre, the
// start ramp and the hold after the end time.
#include "bc/sineBC.h"

#include <cmath>
#include <string>

#include "bcTestUtils.h"

namespace {

const double pi = 3.141592653589793;

struct sineCase {
    const char* label;
    const char* keys;
    double t;
    double value, velocity; // of the first component
};

class sineBCEvaluate : public ::testing::TestWithParam<sineCase> {};

TEST_P(sineBCEvaluate, valueAndRate) {
    const sineCase& c = GetParam();
    auto bc = bcTest::make<sineBC>(std::string("bc1.vertex = 1;\n") + c.keys);
    const double location[3] = {100, 200, 300};
    bc->setCoefficients(bc->startTime(), location);
    bc->evaluate(c.t);
    EXPECT_TRUE(tarvoTest::near(bc->m_values[0], c.value, 1e-12));
    EXPECT_TRUE(tarvoTest::near(bc->m_velocities[0], c.velocity, 1e-12));
}

// Amplitude 2, 0.5 cycles per second (omega = pi), phase 90 degrees.
#define WAVE "bc1.amplitude = 2;\nbc1.frequency = 0.5;\nbc1.phase = 90;\n"
INSTANTIATE_TEST_SUITE_P(
    cases, sineBCEvaluate,
    ::testing::Values(
        sineCase{"atStart", WAVE "bc1.centerValue = 0;\n", 0.0, 2.0, 0.0},
        sineCase{"oneSecondLater", WAVE "bc1.centerValue = 0;\n", 1.0, -2.0, 0.0},
        sineCase{"halfSecond", WAVE "bc1.centerValue = 0;\n", 0.5, 0.0, -2.0 * pi},
        sineCase{"givenCentre", WAVE "bc1.centerValue = 5;\n", 1.0, 3.0, 0.0},
        // without a centre a Dirichlet component oscillates about the location
        sineCase{"locationAsCentre", WAVE, 1.0, 98.0, 0.0},
        sineCase{"neumannCentreZero", WAVE "bc1.type = neumann;\n", 1.0, -2.0, 0.0},
        sineCase{"beforeStartHoldsStartValue", WAVE "bc1.centerValue = 0;\nbc1.startTime = 4;\n",
                 1.0, 2.0, 0.0},
        sineCase{"startTimeShiftsPhase", WAVE "bc1.centerValue = 0;\nbc1.startTime = 4;\n", 4.5,
                 0.0, -2.0 * pi},
        // tau stops at end - start = 0.5; the rate is exactly zero there
        sineCase{"afterEndHolds", WAVE "bc1.centerValue = 0;\nbc1.endTime = 0.5;\n", 7.0, 0.0, 0.0},
        // half the oscillation at half the ramp time; rate w u + w' x
        sineCase{"midRamp", WAVE "bc1.centerValue = 1;\nbc1.rampTime = 2;\n", 1.0, 1.0 - 1.0,
                 -pi / 2.0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(sineBC, componentsOscillateIndependently) {
    auto bc = bcTest::make<sineBC>("dimensionNumber = 2;\nbc1.vertex = 1;\n"
                                   "bc1.amplitude = [1 7 3];\nbc1.frequency = [0.25 9 1];\n"
                                   "bc1.phase = [0 9 180];\nbc1.centerValue = [10 7 20];\n");
    EXPECT_TRUE(bc->m_centerGiven);
    const double location[2] = {0, 0};
    bc->setCoefficients(0.0, location);
    bc->evaluate(1.0);
    // x: 1 sin(pi/2) about 10; z: 3 sin(2 pi + pi) about 20
    EXPECT_TRUE(tarvoTest::near(bc->m_values[0], 11.0, 1e-12));
    EXPECT_TRUE(tarvoTest::near(bc->m_values[1], 20.0, 1e-12));
    EXPECT_TRUE(tarvoTest::near(bc->m_velocities[0], 0.0, 1e-12));
    EXPECT_TRUE(tarvoTest::near(bc->m_velocities[1], -3.0 * 2.0 * pi, 1e-12));
}

// Sine and cosine are reused between components of one argument and between calls
// at one time: any sequence of times gives the values of the formula bit for bit.
TEST(sineBC, reusedHarmonicsMatchTheFormulaAtEveryTime) {
    auto bc = bcTest::make<sineBC>("bc1.vertex = 1;\nbc1.amplitude = [1 2 3];\n"
                                   "bc1.frequency = [0.5 0.5 0.2];\nbc1.phase = [0 0 30];\n"
                                   "bc1.centerValue = 0;\n");
    const double location[3] = {0, 0, 0};
    bc->setCoefficients(0.0, location);
    for (double t : {0.3, 0.3, 1.7, 0.3, 2.0, 2.0, 0.0}) {
        bc->evaluate(t);
        for (int j = 0; j < 3; ++j) {
            const double arg = bc->m_frequency[j] * t + bc->m_phase[j];
            EXPECT_EQ(bc->m_values[j], bc->m_amplitude[j] * std::sin(arg)) << t << " " << j;
            EXPECT_EQ(bc->m_velocities[j], bc->m_frequency[j] * bc->m_amplitude[j] * std::cos(arg))
                << t << " " << j;
        }
    }
}

TEST(sineBC, inputListsOfOtherLengthsAreFatal) {
    TARVO_EXPECT_FATAL(bcTest::make<sineBC>("bc1.vertex = 1;\nbc1.amplitude = [1 2];\n"),
                       "Expected one or three numbers for input bc1\\.amplitude\\. Found length 2");
}

} // namespace
