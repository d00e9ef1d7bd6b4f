// Contact forces of the seabed models on small sets of points, for a line of
// diameter D = 0.1 m and mass 10 kg/m. The models are built from input keys.

#include <cmath>
#include <memory>

#include "environment/exponentialGround.h"
#include "environment/springDampGround.h"
#include "inputFile.h"
#include "io/globals.h"

namespace {

const double pi = 3.141592653589793;
const double D = 0.1, gamma0 = 10.0;

// springDampGround: K = k D = 100 N/m^2, B = 2 zeta sqrt(gamma0 K) = sqrt(1000).
const std::string spring =
    "ground.level = 0;\nground.stiffness = 1000;\nground.dampingCoeff = 0.5;\n"
    "ground.frictionCoeff = 0.4;\nground.vc = 0.01;\n";
const double B = std::sqrt(1000.0);
// exponentialGround: decay rate 20 1/m, damping rate 2 s/m.
const std::string exponential = "ground.level = 0;\nground.stiffness = 20;\n"
                                "ground.dampingCoeff = 2;\nground.frictionCoeff = 0.4;\n"
                                "ground.vc = 0.01;\n";

// The first assignment of a key wins: overrides go before the shared keys.
struct groundCase {
    const char* name;
    bool exponentialModel;
    std::string input;
    int d;
    std::vector<double> z;        // vertical positions (horizontal ones are zero)
    std::vector<double> u;        // line velocities, d*n
    std::vector<double> f;        // force before contact, d*n
    std::vector<double> expected; // force after contact, d*n
};

class groundContact : public ::testing::TestWithParam<groundCase> {};

TEST_P(groundContact, addsContactForces) {
    const groundCase& c = GetParam();
    tarvoTest::setSettings(c.d, {0, 0, -9.81}, 1000.0, 1.0, 1e32);
    tarvoTest::inputFile in(c.input);
    std::unique_ptr<groundModel> g;
    if (c.exponentialModel)
        g.reset(new exponentialGround(in.r));
    else
        g.reset(new springDampGround(in.r));
    const int n = int(c.z.size());
    std::vector<double> p(c.d * n, 0.0);
    std::copy(c.z.begin(), c.z.end(), p.begin() + (c.d - 1) * n);
    std::vector<double> f = c.f;
    g->evaluatePoints(n, D, gamma0, p.data(), c.u.data(), f.data(), c.d);
    ASSERT_EQ(f.size(), c.expected.size());
    for (std::size_t j = 0; j < f.size(); ++j)
        EXPECT_TRUE(tarvoTest::near(f[j], c.expected[j], 1e-13, 1e-13)) << "entry " << j;
}

const double th = std::tanh(pi);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    cases, groundContact,
    ::testing::Values(
        // At delta = 0: no spring force, but damping and friction (tanh(pi) at u = vc).
        groundCase{"springContactAtLevel", false, spring, 2, {0.0}, {0.01, -0.2}, {0, -10},
                   {-4 * th, 0.2 * B}},
        groundCase{"springNoContactAbove", false, spring, 2, {1e-9}, {0.01, -0.2}, {0, -10},
                   {0, -10}},
        // A resting line: K delta alone, or K delta plus the net weight.
        groundCase{"springReplacesWeight", false, spring, 2, {-0.01}, {0, 0}, {0, -10}, {0, 1}},
        groundCase{"springKeepsGravity", false, spring + "ground.keepGravity = 1;\n", 2, {-0.01},
                   {0, 0}, {0, -10}, {0, -9}},
        groundCase{"springFrictionOpposesMotion", false, spring, 2, {-0.01}, {-0.005, 0}, {0, -10},
                   {4 * std::tanh(pi / 2), 1}},
        groundCase{"springNoFrictionUnderUpwardLoad", false, spring, 2, {-0.01}, {0.01, 0},
                   {0, 5}, {0, 1}},
        groundCase{"springFriction3DAlongVelocity", false, spring, 3, {-0.01, -0.01},
                   {0.03, 0, -0.04, 0, 0, 0}, {0, 0, 0, 0, -10, -10},
                   {-2.4 * std::tanh(5 * pi), 0, 3.2 * std::tanh(5 * pi), 0, 1, 1}},
        groundCase{"springDampsBothWays", false, spring, 2, {-0.01, -0.01}, {0, 0, -0.1, 0.1},
                   {0, 0, -10, -10}, {0, 0, 1 + 0.1 * B, 1 - 0.1 * B}},
        groundCase{"springOneWayDamping", false, spring + "ground.oneWayDamping = 1;\n", 2,
                   {-0.01, -0.01}, {0, 0, -0.1, 0.1}, {0, 0, -10, -10}, {0, 0, 1 + 0.1 * B, 1}},
        // Moving average of all vertical forces, contact or not; windows shrink at the ends.
        groundCase{"springAverageN1", false, "ground.averageN = 1;\nground.level = -100;\n" + spring,
                   2, {0, 0, 0, 0, 0}, std::vector<double>(10, 0.0),
                   {7, 7, 7, 7, 7, 1, 2, 3, 4, 5}, {7, 7, 7, 7, 7, 1.5, 2, 3, 4, 4.5}},
        groundCase{"springAverageWiderThanLine", false,
                   "ground.averageN = 10;\nground.level = -100;\n" + spring, 2, {0, 0, 0, 0, 0},
                   std::vector<double>(10, 0.0), {0, 0, 0, 0, 0, 1, 2, 3, 4, 5},
                   {0, 0, 0, 0, 0, 3, 3, 3, 3, 3}},
        // Repulsion exp(k delta) |f_v|: 0.5 D above gives exp(-0.5 k D), 2 D above nothing.
        groundCase{"exponentialHalfDiameterAbove", true, exponential, 2, {0.05}, {0, 0}, {0, -10},
                   {0, -10 + 10 * std::exp(-1.0)}},
        groundCase{"exponentialTwoDiametersAbove", true, exponential, 2, {0.2}, {0.01, -1},
                   {0, -10}, {0, -10}},
        groundCase{"exponentialAtLevelCancelsLoad", true, exponential, 2, {0.0}, {0.01, 0},
                   {0, -10}, {-4 * th, 0}},
        // One-sided damping cosh(min(0, zeta u_v)) - 1: only while moving down.
        groundCase{"exponentialDampsDownwardOnly", true, exponential, 2, {0.0, 0.0},
                   {0, 0, -0.1, 0.1}, {0, 0, -10, -10}, {0, 0, std::cosh(0.2) - 1, 0}},
        groundCase{"exponentialIgnoresAverage", true,
                   "ground.averageN = 1;\nground.level = -100;\n" + exponential, 2, {0, 0, 0},
                   std::vector<double>(6, 0.0), {0, 0, 0, 1, 2, 3}, {0, 0, 0, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<groundCase>& info) { return std::string(info.param.name); });
// clang-format on

// The smoothed contact switch: exact beyond the band, no jump or kink across the
// level (the sharp model, checked alongside, jumps by the damping force there).
TEST(springDampGround, smoothedContactIsExactBeyondItsBandAndC1Across) {
    tarvoTest::setSettings(2, {0, 0, -9.81}, 1000.0, 1.0, 1e32);
    tarvoTest::inputFile in(spring);
    springDampGround g(in.r);
    const double band = 1e-3, step = band / 1000.0, uv = -0.1;
    auto vertical = [&](double delta) {
        const double z[2] = {0.0, -delta}, u[2] = {0.0, uv};
        double f[2] = {0.0, 0.0};
        g.evaluatePoints(1, D, gamma0, z, u, f, 2);
        return f[1];
    };
    auto worstCurvature = [&]() {
        double worst = 0.0;
        for (double delta = -band; delta <= 2.0 * band; delta += step)
            worst = std::max(worst, std::fabs(vertical(delta + step) - 2.0 * vertical(delta) +
                                              vertical(delta - step)) /
                                        (step * step));
        return worst;
    };
    EXPECT_GT(worstCurvature(), 1e9) << "the sharp contact jumps at the level";
    g.m_smoothDepth = band;
    EXPECT_LT(worstCurvature(), 1e9);
    for (double delta : {band, 0.01})
        EXPECT_NEAR(vertical(delta), 100.0 * delta - B * uv, 1e-12) << delta;
    EXPECT_EQ(vertical(-1e-6), 0.0);
    EXPECT_GT(vertical(0.5 * band), 0.0);
    EXPECT_LT(vertical(0.5 * band), 100.0 * 0.5 * band - B * uv);
}

TEST(springDampGround, readsKeysWithDefaults) {
    tarvoTest::setSettings(2, {0, 0, -9.81}, 1000.0, 1.0, 1e32);
    tarvoTest::inputFile none("");
    springDampGround a(none.r);
    EXPECT_EQ(a.m_level, -1e32);
    EXPECT_EQ(a.m_averageN, 0);
    EXPECT_EQ(a.m_stiffness, 0.0);
    EXPECT_EQ(a.m_dampingCoeff, 1.0);
    EXPECT_EQ(a.m_frictionCoeff, 0.0);
    EXPECT_EQ(a.m_vc, 0.001);
    EXPECT_FALSE(a.m_keepGravity);
    EXPECT_FALSE(a.m_oneWayDamping);
    EXPECT_EQ(a.m_smoothDepth, 0.0);
    tarvoTest::inputFile set("ground.keepGravity = 2;\nground.oneWayDamping = -1;\n"
                             "ground.averageN = 3;\nground.level = -50;\n");
    springDampGround b(set.r);
    EXPECT_TRUE(b.m_keepGravity);
    EXPECT_TRUE(b.m_oneWayDamping);
    EXPECT_EQ(b.m_averageN, 3);
    EXPECT_EQ(b.m_level, -50.0);
}

} // namespace
