// element: stable step length, refinement bookkeeping, mesh records and the
// element right-hand side.

#include <gtest/gtest.h>

#include <sstream>

#include "cable/element.h"
#include "numerics/basis.h"
#include "testUtils.h"

// Checks one element at a time, with no cable around it. Parameterised cases pin the step length
// for several orders and lengths. The other tests drive one element through split and merge, an
// order change, a print and read round trip, and a derivative whose modes are known by hand.
struct cflCase {
    int P;
    double length;
    double expected;
};

class elementCfl : public ::testing::TestWithParam<cflCase> {};

TEST_P(elementCfl, lengthPerWaveSpeedFollowsOrder) {
    const cflCase& c = GetParam();
    element e(0, c.P, c.P + 2, c.length);
    EXPECT_DOUBLE_EQ(e.cflCondition(), c.expected);
}

// The expected values equal the length times the smaller of 1/(2P+1) and 1/P^2: at P = 2, 1/5 is
// below 1/4, while at P = 3, 1/9 is below 1/7. The last case shows the result is proportional to
// length.
INSTANTIATE_TEST_SUITE_P(element, elementCfl,
                         ::testing::Values(cflCase{1, 1.0, 1.0 / 3.0}, cflCase{2, 1.0, 0.2},
                                           cflCase{3, 1.0, 1.0 / 9.0}, cflCase{4, 1.0, 1.0 / 16.0},
                                           cflCase{4, 3.0, 3.0 / 16.0}));

TEST(element, splitAndMergeKeepTheRefinementTree) {
    element parent(3, 4, 6, 8.0);
    element left = parent, right = parent;
    // The side argument also sets the id: -1 keeps the given 3, +1 takes the next, 4.
    left.split(3, -1);
    right.split(3, 1);
    EXPECT_EQ(left.m_elementId, 3);
    EXPECT_EQ(right.m_elementId, 4);
    EXPECT_EQ(left.m_localLevel, -1);
    EXPECT_EQ(right.m_localLevel, 1);
    for (const element& child : {left, right}) {
        EXPECT_EQ(child.m_globalLevel, 1);
        EXPECT_EQ(child.m_flag, -1);
        EXPECT_DOUBLE_EQ(child.m_deltax, 4.0);
    }

    // Splitting again on the same side goes one level deeper on that side; the
    // other side restarts at -1 / +1.
    element leftLeft = left, leftRight = left;
    leftLeft.split(3, -1);
    leftRight.split(3, 1);
    EXPECT_EQ(leftLeft.m_localLevel, -2);
    EXPECT_EQ(leftRight.m_localLevel, 1);

    // Merging undoes one split: length 4 doubles to 8 and both levels return to 0, while the id is
    // the one passed in.
    left.merge(7, 1);
    EXPECT_EQ(left.m_elementId, 7);
    EXPECT_EQ(left.m_localLevel, 0);
    EXPECT_EQ(left.m_globalLevel, 0);
    EXPECT_EQ(left.m_flag, 0);
    EXPECT_DOUBLE_EQ(left.m_deltax, 8.0);
}

TEST(element, pAdaptMovesOrderAndPointsTogether) {
    element e(0, 4, 6, 1.0);
    e.setpFlag(-2);
    e.pAdapt();
    EXPECT_EQ(e.m_polyOrder, 2);
    EXPECT_EQ(e.m_quadOrder, 4);
    EXPECT_EQ(e.m_pFlag, 0);
}

TEST(element, meshRecordRoundTrip) {
    element e(0, 4, 6, 2.5);
    e.updateGlobalLevel(2);
    e.updateLocalLevel(-2);
    std::ostringstream out;
    e.print(out);
    EXPECT_EQ(out.str(), "\t4\t2\t-2");

    element back;
    std::istringstream in(out.str());
    // The record holds no length, so it is rebuilt from the 10.0 passed in and the global level:
    // 10 / 2^2 = 2.5. The points are order plus the last argument, 4 + 1 = 5, not the 6 of the
    // printed element.
    back.read(in, 10.0, 1);
    EXPECT_EQ(back.m_polyOrder, 4);
    EXPECT_EQ(back.m_quadOrder, 5);
    EXPECT_EQ(back.m_globalLevel, 2);
    EXPECT_EQ(back.m_localLevel, -2);
    EXPECT_DOUBLE_EQ(back.m_deltax, 2.5);

    // A truncated record changes nothing.
    std::istringstream shortRecord("\t6\t1");
    // Order 6 and level 1 are readable here, yet neither may be stored once the third field is
    // missing.
    back.read(shortRecord, 10.0, 1);
    EXPECT_EQ(back.m_polyOrder, 4);
    EXPECT_EQ(back.m_globalLevel, 2);
    EXPECT_DOUBLE_EQ(back.m_deltax, 2.5);
}

TEST(element, solveGivesExactDerivativeOfAPolynomialWithItsEndValuesAsFluxes) {
    // u = xi^2 on an element of length 4 (s = 2 xi + const): du/ds = xi.
    // Legendre modes of xi^2: (1/3, 0, 2/3, 0, 0); of xi: (0, 1, 0, 0, 0).
    const int P = 4;
    basis b(P, P + 2, 0);
    element e(0, P, P + 2, 4.0);
    const double u[5] = {1.0 / 3.0, 0.0, 2.0 / 3.0, 0.0, 0.0};
    // Flux terms -u(-1) phi(-1) + u(+1) phi(+1), with u(-1) = u(+1) = 1.
    double work[5];
    for (int k = 0; k <= P; ++k)
        work[k] = -b.m_upValues[k] + b.m_downValues[k];
    double out[5];
    // For mode 1 the fluxes give 2 and the volume integral of xi^2 takes off 2/3; times 3/2 from
    // the inverse mass and 2/4 from the length, that is 1.
    e.solve(b, out, u, work);
    const double expected[5] = {0.0, 1.0, 0.0, 0.0, 0.0};
    for (int k = 0; k <= P; ++k)
        EXPECT_TRUE(tarvoTest::near(out[k], expected[k], 1e-13)) << k;
}
