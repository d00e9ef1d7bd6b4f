// Stage storage: layouts after init, setContainerSize and update, the end-of-step
// reset, save and load, copies, and objects of different stage counts side by
// side.
#include "system/tarvoObject.h"

#include <gtest/gtest.h>

#include <vector>

#include "testUtils.h"

namespace {

class tarvoObjectTest : public ::testing::Test {};

// An object of the given stage count and n unknowns per stage.
tarvoObject staged(int stages, int n) {
    tarvoObject o;
    o.m_Nstages = stages;
    o.init(n);
    return o;
}

// An object of the given stage count sized with capacity c and n active unknowns.
tarvoObject sized(int stages, int c, int n) {
    tarvoObject o;
    o.m_Nstages = stages;
    o.setContainerSize(c);
    o.update(n);
    return o;
}

// Fills stage i of the unknowns with 100*i + j and of the derivatives with -(100*i + j).
void fill(tarvoObject& o) {
    for (int i = 0; i < o.stageCount(); ++i)
        for (int j = 0; j < o.m_size; ++j) {
            o.m_q[i][j] = 100.0 * i + j;
            o.m_qDot[i][j] = -(100.0 * i + j);
        }
}

std::vector<double> stage(const tarvoObject& o, int i) {
    return std::vector<double>(o.m_q[i], o.m_q[i] + o.m_size);
}

// Stage pointers follow the layout rule inside the object's own stores.
void expectLayout(const tarvoObject& o, int stages, int n) {
    ASSERT_EQ(o.stageCount(), stages);
    ASSERT_EQ(o.m_q.size(), static_cast<size_t>(stages));
    ASSERT_EQ(o.m_qDot.size(), static_cast<size_t>(stages));
    EXPECT_EQ(o.m_size, n);
    for (int i = 0; i < stages; ++i) {
        EXPECT_EQ(o.m_q[i], o.m_qStore.data() + i * n) << "stage " << i;
        EXPECT_EQ(o.m_qDot[i], o.m_qDotStore.data() + i * n) << "stage " << i;
    }
    EXPECT_LE(static_cast<size_t>(stages * n), o.m_qStore.size());
    EXPECT_EQ(o.m_qStore.size(), o.m_qDotStore.size());
}

} // namespace

TEST_F(tarvoObjectTest, defaultAndInitLayouts) {
    const tarvoObject empty;
    EXPECT_EQ(empty.m_size, 0);
    EXPECT_EQ(empty.m_timeScale, 1.0);
    EXPECT_TRUE(empty.m_qStore.empty());
    EXPECT_TRUE(empty.m_q.empty());

    // A single-stage scheme: one block.
    const tarvoObject single(5);
    expectLayout(single, 1, 5);
    EXPECT_EQ(single.m_qStore, std::vector<double>(5, 0.0));

    tarvoObject o = staged(3, 4);
    expectLayout(o, 3, 4);
    EXPECT_EQ(o.m_qStore, std::vector<double>(12, 0.0));
    EXPECT_EQ(o.m_qDotStore, std::vector<double>(12, 0.0));
    EXPECT_EQ(o.capacity(), 4);
}

TEST_F(tarvoObjectTest, containerSizeKeepsValuesAndUpdateRelaysWithoutMoving) {
    tarvoObject o = staged(2, 3);
    fill(o);
    const std::vector<double> before = o.m_qStore; // 0 1 2 100 101 102

    o.setContainerSize(5);
    ASSERT_EQ(o.m_qStore.size(), 10u);
    EXPECT_EQ(std::vector<double>(o.m_qStore.begin(), o.m_qStore.begin() + 6), before);
    EXPECT_EQ(std::vector<double>(o.m_qStore.begin() + 6, o.m_qStore.end()),
              std::vector<double>(4, 0.0));
    expectLayout(o, 2, 3); // stride still the old active size
    EXPECT_EQ(o.capacity(), 5);

    o.update(2);
    expectLayout(o, 2, 2);
    EXPECT_EQ(stage(o, 0), (std::vector<double>{0, 1}));
    EXPECT_EQ(stage(o, 1), (std::vector<double>{2, 100}));
    EXPECT_EQ(o.m_qStore.size(), 10u);

    o.update(5);
    expectLayout(o, 2, 5);
    EXPECT_EQ(stage(o, 1), (std::vector<double>{102, 0, 0, 0, 0}));

    // A smaller capacity drops the surplus.
    o.update(1);
    o.setContainerSize(2);
    EXPECT_EQ(o.m_qStore, (std::vector<double>{0, 1, 2, 100}));
    expectLayout(o, 2, 1);
}

TEST_F(tarvoObjectTest, resetCopiesTheCurrentStageIntoStageZero) {
    tarvoObject o = staged(3, 2);
    fill(o);
    o.m_kDot = 1;
    o.reset();
    EXPECT_EQ(stage(o, 0), (std::vector<double>{0, 1}));
    EXPECT_EQ(o.m_kDot, 0);

    o.m_k = 2;
    o.m_kDot = 2;
    o.reset();
    EXPECT_EQ(stage(o, 0), (std::vector<double>{200, 201}));
    EXPECT_EQ(stage(o, 2), (std::vector<double>{200, 201}));
    EXPECT_EQ(o.m_qDot[0][0], 0.0); // derivatives untouched
    EXPECT_EQ(o.m_k, 0);
    EXPECT_EQ(o.m_kDot, 0);
}

TEST_F(tarvoObjectTest, saveAndLoadRestoreSizeAndCurrentStage) {
    tarvoObject o = sized(2, 6, 4);
    fill(o);
    o.m_k = 1;
    o.saveState();
    EXPECT_EQ(o.m_savedState, (std::vector<double>{100, 101, 102, 103}));

    o.update(6);
    for (int j = 0; j < 6; ++j)
        o.m_q[1][j] = -1.0;
    o.loadState();
    expectLayout(o, 2, 4);
    EXPECT_EQ(stage(o, 1), (std::vector<double>{100, 101, 102, 103}));

    // Loading with nothing saved leaves an empty active state.
    tarvoObject fresh = staged(2, 3);
    fresh.loadState();
    EXPECT_EQ(fresh.m_size, 0);
}

TEST_F(tarvoObjectTest, copiesPointIntoTheirOwnStores) {
    tarvoObject a = staged(2, 3);
    fill(a);
    a.m_timeScale = 2.5;
    a.m_k = a.m_kDot = 1;
    tarvoObject b(a);
    expectLayout(b, 2, 3);
    EXPECT_EQ(b.m_Nstages, 2);
    EXPECT_EQ(b.m_k, 1);
    EXPECT_EQ(b.m_kDot, 1);
    EXPECT_EQ(stage(b, 1), stage(a, 1));
    EXPECT_EQ(b.m_timeScale, 2.5);
    b.m_q[1][0] = 7.0;
    EXPECT_EQ(a.m_q[1][0], 100.0);

    tarvoObject c;
    c = a;
    expectLayout(c, 2, 3);
    EXPECT_EQ(c.m_k, 1);
    EXPECT_EQ(stage(c, 1), stage(a, 1));
}

// Objects of two instances side by side: one of a three-stage scheme, one of a
// two-stage scheme. Each keeps its own count and its own stage indices: the
// stage one selects never reaches the other.
TEST_F(tarvoObjectTest, objectsOfDifferentStageCountsKeepTheirOwnCountAndStage) {
    tarvoObject first = staged(3, 4);
    tarvoObject second = sized(2, 6, 4);

    // Re-sizing and re-laying use each object's own count.
    first.setContainerSize(6);
    first.update(5);
    second.setContainerSize(8);
    second.update(5);
    expectLayout(first, 3, 5);
    expectLayout(second, 2, 5);
    EXPECT_EQ(first.m_qStore.size(), 18u);
    EXPECT_EQ(second.m_qStore.size(), 16u);
    fill(first);
    fill(second);

    first.m_k = first.m_kDot = 2;
    second.m_k = second.m_kDot = 1;
    first.saveState();
    second.saveState();
    EXPECT_EQ(first.m_savedState, (std::vector<double>{200, 201, 202, 203, 204}));
    EXPECT_EQ(second.m_savedState, (std::vector<double>{100, 101, 102, 103, 104}));
    first.reset();
    EXPECT_EQ(second.m_k, 1); // untouched by the other object's reset
    second.reset();
    EXPECT_EQ(stage(first, 0), (std::vector<double>{200, 201, 202, 203, 204}));
    EXPECT_EQ(stage(second, 0), (std::vector<double>{100, 101, 102, 103, 104}));

    first.update(3);
    second.update(2);
    first.loadState();
    second.loadState();
    expectLayout(first, 3, 5);
    expectLayout(second, 2, 5);
    EXPECT_EQ(stage(second, 0), (std::vector<double>{100, 101, 102, 103, 104}));

    // A stage the second object does not have is refused, not read past its store.
    second.m_k = 2;
    TARVO_EXPECT_FATAL(second.reset(), "reset of stage 2 on a staged object of 2 stage blocks");
    TARVO_EXPECT_FATAL(second.saveState(),
                       "saveState of stage 2 on a staged object of 2 stage blocks");
}

TEST_F(tarvoObjectTest, activeSizeBeyondTheStoreIsFatal) {
    tarvoObject o = sized(2, 4, 0);
    TARVO_EXPECT_FATAL(o.update(5),
                       "staged object of 2 stage blocks cannot hold 5 unknowns per stage in a "
                       "store of 8 values");
    o.update(3);
    TARVO_EXPECT_FATAL(o.setContainerSize(2), "cannot hold 3 unknowns per stage");
}
