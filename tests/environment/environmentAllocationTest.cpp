// environment::evaluate runs for every cable in every stage of every step:
// after its first call it must not touch the heap. This executable counts every
// heap allocation (allocationCounter.cpp).

#include <gtest/gtest.h>

#include "allocationCounter.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "cable/cableFixture.h"
#include "environment/environment.h"
#include "environment/irregularWave.h"
#include "io/globals.h"

// Regular wave with current and wind, seabed with moving average, drag and
// added mass: every branch of the evaluation is taken.
TEST(environment, evaluateAllocatesNothingAfterFirstCall) {
    tarvoTest::setSettings(3, {0, 0, -9.81}, 1025.0, 1.2, 0.0);
    cableTest::deck deck;
    deck.extra = "cableType.CDn = 1.2;\ncableType.CDt = 0.2;\ncableType.CMn = 1;\n"
                 "wave.type = regular;\nwave.amplitude = 1;\nwave.k = [0.1, 0.05];\n"
                 "wave.depth = 30;\nwave.current.amplitude = [0.5, 0, 0];\n"
                 "wave.wind.amplitude = [5, 0, 0];\n"
                 "ground.type = springDampGround;\nground.level = -4.5;\n"
                 "ground.stiffness = 1e4;\nground.frictionCoeff = 0.5;\nground.averageN = 2;\n";
    cableTest::cableFixture f(deck);
    f.load([](double s, double* r, double* q, double* v) {
        r[2] = s - 5.3;
        q[2] = 1.0;
        v[0] = 0.3;
    });
    cable& c = f.c();
    c.getStrain();
    environment env(f.in());
    const int n = f.nq();
    std::vector<double> force(3 * n), work(4 * n);
    env.evaluate(0.0, &c, force.data(), work.data());

    const long before = tarvoTest::heapAllocations();
    for (int repeat = 0; repeat < 3; ++repeat)
        env.evaluate(0.1 * repeat, &c, force.data(), work.data());
    EXPECT_EQ(tarvoTest::heapAllocations() - before, 0);
    EXPECT_TRUE(c.m_fluid.m_hasAcceleration);
}

// Tabulated irregular sea: once the table holds its levels' tiles for the
// line's reach, stepping on through new time levels reuses their memory.
TEST(environment, tabulatedSeaAllocatesNothingOnceItsLevelsAreBuilt) {
    tarvoTest::setSettings(3, {0, 0, -9.81}, 1025.0, 1.2, 0.0);
    cableTest::deck deck;
    deck.extra = "cableType.CDn = 1.2;\ncableType.CMn = 1;\nwave.type = irregular;\n"
                 "wave.Hs = 4;\nwave.Tp = 8;\nwave.depth = 30;\nwave.components = 60;\n"
                 "wave.current.amplitude = [0.5, 0, 0];\n";
    cableTest::cableFixture f(deck);
    f.load([](double s, double* r, double* q, double*) {
        r[0] = 3.0 * s;
        r[2] = s - 5.3;
        q[2] = 1.0;
    });
    cable& c = f.c();
    c.getStrain();
    environment env(f.in());
    const auto* sea = dynamic_cast<const irregularWave*>(env.m_waves.get());
    ASSERT_TRUE(sea && sea->m_table);
    const int n = f.nq();
    std::vector<double> force(3 * n), work(4 * n);
    double t = 0.0;
    for (int step = 0; step < 40; ++step, t += 0.05)
        env.evaluate(t, &c, force.data(), work.data());

    const long before = tarvoTest::heapAllocations();
    for (int step = 0; step < 40; ++step, t += 0.05)
        env.evaluate(t, &c, force.data(), work.data());
    EXPECT_EQ(tarvoTest::heapAllocations() - before, 0);
    EXPECT_TRUE(c.m_fluid.m_hasAcceleration);
    EXPECT_NE(c.m_fluid.m_velocity[0], 0.5); // the sea moves the water
}
