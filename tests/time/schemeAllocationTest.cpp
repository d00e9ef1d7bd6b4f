// Every step of every scheme runs the whole system's evaluation and stage
// arithmetic: once the system is built and has taken a step, stepping must not
// touch the heap. This executable counts heap allocations through a replaced
// global operator new.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "system/systemDeck.h"

namespace {
long allocations = 0;
}

// The replaced operators pair malloc with free; GCC cannot see that through the
// inlined standard library and warns about every delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

class schemeAllocation : public ::testing::TestWithParam<const char*> {};

// The catenary line on the seabed with drag and added mass, its fairlead moving.
TEST_P(schemeAllocation, steppingAllocatesNothing) {
    systemTest::run sim(systemTest::deck(
        {{"SCHEME", GetParam()},
         {"END", "1"},
         {"CFL", "0.2"},
         {"PRINT", "1"},
         {"START", "0 0 -100"},
         {"FINISH", "320 0 -10"},
         {"GAMMA0", "110"},
         {"DIAMETER", "0.14"},
         {"EA", "5e8"},
         {"XI", "2e5"},
         {"LENGTH", "350"},
         {"NEL", "10"},
         {"IC", "catenary"},
         {"BC2", "sine"}},
        "bc2.amplitude = [5 0 0];\nbc2.frequency = 0.1;\nAPI.syncOutput = 0;\n"
        "cableType1.CDn = 1.2;\ncableType1.CDt = 0.2;\ncableType1.CMn = 1;\n"
        "ground.type = springDampGround;\nground.level = -100;\nground.stiffness = 3e6;\n"
        "ground.keepGravity = 1;\n"));
    sim.m_scheme->solve(sim.m_system, 0.0, 0.01);
    const long before = allocations;
    sim.m_scheme->solve(sim.m_system, 0.01, 0.05);
    EXPECT_EQ(allocations - before, 0);
}

INSTANTIATE_TEST_SUITE_P(timeStepScheme, schemeAllocation,
                         ::testing::Values("eulerFwd", "RK3", "RK45", "AB3"));

} // namespace
