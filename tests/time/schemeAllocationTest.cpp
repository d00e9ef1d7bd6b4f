// Every step of every scheme runs the whole system's evaluation and stage
// arithmetic, and writes the results at every output instant: once the system
// is built and has taken a step, stepping and printing must not touch the heap. The executable
// counts heap allocations (allocationCounter.cpp).

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "allocationCounter.h"

#include "system/systemDeck.h"
#include "time/SDIRK2.h"

namespace {

// The catenary line on the seabed with drag and added mass, its fairlead moving,
// with the time keys given.
std::string benchLineDeck(std::map<std::string, std::string> time) {
    std::map<std::string, std::string> keys = {
        {"START", "0 0 -100"}, {"FINISH", "320 0 -10"}, {"GAMMA0", "110"}, {"DIAMETER", "0.14"},
        {"EA", "5e8"},         {"XI", "2e5"},           {"LENGTH", "350"}, {"NEL", "10"},
        {"IC", "catenary"},    {"BC2", "sine"}};
    keys.insert(time.begin(), time.end());
    return systemTest::deck(
        keys, "bc2.amplitude = [5 0 0];\nbc2.frequency = 0.1;\nAPI.syncOutput = 0;\n"
              "cableType1.CDn = 1.2;\ncableType1.CDt = 0.2;\ncableType1.CMn = 1;\n"
              "ground.type = springDampGround;\nground.level = -100;\nground.stiffness = 3e6;\n"
              "ground.keepGravity = 1;\n");
}

class schemeAllocation : public ::testing::TestWithParam<const char*> {};

TEST_P(schemeAllocation, steppingAllocatesNothing) {
    systemTest::run sim(
        benchLineDeck({{"SCHEME", GetParam()}, {"END", "1"}, {"CFL", "0.2"}, {"PRINT", "0.01"}}));
    sim.m_scheme->solve(sim.m_system, 0.0, 0.01);
    // Output instants 0.02, 0.03 and 0.04 lie inside the second interval.
    const long before = tarvoTest::heapAllocations();
    sim.m_scheme->solve(sim.m_system, 0.01, 0.05);
    EXPECT_EQ(tarvoTest::heapAllocations() - before, 0);
}

// The implicit scheme at long steps on the same line, where Newton goes on by
// Krylov iterations: their basis and work arrays are sized once.
TEST(schemeAllocationImplicit, krylovUpdatesAllocateNothing) {
    systemTest::run sim(benchLineDeck(
        {{"SCHEME", "SDIRK2"}, {"END", "4"}, {"CFL", "0"}, {"DT", "0.05"}, {"PRINT", "0.05"}}));
    sim.m_scheme->solve(sim.m_system, 0.0, 0.05);
    const auto* scheme = dynamic_cast<const SDIRK2*>(sim.m_scheme.get());
    ASSERT_NE(scheme, nullptr);
    const long krylov = scheme->m_krylovIterations;
    const long before = tarvoTest::heapAllocations();
    sim.m_scheme->solve(sim.m_system, 0.05, 2.0);
    EXPECT_EQ(tarvoTest::heapAllocations() - before, 0);
    EXPECT_GT(scheme->m_krylovIterations, krylov) << "no Krylov iterations in the interval";
}

// Two lines on two threads: once each worker's solver is sized for every line,
// no thread allocates, whichever line it takes.
TEST(schemeAllocationOnThreads, steppingOnTwoThreadsAllocatesNothing) {
    systemTest::run sim(systemTest::deck(
        {{"END", "1"}, {"CFL", "0.2"}, {"PRINT", "0.01"}, {"BC2", "sine"}, {"NEL", "6"}},
        "bc2.amplitude = [5 0 0];\nbc2.frequency = 0.1;\ncableType1.CDn = 1.2;\n"
        "cable2 = cable1;\ncable2.mesh.N = 12;\nground.type = springDampGround;\n"
        "ground.level = -50;\nground.averageN = 1;\nthreads = 2;\n"));
    ASSERT_EQ(sim.m_system.m_nCables, 2);
    ASSERT_EQ(sim.m_system.workers(), 2);
    sim.m_scheme->solve(sim.m_system, 0.0, 0.01);
    const long before = tarvoTest::heapAllocations();
    sim.m_scheme->solve(sim.m_system, 0.01, 0.05);
    EXPECT_EQ(tarvoTest::heapAllocations() - before, 0);
}

// Three independent lines on three threads writing the channel file at interpolated
// instants with the run summary sampling: the interpolation, fields, channel texts and
// summary rows of an instant on the lines' workers use storage sized at the start.
TEST(schemeAllocationOnThreads, interpolatedChannelInstantsAllocateNothing) {
    const std::string deck = R"(dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
waterLevel = 0.0;
ground.type = springDampGround;
ground.level = -100.0;
ground.stiffness = 3.0e6;
ground.keepGravity = 1;
time.scheme = RK45;
time.cfl = 2.0;
time.end = 0.05;
print.dt = 0.005;
print.mode = channels;
print.interpolate = 1;
threads = 3;
cableType1.gamma0 = 110.0;
cableType1.diameter = 0.14;
cableType1.CDn = 1.2;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 5.0e8;
cableType1.materialModel.xi = 2.0e5;
cable1.channelPoints = [100];
)" + systemTest::sideBySideLines(3, 5, "5 0 0");
    systemTest::run sim(deck);
    ASSERT_TRUE(sim.m_system.grouped());
    sim.m_system.m_summary.start(sim.m_system);
    sim.m_system.m_summary.sample(0.0);
    sim.solve();
    // The same loop over the next interval, every size fixed by the first.
    sim.m_scheme->m_startTime = 0.05;
    sim.m_scheme->m_endTime = 0.1;
    const long before = tarvoTest::heapAllocations();
    EXPECT_DOUBLE_EQ(sim.m_scheme->solve(sim.m_system), 0.1);
    EXPECT_EQ(tarvoTest::heapAllocations() - before, 0);
    EXPECT_EQ(sim.m_system.m_summary.samples(), 21); // 0 to 0.1 s
}

INSTANTIATE_TEST_SUITE_P(timeStepScheme, schemeAllocation,
                         ::testing::Values("eulerFwd", "RK3", "RK45", "AB3", "SDIRK2"));

} // namespace
