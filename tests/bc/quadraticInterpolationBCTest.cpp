// The quadratic condition: the motion fitted at construction, the rest at a
// vertex, and the coupling sequence (continue, repeat, reset, restart).
#include "bc/quadraticInterpolationBC.h"

#include <cmath>
#include <string>
#include <vector>

#include "bcTestUtils.h"
#include "io/globals.h"

namespace {

using bcTest::make;

void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t j = 0; j < want.size(); ++j)
        EXPECT_TRUE(tarvoTest::near(got[j], want[j], tol, tol)) << "component " << j;
}

// Value of the current quadratic at time t, without the clamp to the window.
std::vector<double> quadraticAt(const quadraticInterpolationBC& bc, double t) {
    const double tau = t - bc.m_startTime;
    std::vector<double> x(bc.m_startValue.size());
    for (size_t j = 0; j < x.size(); ++j)
        x[j] =
            bc.m_startValue[j] + (bc.m_startVelocity[j] + 0.5 * bc.m_acceleration[j] * tau) * tau;
    return x;
}

TEST(quadraticInterpolationBC, constructionFitsTheEndValue) {
    auto bc = make<quadraticInterpolationBC>(
        "bc1.vertex = 1;\nbc1.mode = quadraticInterpolation;\nbc1.startTime = 1;\n"
        "bc1.endTime = 3;\nbc1.startValue = [0 1 2];\nbc1.endValue = [4 1 0];\n"
        "bc1.startVelocity = [0 1 -1];\n");
    EXPECT_DOUBLE_EQ(bc->m_quadFactor, 0.5);
    // a = (x1 - x0 - u0 D) / (D^2 / 2) with D = 2
    expectNear(bc->m_acceleration, {2, -1, 0}, 1e-15);
    bc->evaluate(3.0);
    expectNear(bc->m_values, {4, 1, 0}, 1e-14);
    expectNear(bc->m_velocities, {4, -1, -1}, 1e-14);
    bc->evaluate(2.0);
    expectNear(bc->m_values, {1, 1.5, 1}, 1e-14);
    // frozen at the window's edges
    bc->evaluate(0.0);
    expectNear(bc->m_values, {0, 1, 2}, 1e-14);
    expectNear(bc->m_velocities, {0, 1, -1}, 1e-14);
    bc->evaluate(10.0);
    expectNear(bc->m_values, {4, 1, 0}, 1e-14);
}

TEST(quadraticInterpolationBC, emptyWindowStartsAtTheEndValue) {
    auto bc = make<quadraticInterpolationBC>("bc1.vertex = 1;\nbc1.startTime = 2;\n"
                                             "bc1.endTime = 2;\nbc1.startValue = [0 1 2];\n"
                                             "bc1.endValue = [4 5 6];\n");
    expectNear(bc->m_startValue, {4, 5, 6}, 0);
    expectNear(bc->m_acceleration, {0, 0, 0}, 0);
}

TEST(quadraticInterpolationBC, ownKeysNeedThreeNumbers) {
    for (const char* key : {"startValue", "endValue", "startVelocity"}) {
        SCOPED_TRACE(key);
        TARVO_EXPECT_FATAL(
            make<quadraticInterpolationBC>("bc1.vertex = 1;\nbc1." + std::string(key) + " = 1;\n"),
            "Expected three numbers for input bc1\\." + std::string(key) + "\\. Found length 1");
    }
}

TEST(quadraticInterpolationBC, standAloneHoldsTheVertexAtRest) {
    tarvoTest::setSettings(2, {0.0, 0.0, 0.0}, 1000.0, 1.0, 0.0);
    auto bc = make<quadraticInterpolationBC>("dimensionNumber = 2;\nbc1.vertex = 1;\n"
                                             "bc1.startValue = [9 9 9];\nbc1.endValue = [1 2 3];\n"
                                             "bc1.startTime = 2;\n");
    const double location[2] = {5, -7}; // x and z of the vertex
    bc->setCoefficients(2.0, location);
    EXPECT_DOUBLE_EQ(bc->startTime(), 2.0);
    EXPECT_DOUBLE_EQ(bc->endTime(), 2.0);
    for (double t : {0.0, 2.0, 100.0}) {
        bc->evaluate(t);
        expectNear(bc->m_values, {5, -7}, 0);
        expectNear(bc->m_velocities, {0, 0}, 0);
    }
}

// Coupled with stagger fraction 0 after a reset at time 0 at the origin.
class quadraticInterpolationBCCoupling : public ::testing::Test {
protected:
    void SetUp() override {
        tarvoTest::setSettings(3, {0.0, 0.0, 0.0}, 1000.0, 1.0, 0.0);
        bc = make<quadraticInterpolationBC>("bc1.vertex = 1;\nbc1.mode = externalPoint;\n");
        const double origin[3] = {0, 0, 0};
        bc->setCoefficients(0.0, origin);
    }
    void couple(double t0, double t1, double t2, std::vector<double> x2) {
        const std::vector<double> none(3, 0.0);
        bc->setCoefficients(t0, t1, t2, none.data(), none.data(), x2.data());
    }
    std::unique_ptr<quadraticInterpolationBC> bc;
};

TEST_F(quadraticInterpolationBCCoupling, continueRepeatAndReset) {
    // Continue from rest: the quadratic over [0, 0.1] reaches the new point at 0.1.
    couple(0.0, 0.0, 0.1, {1, 2, 3});
    EXPECT_DOUBLE_EQ(bc->startTime(), 0.0);
    EXPECT_DOUBLE_EQ(bc->endTime(), 0.1);
    expectNear(bc->m_values, {0, 0, 0}, 1e-14); // evaluated at the start
    bc->evaluate(0.1);
    expectNear(bc->m_values, {1, 2, 3}, 1e-12);
    const std::vector<double> reached = bc->m_values, rate = bc->m_velocities;
    expectNear(rate, {20, 40, 60}, 1e-10); // a t with a = 2 x / t^2

    // The next interval [0.1, 0.2] starts from the value and rate reached at 0.1.
    couple(0.0, 0.1, 0.2, {2, 2, 2});
    EXPECT_DOUBLE_EQ(bc->startTime(), 0.1);
    EXPECT_DOUBLE_EQ(bc->endTime(), 0.2);
    expectNear(bc->m_startValue, reached, 1e-12);
    expectNear(bc->m_startVelocity, rate, 1e-10);
    bc->evaluate(0.2);
    expectNear(bc->m_values, {2, 2, 2}, 1e-10);

    // Repeating that call with another point keeps the state at 0.1 and only
    // changes the target.
    couple(0.0, 0.1, 0.2, {-1, 0, 5});
    EXPECT_DOUBLE_EQ(bc->startTime(), 0.1);
    EXPECT_DOUBLE_EQ(bc->endTime(), 0.2);
    expectNear(bc->m_startValue, reached, 1e-12);
    expectNear(bc->m_startVelocity, rate, 1e-10);
    expectNear(bc->m_values, reached, 1e-12);
    bc->evaluate(0.2);
    expectNear(bc->m_values, {-1, 0, 5}, 1e-10);

    // A repeated newest time puts the condition at rest at the newest point.
    couple(0.1, 0.2, 0.2, {7, 8, 9});
    EXPECT_DOUBLE_EQ(bc->startTime(), 0.2);
    EXPECT_DOUBLE_EQ(bc->endTime(), 0.2);
    expectNear(bc->m_values, {7, 8, 9}, 0);
    expectNear(bc->m_velocities, {0, 0, 0}, 0);
    bc->evaluate(0.5);
    expectNear(bc->m_values, {7, 8, 9}, 0);
}

TEST_F(quadraticInterpolationBCCoupling, otherCallStartsOnTheLineThroughTheOlderPoints) {
    bc->m_staggerFraction = 0.5;
    const std::vector<double> x0 = {0, 0, 0}, x1 = {2, 4, -2}, x2 = {3, 3, 3};
    bc->setCoefficients(1.0, 2.0, 3.0, x0.data(), x1.data(), x2.data());
    // interval [1.5, 2.5]; start on the line at 1.5 with its slope
    EXPECT_DOUBLE_EQ(bc->startTime(), 1.5);
    EXPECT_DOUBLE_EQ(bc->endTime(), 2.5);
    expectNear(bc->m_startValue, {1, 2, -1}, 1e-14);
    expectNear(bc->m_startVelocity, {2, 4, -2}, 1e-14);
    expectNear(bc->m_values, {1, 2, -1}, 1e-14);
    // the quadratic passes through the newest point at its coupling time
    expectNear(quadraticAt(*bc, 3.0), x2, 1e-13);

    // Coincident older times give no slope.
    bc->setCoefficients(4.0, 4.0, 5.0, x0.data(), x1.data(), x2.data());
    expectNear(bc->m_startVelocity, {0, 0, 0}, 0);
    expectNear(quadraticAt(*bc, 5.0), x2, 1e-13);
}

TEST_F(quadraticInterpolationBCCoupling, staggeredContinuationKeepsTheLaggedInterval) {
    bc->m_staggerFraction = 0.5;
    // reset at 0; times (0, 0, 0.1): start 0, end 0.05, through the point at 0.1
    couple(0.0, 0.0, 0.1, {1, 0, 0});
    EXPECT_DOUBLE_EQ(bc->endTime(), 0.05);
    expectNear(quadraticAt(*bc, 0.1), {1, 0, 0}, 1e-12);
    bc->evaluate(0.05);
    const std::vector<double> reached = bc->m_values;
    // times (0, 0.1, 0.2): interval [0.05, 0.15] continues from 0.05
    couple(0.0, 0.1, 0.2, {2, 0, 0});
    EXPECT_DOUBLE_EQ(bc->startTime(), 0.05);
    EXPECT_DOUBLE_EQ(bc->endTime(), 0.15);
    expectNear(bc->m_startValue, reached, 1e-12);
    expectNear(quadraticAt(*bc, 0.2), {2, 0, 0}, 1e-11);
}

// A host that does not start at rest: x = 1 + 3 t, sent at steps of 0.1 s.
// The first interval starts at rest and misses the host's velocity. The state
// carried into the following intervals takes its rate from the three latest
// host points, so the error does not flip sign from one interval to the next:
// without a stagger fraction it is gone from the third interval on; with 0.5
// the carried position error decays by the factor 1 - 1/1.5^2 = 0.56 per step.
TEST_F(quadraticInterpolationBCCoupling, velocityErrorOfARestStartDecaysWithoutAlternating) {
    for (double b : {0.0, 0.5}) {
        SCOPED_TRACE(b);
        SetUp();
        bc->m_staggerFraction = b;
        const double start[3] = {1, 0, 0};
        bc->setCoefficients(0.0, 0.0, 0.0, start, start, start);
        std::vector<double> times = {0.0, 0.0, 0.0}, xs = {1.0, 1.0, 1.0};
        double previous = 0.0;
        for (int k = 1; k <= 8; ++k) {
            const double t = 0.1 * k;
            times = {times[1], times[2], t};
            xs = {xs[1], xs[2], 1.0 + 3.0 * t};
            const double p0[3] = {xs[0], 0, 0}, p1[3] = {xs[1], 0, 0}, p2[3] = {xs[2], 0, 0};
            bc->setCoefficients(times[0], times[1], times[2], p0, p1, p2);
            double worst = 0.0; // largest rate error over the interval, with its sign
            for (double s : {0.0, 0.5, 1.0}) {
                bc->evaluate(bc->startTime() + s * (bc->endTime() - bc->startTime()));
                const double e = bc->m_velocities[0] - 3.0;
                if (std::fabs(e) > std::fabs(worst)) worst = e;
            }
            if (k >= 3) {
                if (b == 0.0) {
                    EXPECT_NEAR(worst, 0.0, 1e-9) << "step " << k;
                } else {
                    EXPECT_GT(worst * previous, 0.0) << "sign flipped at step " << k;
                    EXPECT_LT(std::fabs(worst), 0.6 * std::fabs(previous)) << "step " << k;
                }
            }
            previous = worst;
        }
    }
}

// With the host's velocities the motion is the cubic Hermite through position
// and velocity at the coupling times: it reproduces a cubic host motion
// exactly, over the lagged interval too, and a repeated step keeps the motion
// at its start.
TEST_F(quadraticInterpolationBCCoupling, hostVelocitiesGiveTheHermiteThroughPositionAndVelocity) {
    auto x = [](double t) { return 1.0 + t - 2.0 * t * t + 5.0 * t * t * t; };
    auto v = [](double t) { return 1.0 - 4.0 * t + 15.0 * t * t; };
    for (double b : {0.0, 0.5}) {
        SCOPED_TRACE(b);
        bc->m_staggerFraction = b;
        const double t0 = 0.1, t1 = 0.2, t2 = 0.3;
        const double p0[3] = {x(t0), 0, 1}, p1[3] = {x(t1), 0, 1}, p2[3] = {x(t2), 0, 1};
        const double v0[3] = {v(t0), 0, 0}, v1[3] = {v(t1), 0, 0}, v2[3] = {v(t2), 0, 0};
        bc->setCoefficients(t0, t1, t2, p0, p1, p2, v0, v1, v2);
        EXPECT_NEAR(bc->startTime(), b * t0 + (1 - b) * t1, 1e-15);
        EXPECT_NEAR(bc->endTime(), (1 - b) * t2 + b * t1, 1e-15);
        for (double s : {0.0, 0.3, 0.7, 1.0}) {
            const double t = bc->startTime() + s * (bc->endTime() - bc->startTime());
            bc->evaluate(t);
            EXPECT_NEAR(bc->m_values[0], x(t), 1e-12) << t;
            EXPECT_NEAR(bc->m_velocities[0], v(t), 1e-11) << t;
            EXPECT_NEAR(bc->m_values[2], 1.0, 1e-14);
        }
        // A repeated step with another newest point keeps the start state.
        bc->evaluate(bc->startTime());
        const std::vector<double> atStart = bc->m_values, rateAtStart = bc->m_velocities;
        const double other[3] = {7, 7, 7};
        bc->setCoefficients(t0, t1, t2, p0, p1, other, v0, v1, v2);
        expectNear(bc->m_values, atStart, 1e-14);
        expectNear(bc->m_velocities, rateAtStart, 1e-13);
    }
}

TEST(quadraticInterpolationBC, twoDimensionalCouplingKeepsXAndZ) {
    tarvoTest::setSettings(2, {0.0, 0.0, 0.0}, 1000.0, 1.0, 0.0);
    auto bc = make<quadraticInterpolationBC>("dimensionNumber = 2;\nbc1.vertex = 1;\n");
    const double location[2] = {1, -1};
    bc->setCoefficients(0.0, location);
    const double p[3] = {4, 99, -6};
    bc->setCoefficients(0.0, 0.0, 1.0, p, p, p);
    bc->evaluate(1.0);
    expectNear(bc->m_values, {4, -6}, 1e-12);
    const double q[3] = {2, 99, 3};
    bc->setCoefficients(0.0, 1.0, 1.0, q, q, q); // repeat: rest at q
    expectNear(bc->m_values, {2, 3}, 0);
}

} // namespace
