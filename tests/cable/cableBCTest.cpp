// cableBC and the cable's vertex exchange: end values, outward tangents, end
// forces and moments, and their unit conversions.

#include <gtest/gtest.h>

#include "cableFixture.h"
#include "numerics/basis.h"

using cableTest::cableFixture;
using cableTest::deck;

// A record's side picks the function that evaluates its end: -1 takes bwdTransUp, +1 takes
// bwdTransDown. The default record counts as side 1, but its m_rqv is empty, so it has no room for
// end values.
TEST(cableBC, constructionBySide) {
    const globals settings(3, {0.0, 0.0, 0.0}, 1000.0, 1.0, 1e32);
    cableBC defaultRecord;
    EXPECT_EQ(defaultRecord.m_side, 1);
    EXPECT_TRUE(defaultRecord.m_evalEnd == &basis::bwdTransDown);
    EXPECT_TRUE(defaultRecord.m_rqv.empty());

    cableBC start(-1, settings), end(1, settings);
    EXPECT_TRUE(start.m_evalEnd == &basis::bwdTransUp);
    EXPECT_TRUE(end.m_evalEnd == &basis::bwdTransDown);
    for (const cableBC* r : {&start, &end}) {
        // Nine entries are three components each of position, tangent and momentum, in that order.
        EXPECT_EQ(r->m_size, 9);
        EXPECT_EQ(r->m_rqv, std::vector<double>(9, 0.0));
        EXPECT_EQ(r->m_u, std::vector<double>(9, 0.0));
        EXPECT_EQ(r->m_T, std::vector<double>(3, 0.0));
        EXPECT_EQ(r->m_M, std::vector<double>(3, 0.0));
        EXPECT_EQ(r->m_connectionType, std::vector<int>(3, 0));
    }
}

TEST(cableBC, endValuesAreOutwardAndPhysicalAndComeBackInCableUnits) {
    // Straight cable along +x, strain 0.01, moving at (0, 0.5, 0); EA = 1000,
    // gamma0 = 10: velocity scale 10 m/s, momentum scale 100, length scale 10 m.
    cableTest::setGlobals();
    cableFixture f(deck{});
    cable& c = f.c();
    f.load([](double s, double* r, double* q, double* v) {
        r[0] = 1.01 * s;
        q[0] = 1.01;
        v[1] = 0.5;
    });
    struct endCase {
        int vertex;
        double r[3];
        double q[3];
    };
    // The tangents point out of the cable, so the start gives -x. They have unit length although
    // the loaded tangent is 1.01 long; the stretch does not reach the vertex.
    const endCase ends[] = {{1, {0.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}},
                            {2, {10.1, 0.0, 0.0}, {1.0, 0.0, 0.0}}};
    for (const endCase& e : ends) {
        double r[3], q[3], v[3];
        c.vertexValues(e.vertex, r, q, v);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(tarvoTest::near(r[k], e.r[k], 1e-12)) << e.vertex << " " << k;
            EXPECT_TRUE(tarvoTest::near(q[k], e.q[k], 1e-14)) << e.vertex << " " << k;
            EXPECT_TRUE(tarvoTest::near(v[k], k == 1 ? 0.5 : 0.0, 1e-14)) << e.vertex << " " << k;
        }
        // Handing the values straight back acts like a vertex with nothing else attached, so the
        // record must reproduce the cable's own state.
        c.setVertexValues(e.vertex, r, q, v);
        const cableBC& record = c.endRecord(e.vertex);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(tarvoTest::near(record.m_u[k], e.r[k], 1e-12));
            // Multiplying by the side undoes the outward sign: at the start -1 * -1 = 1, so both
            // ends store the tangent along +s.
            EXPECT_TRUE(tarvoTest::near(record.m_u[3 + k], record.m_side * e.q[k], 1e-14));
            EXPECT_TRUE(tarvoTest::near(record.m_rqv[k], e.r[k] / 10.0, 1e-13));
            // the tangent along increasing arc length at both ends
            EXPECT_TRUE(tarvoTest::near(record.m_rqv[3 + k], k == 0 ? 1.0 : 0.0, 1e-14));
            // momentum gamma0 v in units of gamma0 c
            EXPECT_TRUE(tarvoTest::near(record.m_rqv[6 + k], k == 1 ? 0.05 : 0.0, 1e-14));
        }
    }
}

TEST(cableBC, vanishingEndTangentStaysZero) {
    cableTest::setGlobals();
    cableFixture f(deck{});
    cable& c = f.c();
    f.load(cableTest::straight(1.0));
    const int N = c.m_state.m_nModes;
    // The tangent modes follow the 3 N position modes. With them cleared the end tangent has no
    // length to divide by, and q starts at 1 so that a result left unwritten or turned into NaN
    // fails the comparison with zero.
    std::fill(c.m_state.m_q[0] + 3 * N, c.m_state.m_q[0] + 6 * N, 0.0);
    double r[3], q[3] = {1, 1, 1}, v[3];
    c.vertexValues(1, r, q, v);
    for (double x : q)
        EXPECT_EQ(x, 0.0);
}

TEST(cableBC, endForcesAreMinusTheTensionAtTheStartAndTheTensionAtTheEnd) {
    cableTest::setGlobals();
    cableFixture f(deck{});
    cable& c = f.c();
    f.load(cableTest::straight(1.01)); // T = EA 0.01 = 10 N
    f.exchangeOwnEndValues();
    c.getStrain();
    c.getMoment();
    c.getTension(0.0);
    double F[6];
    c.vertexForces(1, F);
    const double start[6] = {-10.0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(tarvoTest::near(F[k], start[k], 1e-10)) << k;
    c.setVertexForces(1, F);
    // Side times force over the force scale EA: -1 * -10 / 1000 = 0.01, positive for a cable in
    // tension at either end.
    EXPECT_TRUE(tarvoTest::near(c.m_startBC.m_T[0], 0.01, 1e-13)); // cable units, along +s

    c.vertexForces(2, F);
    const double end[6] = {10.0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(tarvoTest::near(F[k], end[k], 1e-10)) << k;

    // A moment from the vertex, in newton metres, becomes side M / (F_s L_s).
    const double fromVertex[6] = {4.0, 0.0, 0.0, 0.0, 0.0, 7.0};
    c.setVertexForces(1, fromVertex);
    EXPECT_DOUBLE_EQ(c.m_startBC.m_T[0], -4.0 / 1000.0);
    EXPECT_DOUBLE_EQ(c.m_startBC.m_M[2], -7.0 / (1000.0 * 10.0));
    // At the end the side is +1 and the signs stay: 4 N gives 0.004 and 7 N m gives 0.0007.
    c.setVertexForces(2, fromVertex);
    EXPECT_DOUBLE_EQ(c.m_endBC.m_T[0], 4.0 / 1000.0);
    EXPECT_DOUBLE_EQ(c.m_endBC.m_M[2], 7.0 / (1000.0 * 10.0));
}
