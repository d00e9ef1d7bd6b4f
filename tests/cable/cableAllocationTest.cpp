// The field evaluations and the vertex exchange run in every stage of every
// step: after construction they must not touch the heap. This executable
// counts every heap allocation (allocationCounter.cpp).

#include <gtest/gtest.h>

#include "allocationCounter.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "cableFixture.h"

// Counts the heap allocations made between two readings of the counter while the field evaluations
// and the vertex exchange run; one allocation anywhere in between fails the test.
TEST(cable, fieldEvaluationAndVertexExchangeAllocateNothing) {
    cableTest::setGlobals();
    cableTest::deck input;
    input.EI = 2.0;
    input.nel = 3;
    input.extra = "cableType.CDn = 1.2;\ncableType.CDt = 0.2;\ncableType.CMn = 1;\n"
                  "cableType.CMt = 0.5;\n";
    cableTest::cableFixture f(input);
    cable& c = f.c();
    f.load([](double s, double* r, double* q, double* v) {
        r[0] = s;
        r[2] = -0.01 * s * s;
        q[0] = 1.0;
        q[2] = -0.02 * s;
        v[1] = 0.3;
    });
    const int nq = f.nq(), N = c.m_state.m_nModes;
    // All buffers the calls write to are built before the first reading, so the test's own vectors
    // do not count. With nel = 3, edges holds 2 * 3 + 2 = 8 values and must grow if nel does.
    std::vector<double> u(3 * nq, 0.1), force(3 * nq, 0.0), rho(nq, 1000.0), points(3 * nq);
    std::vector<double> edges(2 * 3 + 2), modes(N);
    double r[3], q[3], v[3], F[6];

    const long before = tarvoTest::heapAllocations();
    // The test makes no warm-up call of its own before the first reading, so a buffer set up
    // lazily in the first pass is caught as well as one that grows in a later pass.
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (int vertex : {1, 2}) {
            c.vertexValues(vertex, r, q, v);
            c.setVertexValues(vertex, r, q, v);
        }
        c.getStrain();
        c.getMoment();
        for (int vertex : {1, 2}) {
            c.vertexForces(vertex, F);
            c.setVertexForces(vertex, F);
        }
        c.getTension(0.5);
        c.updateTensionMagnitude();
        cable::edgeVals(c.m_numLib, c.m_state.m_elements, c.m_tensionModes.data(), 0.0, 0.0,
                        edges.data());
        c.dds(c.m_tensionModes.data(), 0.0, 0.0, 0.5, modes.data());
        c.dragForce(u.data(), rho.data(), force.data());
        c.addedMass(u.data(), rho.data(), force.data());
        c.correctForAddedMass();
        c.cflCondition();
        c.getQuadPoints(points.data());
        c.integratePosition();
        c.m_state.cleanupSubSteps(0);
    }
    // Read before EXPECT_EQ, whose own work could allocate.
    const long made = tarvoTest::heapAllocations() - before;
    EXPECT_EQ(made, 0);
}
