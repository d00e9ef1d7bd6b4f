// An iterating host through the C interface: 10 000 coupling steps, each a
// predictor and three corrections that restore the saved state. The heap
// stays flat (every allocation made during the steps is released again), the
// coupled calls allocate nothing after the first steps, and the accepted
// trajectory is that of a host that never iterated. This executable counts the
// heap blocks (live and allocated) through a replaced operator new.
#include <cstdlib>
#include <new>

#include "couplingFixture.h"

namespace {
long liveBlocks = 0;
long allocations = 0;
} // namespace

void* operator new(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) {
        ++liveBlocks;
        ++allocations;
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    if (p) --liveBlocks;
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

using couplingTest::fairlead;

TEST(tarvoCoupling, iteratingHostKeepsTheHeapFlatAndTheTrajectoryOfAPlainHost) {
    // One element, one time step per coupling step of 2 ms.
    const std::string text = couplingTest::deck({{"NEL", "1"}, {"DT", "0.002"}});
    const std::vector<double> rest = {40.0, 0.0, -10.0};
    couplingTest::instance plain(text, rest), iterating(text, rest), withRates(text, rest);
    const int steps = 10000, warmUp = 100;
    const double dt = 0.002;
    long before = 0, inCalls = 0;
    int differing = 0;
    std::vector<double> X(3), guess(3), F(3), expected(3), V(3, 0.0), G(3);
    double t = 0.0;
    for (int k = 1; k <= steps; ++k) {
        if (k == warmUp) before = liveBlocks;
        const double tPrev = t;
        t = dt * k;
        const std::vector<double> motion = fairlead(t);
        std::copy(motion.begin(), motion.end(), X.begin());
        const std::vector<double> previous = fairlead(tPrev);
        const long start = allocations;
        tarvoSolveIndex(X.data(), expected.data(), tPrev, t, plain.index());
        // Predictor from the last position, then corrections that converge on X.
        for (int iteration = 0; iteration < 4; ++iteration) {
            const double error = 0.5 / (1 << iteration) * (iteration < 3);
            for (int j = 0; j < 3; ++j)
                guess[j] = X[j] + error * (j == 2 ? -1.0 : 1.0);
            tarvoSolveIndex(guess.data(), F.data(), tPrev, t, iterating.index());
        }
        // The host's velocities as well, one iterate repeated.
        V[0] = (X[0] - previous[0]) / dt;
        tarvoSolveWithVelocitiesIndex(guess.data(), V.data(), G.data(), tPrev, t,
                                      withRates.index());
        tarvoSolveWithVelocitiesIndex(X.data(), V.data(), G.data(), tPrev, t, withRates.index());
        if (k >= warmUp) inCalls += allocations - start;
        if (F != expected) ++differing;
    }
    const long after = liveBlocks;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(iterating.positions(), plain.positions());
    EXPECT_LE(after - before, 0) << "heap blocks still held after the steps";
    EXPECT_EQ(inCalls, 0) << "heap allocations in the coupled calls after the first steps";
    EXPECT_GT(std::fabs(F[0]), 100.0);
}

} // namespace
