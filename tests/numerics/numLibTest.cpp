// The order library: its bases, and the projections between orders.
#include "numerics/numLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testUtils.h"

// The arguments are the highest order, the family and the quadrature points added to each order.
// Order 0 falls back to family 0 although family 1 was asked for.
TEST(numLib, holdsOneBasisPerOrderWithFamilyZeroAtOrderZero) {
    const numLib lib(5, 1, 2);
    // An assertion, because the loop indexes the bases up to 5.
    ASSERT_EQ(lib.m_bases.size(), 6u);
    for (int p = 0; p <= 5; ++p) {
        EXPECT_EQ(lib.m_bases[p].m_p, p);
        EXPECT_EQ(lib.m_bases[p].m_q, p + 2);
        EXPECT_EQ(lib.m_bases[p].m_pType, p == 0 ? 0 : 1);
    }
    const numLib single(0, 1, 3);
    ASSERT_EQ(single.m_bases.size(), 1u);
    EXPECT_EQ(single.m_bases[0].m_q, 3);
    EXPECT_EQ(single.m_bases[0].m_pType, 0);

    const numLib empty;
    EXPECT_EQ(empty.m_pMax, 0);
    EXPECT_EQ(empty.m_qPointsAdded, 2);
    EXPECT_TRUE(empty.m_bases.empty());
}

TEST(numLib, projectToOrderKeepsPolynomialsAndProjectsDown) {
    const numLib lib(4, 0, 2);
    // Samples f at the quadrature points of order p, the form projectToOrder reads and writes.
    // Order 3 has 3 + 2 = 5 values here, so buffers are sized by m_q and not by the number of
    // modes.
    auto nodalOf = [&](int p, double (*f)(double)) {
        std::vector<double> v(lib.m_bases[p].m_q);
        for (int j = 0; j < lib.m_bases[p].m_q; ++j)
            v[j] = f(lib.m_bases[p].m_qPoints[j]);
        return v;
    };
    auto cubic = [](double x) { return 1 - 2 * x + x * x * x; };
    // Up and to the same order a polynomial of degree <= a is reproduced.
    for (int b : {3, 4}) {
        const std::vector<double> in = nodalOf(3, cubic);
        std::vector<double> out(lib.m_bases[b].m_q);
        lib.projectToOrder(3, b, in.data(), out.data());
        const std::vector<double> expected = nodalOf(b, cubic);
        for (size_t j = 0; j < out.size(); ++j)
            EXPECT_NEAR(out[j], expected[j], 1e-13);
    }
    // Down to order 1: the L2 projection of x^3 onto lines is (3/5) x.
    const std::vector<double> in = nodalOf(3, [](double x) { return x * x * x; });
    std::vector<double> out(lib.m_bases[1].m_q);
    // On [-1, 1] the slope is the integral of x^4 over that of x^2, (2/5) / (2/3) = 3/5; the
    // constant part vanishes because x^3 is odd.
    lib.projectToOrder(3, 1, in.data(), out.data());
    for (size_t j = 0; j < out.size(); ++j)
        EXPECT_NEAR(out[j], 0.6 * lib.m_bases[1].m_qPoints[j], 1e-14);
}

TEST(numLib, modeCopiesSplitMergeAndTopModeDrain) {
    const numLib lib(3, 0, 2);
    const std::vector<double> four = {1, 2, 3, 4};
    std::vector<double> two(2, 0.0), wide = {9, 9, 9, 9};
    // The target order and buffer come before the source. Only modes present in both orders are
    // copied, so going up leaves the 9s in place and the caller has to set the higher modes.
    lib.pAdaptModes(1, two.data(), 3, four.data());
    EXPECT_EQ(two, (std::vector<double>{1, 2}));
    lib.pAdaptModes(3, wide.data(), 1, two.data());
    EXPECT_EQ(wide, (std::vector<double>{1, 2, 9, 9}));

    // Two children of four modes each; both can hold the parent's cubic exactly, so merging
    // restores it.
    std::vector<double> children(8), parent(4);
    lib.split(3, children.data(), four.data());
    lib.merge(3, parent.data(), children.data());
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(parent[k], four[k], 1e-13);

    // Degree below p passes unchanged; the top mode is removed otherwise.
    const basis& b = lib.m_bases[3];
    std::vector<double> quadratic(b.m_q), cubic(b.m_q), out(b.m_q);
    for (int j = 0; j < b.m_q; ++j) {
        const double x = b.m_qPoints[j];
        quadratic[j] = 2 - x + 0.5 * x * x;
        // x^3 also has a part along x, so the full P_3 is added: removing the top mode then leaves
        // exactly the quadratic.
        cubic[j] = quadratic[j] + (5 * x * x * x - 3 * x) / 2; // + P_3
    }
    lib.drainTopMode(3, quadratic.data(), out.data());
    for (int j = 0; j < b.m_q; ++j)
        EXPECT_NEAR(out[j], quadratic[j], 1e-14);
    lib.drainTopMode(3, cubic.data(), out.data());
    for (int j = 0; j < b.m_q; ++j)
        EXPECT_NEAR(out[j], quadratic[j], 1e-14);
    // At order 0 the top mode is the only one, so the values are passed through; the unequal 3 and
    // 4 show that they are not averaged either.
    const std::vector<double> constant = {3.0, 4.0};
    std::vector<double> copy(2);
    lib.drainTopMode(0, constant.data(), copy.data());
    EXPECT_EQ(copy, constant);
}
