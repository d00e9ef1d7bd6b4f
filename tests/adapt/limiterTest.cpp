// Slope limiters: the scale each limiter applies to a linear mode, the walk
// over a cable's elements with the outer values at its ends, and the choice
// of limiter from the input.
#include "adapt/limiter.h"
#include "adapt/barthJespersen.h"
#include "adapt/generalisedMinMod.h"
#include "adapt/sineLim.h"

#include <algorithm>
#include <memory>

#include "adapt/limiterFactory.h"
#include "cable/cableFixture.h"
#include "testUtils.h"

namespace {

enum class kind { none, minMod, minModTheta2, barthJespersen, sine };

std::unique_ptr<limiter> make(kind k) {
    switch (k) {
    case kind::minMod:
        return std::make_unique<generalisedMinMod>(1.0);
    case kind::minModTheta2:
        return std::make_unique<generalisedMinMod>(2.0);
    case kind::barthJespersen:
        return std::make_unique<barthJespersen>();
    case kind::sine:
        return std::make_unique<sineLim>();
    default:
        return std::make_unique<limiter>();
    }
}

struct slopeCase {
    const char* name;
    kind which;
    double dMinus;
    double dPlus;
    double a;
    double limitedA;
    bool reduced;
};

class limiterSlope : public ::testing::TestWithParam<slopeCase> {};

TEST_P(limiterSlope, scalesTheLinearMode) {
    const slopeCase& c = GetParam();
    std::unique_ptr<limiter> l = make(c.which);
    double a = c.a;
    EXPECT_EQ(l->limit1stOrder(c.dMinus, c.dPlus, a, 1.0), c.reduced);
    EXPECT_DOUBLE_EQ(a, c.limitedA);
}

INSTANTIATE_TEST_SUITE_P(
    limiter, limiterSlope,
    ::testing::Values(
        // Means 0.5 apart on both sides of an element with slope 1.
        slopeCase{"minModSteep", kind::minMod, 0.5, 0.5, 1.0, 0.25, true},
        slopeCase{"barthJespersenSteep", kind::barthJespersen, 0.5, 0.5, 1.0, 0.5, true},
        slopeCase{"sineSteep", kind::sine, 0.5, 0.5, 1.0, 0.5, true},
        // A local extremum flattens the element.
        slopeCase{"minModExtremum", kind::minMod, 0.5, -0.5, 1.0, 0.0, true},
        slopeCase{"barthJespersenExtremum", kind::barthJespersen, 0.5, -0.5, 1.0, 0.0, true},
        slopeCase{"sineExtremum", kind::sine, 0.5, -0.5, 1.0, 0.0, true},
        // Smooth data is left alone.
        slopeCase{"minModTheta2Smooth", kind::minModTheta2, 1.0, 1.5, 1.0, 1.0, false},
        // theta 2 with both differences equal to the slope: phi = 1 exactly.
        slopeCase{"minModTheta2AtTheBound", kind::minModTheta2, 1.0, 1.0, 1.0, 1.0, false},
        // Falling data and an uneven extremum (the sine weight's ratio clamped to 1).
        slopeCase{"minModFallingExtremum", kind::minMod, -0.5, 0.5, -1.0, 0.0, true},
        slopeCase{"sineFalling", kind::sine, -0.5, -0.5, -1.0, -0.5, true},
        slopeCase{"sineUnevenExtremum", kind::sine, 0.5, -0.2, 1.0, 0.0, true},
        slopeCase{"barthJespersenSmooth", kind::barthJespersen, 2.0, 2.0, 1.0, 1.0, false},
        slopeCase{"barthJespersenFalling", kind::barthJespersen, -0.5, -0.5, -1.0, -0.5, true},
        slopeCase{"noLimiter", kind::none, 0.5, -0.5, 1.0, 1.0, false}),
    [](const ::testing::TestParamInfo<slopeCase>& info) { return info.param.name; });

// Three linear elements and one of order 4 between outer values 0 and 4: only
// the steep linear elements change, each judged against its own neighbours.
TEST(limiter, limitPropertyWalksElementsWithOuterValues) {
    cableTest::setGlobals();
    cableTest::deck input;
    input.nel = 4;
    cableTest::cableFixture fixture(input);
    std::vector<element>& elements = fixture.c().m_state.m_elements;
    for (int k = 0; k < 3; ++k)
        elements[k].m_polyOrder = 1;
    // Means 1, 2, 3, 3.5; slopes 0.25 (smooth), 2 (steep), 0.5 (smooth towards 2,
    // limited towards 3.5), order-4 element with a steep slope.
    std::vector<double> modes = {1.0, 0.25, 2.0, 2.0, 3.0, 1.0, 3.5, 5.0, 0.0, 0.0, 0.0};
    barthJespersen bj;
    EXPECT_TRUE(bj.limitProperty(fixture.c(), modes.data(), 0.0, 4.0));
    EXPECT_DOUBLE_EQ(modes[1], 0.25);
    EXPECT_DOUBLE_EQ(modes[3], 1.0); // min(1, 1/2, 1/2) of the slope 2
    EXPECT_DOUBLE_EQ(modes[5], 0.5); // bounded by the difference 0.5 to the right
    EXPECT_DOUBLE_EQ(modes[7], 5.0); // order 4: never limited
    EXPECT_DOUBLE_EQ(modes[0], 1.0); // means unchanged
}

// An element of order 0 has no linear mode: the mode after its mean is the mean of
// the next element, which no limiter may touch.
TEST(limiter, orderZeroElementsAreSkipped) {
    cableTest::setGlobals();
    cableTest::deck input;
    input.nel = 4;
    cableTest::cableFixture fixture(input);
    std::vector<element>& elements = fixture.c().m_state.m_elements;
    const int orders[4] = {1, 0, 1, 4};
    for (int k = 0; k < 4; ++k)
        elements[k].m_polyOrder = orders[k];
    // Means 1, 2, 3, 3.5 between outer values 0 and 4; steep slopes everywhere.
    std::vector<double> modes = {1.0, 3.0, 2.0, 3.0, 3.0, 3.5, 5.0, 0.0, 0.0, 0.0};
    generalisedMinMod minMod(1.0);
    EXPECT_TRUE(minMod.limitProperty(fixture.c(), modes.data(), 0.0, 4.0));
    EXPECT_DOUBLE_EQ(modes[0], 1.0);
    EXPECT_DOUBLE_EQ(modes[1], 0.5); // minmod(3, 1/2, 1/2)
    EXPECT_DOUBLE_EQ(modes[2], 2.0); // order 0: its mean only
    EXPECT_DOUBLE_EQ(modes[3], 3.0);
    EXPECT_DOUBLE_EQ(modes[4], 0.25); // minmod(3, 1/2, 1/4)
    EXPECT_DOUBLE_EQ(modes[5], 3.5);
    EXPECT_DOUBLE_EQ(modes[6], 5.0);
}

struct factoryCase {
    const char* value;
    bool on;
    bool minMod;
};

class limiterFactoryChoice : public ::testing::TestWithParam<factoryCase> {};

TEST_P(limiterFactoryChoice, createsTheNamedLimiter) {
    const factoryCase& c = GetParam();
    tarvoTest::tempDir dir;
    dir.write("setup.txt",
              std::string("slopeLimiter.type = ") + c.value + ";\nslopeLimiter.theta = 1.5;\n");
    reader in(dir.path());
    tarvoTest::useSettings(in);
    std::unique_ptr<limiter> l(limiterFactory::create(in));
    EXPECT_EQ(l->m_on, c.on);
    generalisedMinMod* mm = dynamic_cast<generalisedMinMod*>(l.get());
    EXPECT_EQ(mm != nullptr, c.minMod);
    if (mm) {
        EXPECT_DOUBLE_EQ(mm->m_theta, 1.5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    limiterFactory, limiterFactoryChoice,
    ::testing::Values(factoryCase{"minMod", true, true},
                      factoryCase{"generalisedMinMod", true, true}, factoryCase{"bj", true, false},
                      factoryCase{"barthJespersen", true, false}, factoryCase{"sin", true, false},
                      factoryCase{"sineLim", true, false}, factoryCase{"empty", false, false}));

TEST(limiterFactory, unknownNameWarnsAndLimitsNothing) {
    tarvoTest::tempDir dir;
    dir.write("setup.txt", "slopeLimiter.type = minmod;\n");
    reader in(dir.path());
    tarvoTest::useSettings(in);
    tarvoTest::coutCapture capture;
    std::unique_ptr<limiter> l(limiterFactory::create(in));
    EXPECT_FALSE(l->m_on);
    EXPECT_NE(capture.str().find("WARNING: slopeLimiter.type = minmod"), std::string::npos);
}

} // namespace
