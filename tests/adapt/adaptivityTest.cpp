// adaptivity: conservation of split, merge and order changes; the mesh walk of
// hAdapt and pAdapt; mergeCheck; carrying a cable's solution over.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adapt/adaptivity.h"
#include "adaptFixture.h"
#include "cable/cableState.h"
#include "numerics/basis.h"
#include "numerics/numLib.h"
#include "testUtils.h"

namespace {

using adaptTest::deck;
using adaptTest::lineFixture;

/// Integral over the reference element of the polynomial with the modes of order p.
double integral(const numLib& lib, int p, const double* modes) {
    const basis& b = lib.m_bases[p];
    std::vector<double> nodal(b.m_q);
    b.bwdTrans(nodal.data(), modes, 1);
    return b.integrateNodal(nodal.data(), 1.0);
}

std::vector<double> someModes(int n, double seed) {
    std::vector<double> m(n);
    for (int k = 0; k < n; ++k)
        m[k] = std::cos(seed + 1.3 * k) / (1.0 + k);
    return m;
}

struct projectionCase {
    int pType;
    int p;
    int qAdded;
};

class adaptivityProjection : public ::testing::TestWithParam<projectionCase> {};

// The integral of a solution is what the equations conserve; a mesh change must
// neither create nor destroy any of it. Children have half the length, so their
// reference integrals count half.
TEST_P(adaptivityProjection, splitMergeAndOrderChangesKeepTheIntegral) {
    const projectionCase c = GetParam();
    const numLib lib(12, c.pType, c.qAdded);
    const int p = c.p, n = p + 1;
    const double tol = 1e-13;

    const std::vector<double> parent = someModes(n, 0.4);
    std::vector<double> children(2 * n);
    lib.split(p, children.data(), parent.data());
    EXPECT_TRUE(tarvoTest::near(
        0.5 * (integral(lib, p, children.data()) + integral(lib, p, children.data() + n)),
        integral(lib, p, parent.data()), tol));

    // Children that are not halves of one polynomial: a jump and different slopes.
    const std::vector<double> rough = someModes(2 * n, 2.1);
    std::vector<double> merged(n);
    lib.merge(p, merged.data(), rough.data());
    EXPECT_TRUE(tarvoTest::near(
        integral(lib, p, merged.data()),
        0.5 * (integral(lib, p, rough.data()) + integral(lib, p, rough.data() + n)), tol));

    for (int b : {0, 1, p - 1, p + 2, 12}) {
        // Order 0 with one added point would have a single quadrature point.
        if (b < 0 || b > 12 || (b == 0 && c.qAdded < 2)) continue;
        std::vector<double> out(b + 1);
        adaptivity::changeOrder(lib, p, parent.data(), b, out.data());
        EXPECT_TRUE(
            tarvoTest::near(integral(lib, b, out.data()), integral(lib, p, parent.data()), tol))
            << "order " << p << " to " << b;
        if (b < p) continue;
        // Raising the order represents the same polynomial.
        std::vector<double> back(n);
        adaptivity::changeOrder(lib, b, out.data(), p, back.data());
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(back[k], parent[k], 1e-12) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, adaptivityProjection,
                         ::testing::Values(projectionCase{0, 0, 2}, projectionCase{0, 1, 2},
                                           projectionCase{0, 4, 2}, projectionCase{0, 7, 2},
                                           projectionCase{0, 1, 1}, projectionCase{0, 4, 1},
                                           projectionCase{1, 1, 2}, projectionCase{1, 4, 2},
                                           projectionCase{1, 7, 2}, projectionCase{1, 4, 1}),
                         [](const ::testing::TestParamInfo<projectionCase>& info) {
                             return "type" + std::to_string(info.param.pType) + "p" +
                                    std::to_string(info.param.p) + "q" +
                                    std::to_string(info.param.qAdded);
                         });

/// (P, global level, local level, length, flag) of every element.
std::string describe(const std::vector<element>& mesh) {
    std::string s;
    for (const element& e : mesh)
        s += "(" + std::to_string(e.m_elementId) + " " + std::to_string(e.m_polyOrder) + " " +
             std::to_string(e.m_globalLevel) + " " + std::to_string(e.m_localLevel) + " " +
             std::to_string(e.m_deltax).substr(0, 4) + " " + std::to_string(e.m_flag) + ")";
    return s;
}

void expectSizes(const cableState& s) {
    int N = 0, nq = 0;
    for (const element& e : s.m_elements) {
        N += e.m_polyOrder + 1;
        nq += e.m_quadOrder;
    }
    EXPECT_EQ(s.m_nElements, int(s.m_elements.size()));
    EXPECT_EQ(s.m_nModes, N);
    EXPECT_EQ(s.m_nQuad, nq);
    EXPECT_EQ(s.m_blockSize, N * s.m_dim);
    EXPECT_EQ(s.m_size, 3 * N * s.m_dim);
}

TEST(adaptivity, hAdaptSplitsOneLevelPerPassAndMergesAgreeingSiblings) {
    adaptTest::setGlobals();
    lineFixture f(deck{});
    cableState& s = f.state();
    // Base elements of length 2: split element 0 once and element 2 twice.
    adaptTest::setFlags(s.m_elements, {1, 0, 2, 0});
    EXPECT_TRUE(adaptivity::hAdapt(s));
    EXPECT_EQ(describe(s.m_elements), "(0 4 1 -1 1.00 0)(1 4 1 1 1.00 0)(2 4 0 0 2.00 0)"
                                      "(3 4 1 -1 1.00 1)(4 4 1 1 1.00 1)(5 4 0 0 2.00 0)");
    expectSizes(s);
    EXPECT_TRUE(adaptivity::hAdapt(s));
    EXPECT_EQ(describe(s.m_elements),
              "(0 4 1 -1 1.00 0)(1 4 1 1 1.00 0)(2 4 0 0 2.00 0)(3 4 2 -2 0.50 0)"
              "(4 4 2 1 0.50 0)(5 4 2 -1 0.50 0)(6 4 2 2 0.50 0)(7 4 0 0 2.00 0)");
    EXPECT_FALSE(adaptivity::hAdapt(s));

    // Agreeing siblings merge into their parent; a request whose sibling does not agree,
    // and one of a right child without its left sibling, change nothing.
    adaptTest::setFlags(s.m_elements, {-1, -1, 0, -1, 0, 0, -1});
    EXPECT_TRUE(adaptivity::hAdapt(s));
    EXPECT_EQ(describe(s.m_elements),
              "(0 4 0 0 2.00 0)(1 4 0 0 2.00 0)(2 4 2 -2 0.50 0)"
              "(3 4 2 1 0.50 0)(4 4 2 -1 0.50 0)(5 4 2 2 0.50 0)(6 4 0 0 2.00 0)");
    expectSizes(s);
    // Two generations back to the base mesh.
    adaptTest::setFlags(s.m_elements, {0, 0, -1, -1, -1, -1, 0});
    EXPECT_TRUE(adaptivity::hAdapt(s));
    adaptTest::setFlags(s.m_elements, {0, 0, -1, -1, 0});
    EXPECT_TRUE(adaptivity::hAdapt(s));
    EXPECT_EQ(describe(s.m_elements), "(0 4 0 0 2.00 0)(1 4 0 0 2.00 0)(2 4 0 0 2.00 0)"
                                      "(3 4 0 0 2.00 0)");
    expectSizes(s);
}

// Initial conditions set the length again on the refined meshes of the first
// adaptation: the base length follows from the base elements the mesh covers.
TEST(adaptivity, setLengthOnARefinedMesh) {
    adaptTest::setGlobals();
    lineFixture f(deck{});
    cableState& s = f.state();
    adaptTest::setFlags(s.m_elements, {1, 0, 2, 0});
    adaptivity::hAdapt(s);
    adaptivity::hAdapt(s);
    f.c().setLength(12.0);
    EXPECT_DOUBLE_EQ(s.m_dx0, 3.0);
    double sum = 0.0;
    for (const element& e : s.m_elements) {
        EXPECT_DOUBLE_EQ(e.m_deltax, 3.0 * std::pow(0.5, e.m_globalLevel));
        sum += e.m_deltax;
    }
    EXPECT_DOUBLE_EQ(sum, 12.0);
    f.c().setLengthFromMesh();
    EXPECT_DOUBLE_EQ(f.c().m_length, 12.0);
    EXPECT_DOUBLE_EQ(s.m_dx0, 3.0);
}

struct mergeCase {
    const char* name;
    int local1, flag1, local2, flag2;
    int expect1, expect2;
    bool result;
};

class adaptivityMergeCheck : public ::testing::TestWithParam<mergeCase> {};

TEST_P(adaptivityMergeCheck, cancelsRequestsThatCannotBeHonoured) {
    const mergeCase c = GetParam();
    element e1(0, 4, 6, 1.0), e2(1, 4, 6, 1.0);
    e1.m_globalLevel = e2.m_globalLevel = 2;
    e1.m_localLevel = c.local1;
    e1.m_flag = c.flag1;
    e2.m_localLevel = c.local2;
    e2.m_flag = c.flag2;
    EXPECT_EQ(adaptivity::mergeCheck(e1, e2), c.result);
    EXPECT_EQ(e1.m_flag, c.expect1);
    EXPECT_EQ(e2.m_flag, c.expect2);
}

INSTANTIATE_TEST_SUITE_P(
    cases, adaptivityMergeCheck,
    ::testing::Values(mergeCase{"leftBeforeLeftCancelsLeft", -1, -1, -2, -1, 0, -1, true},
                      mergeCase{"leftWithoutRequestBeforeLeft", -1, 0, -1, -1, 0, -1, false},
                      mergeCase{"siblingsAgree", -1, -1, 1, -1, -1, -1, false},
                      mergeCase{"onlyLeftRequests", -2, -1, 1, 0, 0, 0, true},
                      mergeCase{"onlyRightRequests", -1, 0, 2, -1, 0, 0, false},
                      mergeCase{"rightAfterNonLeft", 1, -1, 2, -1, -1, 0, false},
                      mergeCase{"rightAfterBase", 0, 0, 1, -1, 0, 0, false},
                      mergeCase{"splitsUntouched", -1, 2, 1, 1, 2, 1, false}),
    [](const ::testing::TestParamInfo<mergeCase>& info) { return info.param.name; });

struct pAdaptCase {
    const char* name;
    int sign;
    std::vector<int> orders;
    std::vector<int> flagsLeft;
    bool result;
};

class adaptivityPAdapt : public ::testing::TestWithParam<pAdaptCase> {};

TEST_P(adaptivityPAdapt, appliesOnlyRequestsOfTheGivenSign) {
    adaptTest::setGlobals();
    const pAdaptCase c = GetParam();
    lineFixture f(deck{4, 8.0, 1});
    cableState& s = f.state();
    adaptTest::setFlags(s.m_elements, {}, {1, -1, 2, 0});
    EXPECT_EQ(adaptivity::pAdapt(s, c.sign), c.result);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.m_elements[i].m_polyOrder, c.orders[i]) << i;
        EXPECT_EQ(s.m_elements[i].m_quadOrder, c.orders[i] + 2) << i;
        EXPECT_EQ(s.m_elements[i].m_pFlag, c.flagsLeft[i]) << i;
    }
    expectSizes(s);
}

INSTANTIATE_TEST_SUITE_P(
    cases, adaptivityPAdapt,
    ::testing::Values(pAdaptCase{"increases", 1, {5, 4, 6, 4}, {0, -1, 0, 0}, true},
                      pAdaptCase{"decreases", -1, {4, 3, 4, 4}, {1, 0, 2, 0}, true},
                      pAdaptCase{"all", 0, {5, 3, 6, 4}, {0, 0, 0, 0}, true}),
    [](const ::testing::TestParamInfo<pAdaptCase>& info) { return info.param.name; });

class adaptivityCarryOver : public ::testing::TestWithParam<int> {};

// Every stage block of the unknowns and the derivatives and the lag follow the mesh:
// a split followed by the merge of the same siblings gives back every mode, and any
// change keeps the integral of every component.
TEST_P(adaptivityCarryOver, splitMergeAndOrderChangesOfACable) {
    adaptTest::setGlobals();
    lineFixture f(deck{4, 8.0, 3}, GetParam());
    cableState& s = f.state();
    f.fillSmooth();
    const std::vector<double> store(s.m_qStore.begin(), s.m_qStore.begin() + 3 * s.m_size);
    const std::vector<double> dots(s.m_qDotStore.begin(), s.m_qDotStore.begin() + 3 * s.m_size);
    const std::vector<double> lag(s.m_lag.begin(), s.m_lag.begin() + s.m_blockSize);
    const std::vector<double> before = f.integrals();
    ASSERT_EQ(s.stageCount(), 3);

    adaptTest::setFlags(s.m_elements, {1, 0, 1, 1});
    ASSERT_TRUE(adaptivity::hAdapt(f.c()));
    EXPECT_EQ(s.m_nElements, 7);
    EXPECT_EQ(f.c().m_fluid.m_nPoints, s.m_nQuad);
    std::vector<double> after = f.integrals();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(tarvoTest::near(after[i], before[i], 1e-13, 1e-13)) << "split " << i;

    adaptTest::setFlags(s.m_elements, {-1, -1, 0, -1, -1, -1, -1});
    ASSERT_TRUE(adaptivity::hAdapt(f.c()));
    EXPECT_EQ(s.m_nElements, 4);
    for (std::size_t i = 0; i < store.size(); ++i) {
        EXPECT_NEAR(s.m_qStore[i], store[i], 1e-12) << i;
        EXPECT_NEAR(s.m_qDotStore[i], dots[i], 1e-12) << i;
    }
    for (std::size_t i = 0; i < lag.size(); ++i)
        EXPECT_NEAR(s.m_lag[i], lag[i], 1e-12) << i;

    // Rough data through merges of siblings of different orders (merged at the order of
    // the right child) and raised and lowered orders.
    adaptTest::setFlags(s.m_elements, {1, 1, 0, 0});
    ASSERT_TRUE(adaptivity::hAdapt(f.c()));
    adaptTest::setFlags(s.m_elements, {}, {-1});
    ASSERT_TRUE(adaptivity::pAdapt(f.c(), 0));
    f.fillRough();
    const std::vector<double> rough = f.integrals();
    adaptTest::setFlags(s.m_elements, {-1, -1, 0, 0, 0, 0}, {0, 0, 2, -2, -1, 0});
    ASSERT_TRUE(adaptivity::hAdapt(f.c()));
    after = f.integrals();
    for (std::size_t i = 0; i < rough.size(); ++i)
        EXPECT_TRUE(tarvoTest::near(after[i], rough[i], 1e-13, 1e-13)) << "merge " << i;
    ASSERT_TRUE(adaptivity::pAdapt(f.c(), 0));
    const int orders[5] = {4, 6, 2, 3, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.m_elements[i].m_polyOrder, orders[i]) << i;
    expectSizes(s);
    after = f.integrals();
    for (std::size_t i = 0; i < rough.size(); ++i)
        EXPECT_TRUE(tarvoTest::near(after[i], rough[i], 1e-13, 1e-13)) << "orders " << i;
}

INSTANTIATE_TEST_SUITE_P(families, adaptivityCarryOver, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("legendre")
                                                    : std::string("boundaryInterior");
                         });

TEST(adaptivity, indicators) {
    EXPECT_DOUBLE_EQ(adaptivity::errorIndicator(1.0, 2.0), 5.0 / 8.0);
    element e(0, 3, 5, 0.5); // (dx/2)^((P+1)/2) = 0.25^2
    double ratio = 0.0;
    EXPECT_FALSE(adaptivity::krivoShock(0.06, 0.01, e, ratio));
    EXPECT_DOUBLE_EQ(ratio, 0.06 / 0.0625);
    EXPECT_TRUE(adaptivity::krivoShock(0.01, 0.07, e, ratio));
    EXPECT_DOUBLE_EQ(ratio, 1.0);
    const double T[3] = {3.0, 1.0, 2.0};
    EXPECT_TRUE(adaptivity::slack(3, T, 1.0));
    EXPECT_FALSE(adaptivity::slack(3, T, 0.5));

    // The error of the top mode: modes (1, 0, 2) of order 2 against their own values
    // leave 2 P_2, whose squared norm is 4 * 2/5.
    const numLib lib(2, 0, 2);
    const basis& b = lib.m_bases[2];
    const double modes[3] = {1.0, 0.0, 2.0};
    std::vector<double> values(b.m_q);
    b.bwdTrans(values.data(), modes, 1);
    EXPECT_NEAR(adaptivity::elementError(b, modes, values.data()), 1.6, 1e-12);
}

} // namespace
