// adaptiveControl: settings, the rules of one element, the neighbour passes, the
// sizing of a cable per mode and whole adaptations of a cable.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adapt/adaptiveControl.h"
#include "adapt/adaptivity.h"
#include "adaptFixture.h"
#include "cable/cable.h"
#include "testUtils.h"

namespace {

using adaptTest::deck;
using adaptTest::lineFixture;

TEST(adaptiveControl, readsKeysWithTheirFallbacks) {
    adaptTest::setGlobals();
    deck input;
    input.extra = "adaptivity.hMaxLevel = 3;\nadaptivity.tol = 0.01;\n"
                  "adaptivity.pRefineTol = 0.5;\nadaptivity.mergeTol = 0.2;\n"
                  "adaptivity.pMergeTol = 0.3;\nadaptivity.minTension = 20;\n"
                  "adaptivity.shocks = 0;\nadaptivity.pDifference = 2;\n";
    lineFixture f(input);
    const adaptiveControl& c = f.control();
    EXPECT_EQ(c.m_hMaxLevel, 3);
    EXPECT_EQ(c.m_pMaxLevel, 12);
    EXPECT_EQ(c.m_pMinLevel, 1);
    EXPECT_EQ(c.m_hDifference, 1);
    EXPECT_EQ(c.m_pDifference, 2);
    EXPECT_DOUBLE_EQ(c.m_hRefineTol2, 1e-4);
    EXPECT_DOUBLE_EQ(c.m_pRefineTol2, 0.25);
    EXPECT_DOUBLE_EQ(c.m_hMergeTol, 0.2);
    EXPECT_DOUBLE_EQ(c.m_pMergeTol, 0.3);
    EXPECT_DOUBLE_EQ(c.m_minTension, 20.0);
    EXPECT_EQ(c.m_shocks, 0);

    const adaptiveControl defaults;
    EXPECT_EQ(defaults.m_hMaxLevel, 5);
    EXPECT_DOUBLE_EQ(defaults.m_hRefineTol2, 1e-8);
    EXPECT_DOUBLE_EQ(defaults.m_pRefineTol2, 1e-8);
    EXPECT_DOUBLE_EQ(defaults.m_hMergeTol, 0.01);
    EXPECT_DOUBLE_EQ(defaults.m_minTension, 1.0);
    EXPECT_EQ(defaults.m_shocks, 1);
}

struct ruleCase {
    const char* name;
    int mode;
    int shocks;
    double JL, JR;
    int P, level;
    double dx;
    bool slackPoint;
    int flag, pFlag;
    bool result;
};

class adaptiveControlRule : public ::testing::TestWithParam<ruleCase> {};

// Default tolerances (tau = 1e-8), hMaxLevel 5, pMaxLevel 12, minimum tension 1.
// Jumps 0.01 give eta = 2.5e-5 > tau; 1e-6 give eta / tau = 2.5e-5 < 0.25^5; 1.5e-4
// give eta / tau = 0.56. A jump of 2 on an element of length 2 is a shock.
TEST_P(adaptiveControlRule, setsTheFlagsOfOneElement) {
    const ruleCase c = GetParam();
    adaptiveControl control;
    control.m_shocks = c.shocks;
    element e(0, c.P, c.P + 2, c.dx);
    e.m_globalLevel = c.level;
    std::vector<double> T(c.P + 2, 100.0);
    if (c.slackPoint) T[1] = 0.5;
    bool result = false;
    if (c.mode == 1) result = control.setFlagP(c.JL, c.JR, e, T.data(), 1.0);
    if (c.mode == 2) result = control.setFlagH(c.JL, c.JR, e, T.data(), 1.0);
    if (c.mode == 3) result = control.setFlagHP(c.JL, c.JR, e, T.data(), 1.0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(e.m_flag, c.flag);
    EXPECT_EQ(e.m_pFlag, c.pFlag);
}

INSTANTIATE_TEST_SUITE_P(
    cases, adaptiveControlRule,
    ::testing::Values(
        // mode 2
        ruleCase{"hRefine", 2, 1, 0.01, 0.01, 4, 0, 2.0, false, 1, 0, true},
        ruleCase{"hShockToFinest", 2, 1, 2.0, 0.0, 4, 1, 2.0, false, 4, 0, true},
        ruleCase{"hSlackToFinest", 2, 1, 0.01, 0.0, 4, 0, 2.0, true, 5, 0, true},
        ruleCase{"hAtFinest", 2, 1, 0.01, 0.01, 4, 5, 2.0, true, 0, 0, false},
        ruleCase{"hBeyondFinestWithSlack", 2, 1, 0.01, 0.01, 4, 6, 2.0, true, -1, 0, false},
        ruleCase{"hMerge", 2, 1, 1e-6, 1e-6, 4, 1, 2.0, false, -1, 0, true},
        ruleCase{"hBaseKept", 2, 1, 1e-6, 1e-6, 4, 0, 2.0, false, 0, 0, false},
        ruleCase{"hSmallErrorKept", 2, 1, 1.5e-4, 1.5e-4, 4, 1, 2.0, false, 0, 0, false},
        // mode 1
        ruleCase{"pRaise", 1, 1, 0.01, 0.01, 4, 0, 2.0, false, 0, 1, true},
        ruleCase{"pAtHighest", 1, 1, 0.01, 0.01, 12, 0, 2.0, false, 0, 0, false},
        ruleCase{"pLower", 1, 1, 1e-6, 1e-6, 4, 0, 2.0, false, 0, -1, true},
        ruleCase{"pLowestKept", 1, 1, 1e-6, 1e-6, 1, 0, 2.0, false, 0, 0, false},
        ruleCase{"pShortElementKept", 1, 1, 1.5e-4, 1.5e-4, 4, 0, 1.0, false, 0, 0, false},
        // mode 3
        ruleCase{"hpRaiseOrderFirst", 3, 1, 0.01, 0.01, 4, 0, 2.0, false, 0, 1, true},
        ruleCase{"hpSplitAtHighestOrder", 3, 1, 0.01, 0.01, 12, 0, 2.0, false, 1, 0, true},
        ruleCase{"hpNothingLeft", 3, 1, 0.01, 0.01, 12, 5, 2.0, false, 0, 0, false},
        ruleCase{"hpShock", 3, 1, 2.0, 0.0, 4, 0, 2.0, false, 5, -3, true},
        ruleCase{"hpShockIgnored", 3, 0, 2.0, 0.0, 4, 0, 2.0, false, 0, 1, true},
        ruleCase{"hpSlackShock", 3, 1, 1e-6, 1e-6, 4, 2, 2.0, true, 3, -3, true},
        ruleCase{"hpSlackPlain", 3, 2, 1e-6, 1e-6, 4, 2, 2.0, true, 0, 1, true},
        ruleCase{"hpSlackIgnored", 3, 0, 1e-6, 1e-6, 4, 2, 2.0, true, -1, 0, true},
        ruleCase{"hpLowerOrderOnBase", 3, 1, 1e-6, 1e-6, 4, 0, 2.0, false, 0, -1, true},
        ruleCase{"hpLowestOnBaseKept", 3, 1, 1e-6, 1e-6, 1, 0, 2.0, false, 0, 0, false},
        ruleCase{"hpSmallErrorKept", 3, 1, 1.5e-4, 1.5e-4, 4, 1, 2.0, false, 0, 0, false}),
    [](const ::testing::TestParamInfo<ruleCase>& info) { return info.param.name; });

/// Global levels of the elements, in order.
std::vector<int> levels(const std::vector<element>& mesh) {
    std::vector<int> out;
    for (const element& e : mesh)
        out.push_back(e.m_globalLevel);
    return out;
}

/// The h part of an adaptation: smoothing passes and mesh changes until nothing changes.
void hLoop(adaptiveControl& control, cableState& s) {
    do {
        control.hSmoothFlags(s.m_elements);
    } while (adaptivity::hAdapt(s));
}

TEST(adaptiveControl, hSmoothFlagsRepairsLevelDifferences) {
    adaptTest::setGlobals();
    lineFixture f(deck{2, 4.0, 2});
    cableState& s = f.state();
    // Target levels 3 and 0: the coarser side is raised until neighbours differ by 1.
    adaptTest::setFlags(s.m_elements, {3, 0});
    hLoop(f.control(), s);
    EXPECT_EQ(levels(s.m_elements), (std::vector<int>{3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 1}));

    // With hDifference 2 a difference of 2 stays.
    lineFixture g(deck{2, 4.0, 2});
    g.control().m_hDifference = 2;
    adaptTest::setFlags(g.state().m_elements, {3, 0});
    hLoop(g.control(), g.state());
    EXPECT_EQ(levels(g.state().m_elements), (std::vector<int>{3, 3, 3, 3, 3, 3, 3, 3, 1, 1}));

    // A merge that would leave a step of 2 is turned into a split; the merge of its
    // sibling is then cancelled.
    lineFixture h(deck{2, 4.0, 2});
    adaptTest::setFlags(h.state().m_elements, {1, 2});
    hLoop(h.control(), h.state());
    ASSERT_EQ(levels(h.state().m_elements), (std::vector<int>{1, 1, 2, 2, 2, 2}));
    adaptTest::setFlags(h.state().m_elements, {-1, -1, 1, 1, 0, 0});
    h.control().hSmoothFlags(h.state().m_elements);
    std::vector<int> flags;
    for (const element& e : h.state().m_elements)
        flags.push_back(e.m_flag);
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 1, 1, 0, 0}));
}

TEST(adaptiveControl, pSmoothPassesLimitOrderDifferences) {
    adaptTest::setGlobals();
    lineFixture f(deck{4, 8.0, 3});
    std::vector<element>& mesh = f.state().m_elements;
    auto targets = [&mesh]() {
        std::vector<int> out;
        for (const element& e : mesh)
            out.push_back(e.m_polyOrder + e.m_pFlag);
        return out;
    };
    // Raising: order 8 next to 4s pulls its neighbours up to 7, and those theirs to 6.
    adaptTest::setFlags(mesh, {}, {0, 0, 4, 0});
    f.control().pSmoothRefine(mesh);
    EXPECT_EQ(targets(), (std::vector<int>{6, 7, 8, 7}));
    // Lowering: order 1 pulls its neighbours down to 2, and those theirs to 3.
    adaptTest::setFlags(mesh, {}, {0, -3, 0, 0});
    f.control().pSmoothCoarsen(mesh);
    EXPECT_EQ(targets(), (std::vector<int>{2, 1, 2, 3}));

    // Merging siblings get the higher of their raised orders; their coarsening requests
    // do not count.
    adaptTest::setFlags(mesh, {1, 0, 0, 0});
    ASSERT_TRUE(adaptivity::hAdapt(f.state()));
    adaptTest::setFlags(mesh, {-1, -1, 0, 0, 0}, {-1, 1, 0, 0, 0});
    f.control().pSmoothRefine(mesh);
    EXPECT_EQ(targets(), (std::vector<int>{5, 5, 4, 4, 4}));
}

struct sizeCase {
    int mode;
    int maxElements;
    int maxP;
};

class adaptiveControlSizes : public ::testing::TestWithParam<sizeCase> {};

TEST_P(adaptiveControlSizes, sizeTheCableForTheFinestMeshOfItsMode) {
    adaptTest::setGlobals();
    const sizeCase c = GetParam();
    deck input{3, 6.0, c.mode};
    input.extra = "adaptivity.hMaxLevel = 2;\nadaptivity.pMaxLevel = 7;\n";
    lineFixture f(input);
    const cable& line = f.c();
    const cableState& s = line.m_state;
    EXPECT_EQ(s.m_maxElements, c.maxElements);
    EXPECT_EQ(s.m_maxP, c.maxP);
    const int modes = c.maxElements * (c.maxP + 1) * 3;
    const int points = c.maxElements * (c.maxP + 2);
    EXPECT_EQ(s.m_capacity, modes);
    EXPECT_EQ(s.capacity(), 3 * modes);
    EXPECT_EQ(int(line.m_tensionModes.size()), modes);
    EXPECT_EQ(int(line.m_nodal.size()), 9 * points);
    EXPECT_EQ(int(line.m_tension.size()), points);
    EXPECT_EQ(int(line.m_fluid.m_positions.size()), 3 * points);
    EXPECT_EQ(int(line.m_fluid.m_density.size()), points);
    EXPECT_EQ(line.m_adaptState != nullptr, c.mode != 0);
    if (line.m_adaptState) {
        EXPECT_EQ(line.m_adaptState->capacity(), 3 * modes);
    }
}

INSTANTIATE_TEST_SUITE_P(modes, adaptiveControlSizes,
                         ::testing::Values(sizeCase{0, 3, 4}, sizeCase{1, 3, 7}, sizeCase{2, 12, 4},
                                           sizeCase{3, 12, 7}),
                         [](const ::testing::TestParamInfo<sizeCase>& info) {
                             return "mode" + std::to_string(info.param.mode);
                         });

TEST(adaptiveControl, orderModesNeedTheOrdersInTheLibrary) {
    adaptTest::setGlobals();
    deck input{3, 6.0, 3};
    input.extra = "adaptivity.pMaxLevel = 13;\n";
    TARVO_EXPECT_FATAL(lineFixture f(input), "adaptivity.pMaxLevel = 13.*numLib.pMax = 12");
}

TEST(adaptiveControl, unknownModeIsFatal) {
    adaptTest::setGlobals();
    TARVO_EXPECT_FATAL(lineFixture f(deck{3, 6.0, 4}), "cable1.adaptivity or adaptivity.mode");
}

TEST(adaptiveControl, topLevelModeIsTheDefault) {
    adaptTest::setGlobals();
    deck input{3, 6.0, 0};
    // The cable's own key wins over the top-level one.
    input.extra = "adaptivity.mode = 2;\n";
    EXPECT_EQ(lineFixture(input).c().m_adaptivity, 0);
    std::string text = input.text();
    text.erase(text.find("cable1.adaptivity = 0;\n"),
               std::string("cable1.adaptivity = 0;\n").size());
    tarvoTest::tempDir dir;
    dir.write("setup.txt", text);
    reader in(dir.path());
    tarvoTest::useSettings(in);
    const numLib lib(12, 0, 2);
    EXPECT_EQ(cable(in, "cable1", lib).m_adaptivity, 2);
}

// A tension front at s = 4, between elements 1 and 2 of four; the first adaptation
// refines there, uniform tension afterwards coarsens back to the base mesh.
TEST(adaptiveControl, refinesAtATensionFrontAndMergesUnderUniformTension) {
    adaptTest::setGlobals();
    deck input{4, 8.0, 2};
    input.extra = "adaptivity.hMaxLevel = 3;\n";
    lineFixture f(input);
    cableState& s = f.state();
    f.fillRough();
    const std::vector<double> before = f.integrals();

    f.setTension([](double x) { return x < 4.0 ? 1000.0 : 100.0; });
    EXPECT_FALSE(f.control().adapt(f.c()));
    // Both elements at the front see a shock and go to the finest level; the levels
    // then fall by one per element away from it.
    EXPECT_EQ(levels(s.m_elements),
              (std::vector<int>{1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 1}));
    double s0 = 0.0;
    for (const element& e : s.m_elements) {
        if (std::fabs(s0 - 4.0) < 1e-12 || std::fabs(s0 + e.m_deltax - 4.0) < 1e-12) {
            EXPECT_EQ(e.m_globalLevel, 3) << s0;
        }
        s0 += e.m_deltax;
    }
    EXPECT_DOUBLE_EQ(s0, 8.0);
    std::vector<double> after = f.integrals();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(tarvoTest::near(after[i], before[i], 1e-12, 1e-13)) << i;

    // Uniform tension: every jump is zero and every refined element asks to merge; a
    // generation merges once its siblings are leaves.
    int passes = 0;
    while (passes < 10 && s.m_nElements > 4) {
        f.setTension([](double) { return 500.0; });
        EXPECT_FALSE(f.control().adapt(f.c()));
        ++passes;
    }
    EXPECT_EQ(levels(s.m_elements), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(passes, 3);
    after = f.integrals();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(tarvoTest::near(after[i], before[i], 1e-12, 1e-13)) << i;
}

TEST(adaptiveControl, modeZeroNeverChanges) {
    adaptTest::setGlobals();
    lineFixture f(deck{4, 8.0, 0});
    f.setTension([](double x) { return x < 4.0 ? 1000.0 : 0.0; });
    EXPECT_FALSE(f.control().adapt(f.c()));
    EXPECT_EQ(levels(f.state().m_elements), (std::vector<int>{0, 0, 0, 0}));
    for (const element& e : f.state().m_elements) {
        EXPECT_EQ(e.m_flag, 0);
        EXPECT_EQ(e.m_pFlag, 0);
    }
}

TEST(adaptiveControl, orderModeRaisesAtTheFrontAndLowersElsewhere) {
    adaptTest::setGlobals();
    lineFixture f(deck{4, 8.0, 1});
    f.fillRough();
    const std::vector<double> before = f.integrals();
    // Jumps of about 1e-3 at the front: eta above tau there, zero elsewhere.
    f.setTension([](double x) { return x < 4.0 ? 1000.0 : 999.0; });
    EXPECT_TRUE(f.control().adapt(f.c()));
    std::vector<int> orders;
    for (const element& e : f.state().m_elements)
        orders.push_back(e.m_polyOrder);
    // 3 5 5 3 requested; the neighbours of the front are held within one order.
    EXPECT_EQ(orders, (std::vector<int>{4, 5, 5, 4}));
    const std::vector<double> after = f.integrals();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(tarvoTest::near(after[i], before[i], 1e-12, 1e-13)) << i;
}

} // namespace
