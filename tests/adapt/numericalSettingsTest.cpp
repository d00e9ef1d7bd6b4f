// The system's limiting entry point on real cables (elements of order 4).
#include "adapt/numericalSettings.h"

#include "adapt/barthJespersen.h"
#include "adapt/generalisedMinMod.h"
#include "adapt/limiter.h"
#include "adapt/sineLim.h"
#include "cable/cableFixture.h"
#include "testUtils.h"

namespace {

TEST(numericalSettings, orderFourCablesAreNeverLimited) {
    cableTest::setGlobals();
    cableTest::deck input;
    input.nel = 3;
    input.extra = "slopeLimiter.type = minMod;\n";
    cableTest::cableFixture fixture(input);
    // A kinked line: steep differences between element means.
    fixture.load([](double s, double* r, double* q, double*) {
        r[0] = s;
        r[2] = s < 5.0 ? 0.0 : 3.0 * (s - 5.0);
        // q is the derivative of r along s: at s = 7, r[2] = 6 and q[2] = 3.
        q[0] = 1.0;
        q[2] = s < 5.0 ? 0.0 : 3.0;
    });
    cableState& state = fixture.c().m_state;
    // Copied before limit() runs, so the exact comparison at the end catches even a rounding-sized
    // change to stage 0.
    const std::vector<double> before(state.m_q[0], state.m_q[0] + state.m_size);
    std::vector<cable*> cables = {&fixture.c()};
    numericalSettings settings(fixture.in(), cables);
    // Guards the checks below: with the limiter off, limit() would also return false, and the test
    // would say nothing about order 4.
    ASSERT_TRUE(settings.m_limiter->m_on);
    EXPECT_FALSE(settings.limit());
    EXPECT_EQ(std::vector<double>(state.m_q[0], state.m_q[0] + state.m_size), before);
}

TEST(numericalSettings, withoutLimiterLimitReturnsFalse) {
    cableTest::setGlobals();
    cableTest::cableFixture fixture(cableTest::deck{});
    std::vector<cable*> cables = {&fixture.c()};
    numericalSettings settings(fixture.in(), cables);
    // m_limiter is dereferenced even with limiting off, so it must point to a limiter whose m_on
    // is false, not be null.
    EXPECT_FALSE(settings.m_limiter->m_on);
    EXPECT_FALSE(settings.limit());
}

} // namespace
