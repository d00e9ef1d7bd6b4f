// A body's vertex exchange and dynamics run in every stage of every step:
// after the first call they must not touch the heap. This executable counts every
// heap allocation (allocationCounter.cpp).

#include <gtest/gtest.h>

#include "allocationCounter.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "bodies/dynamicRigidBody.h"
#include "bodies/rigidBodyFactory.h"
#include "bodyTestUtils.h"

namespace {

// A point body and a cylinder (integrated and lumped drag) with a slave each,
// in a regular wave with current.
TEST(rigidBody, exchangeAndSolveAllocateNothingAfterFirstCall) {
    bodyTest::setGlobals();
    bodyTest::inputFile in(
        "wave.type = regular;\nwave.amplitude = 1;\nwave.k = [0.1 0.05];\nwave.depth = 40;\n"
        "wave.current.amplitude = [0.5 0 0];\n"
        "rb1.vertex = 2;\nrb1.slaves = 3;\nrb1.slavePositions = [1 0 0];\nrb1.mass = 100;\n"
        "rb1.volume = 0.5;\nrb1.CD = 1;\nrb1.CM = 0.5;\nrb1.initialState.r = [0 0 -5];\n"
        "rb2.type = cylinder;\nrb2.vertex = 4;\nrb2.slaves = 5;\nrb2.slavePositions = [0 1 0];\n"
        "rb2.mass = 100;\nrb2.volume = 0.5;\nrb2.h = 2;\nrb2.cob = 0.5;\nrb2.I = [30 5];\n"
        "rb2.CD = [1 1 0.1];\nrb2.CM = [1 0.2];\nrb2.initialState.r = [0 0 -5];\n"
        "rb2.initialState.omega = [0.1 0.2 0.3];\n"
        "rb3.type = cylinder;\nrb3.vertex = 6;\nrb3.mass = 100;\nrb3.volume = 0.5;\nrb3.h = 2;\n"
        "rb3.I = [30 5];\nrb3.CD = [1 1 0.1];\nrb3.decoupledDrag = 1;\n"
        "rb3.initialState.r = [0 0 -5];\n");
    tarvoTest::coutCapture quiet;
    environment env(in.r);
    std::unique_ptr<dynamicRigidBody> bodies[3] = {
        std::unique_ptr<dynamicRigidBody>(rigidBodyFactory::create(in.r, "rb1")),
        std::unique_ptr<dynamicRigidBody>(rigidBodyFactory::create(in.r, "rb2")),
        std::unique_ptr<dynamicRigidBody>(rigidBodyFactory::create(in.r, "rb3"))};
    double r[3], q[3], v[3], F[6] = {1, 2, 3, 4, 5, 6}, points[24], load[6];
    auto step = [&](double t) {
        for (auto& b : bodies) {
            for (const auto& held : b->m_vertexIndex) {
                b->vertexValues(held.first, r, q, v);
                b->setVertexValues(held.first, r, q, v);
                b->setVertexForces(held.first, F);
            }
            b->solve(t, env);
            b->getQuadPoints(points);
            b->projectPositions(points);
            b->sumVertexForces(load);
        }
    };
    step(0.0);
    const long before = tarvoTest::heapAllocations();
    for (int i = 1; i <= 10; ++i)
        step(0.1 * i);
    EXPECT_EQ(tarvoTest::heapAllocations(), before);
}

} // namespace
