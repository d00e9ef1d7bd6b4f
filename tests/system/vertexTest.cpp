// The vertex exchange on small fixtures: free junctions, Dirichlet, Neumann,
// mixed and clamped conditions, a body at the vertex, the 2D force layout,
// imposed positions and the two messages.
//
// Values are compared in the vertex's convention: outward unit tangents, and
// end forces and moments as the cable hands them to the vertex.
#include "system/vertex.h"

#include "allocationCounter.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bc/boundaryCondition.h"
#include "cable/cable.h"
#include "io/globals.h"
#include "io/reader.h"
#include "numerics/basis.h"
#include "numerics/numLib.h"
#include "system/tarvoObject.h"
#include "system/vertexMap.h"
#include "testUtils.h"

// The exchange runs in every right-hand-side evaluation: the executable counts
// heap allocations (allocationCounter.cpp) to check that it
// makes none after construction.

namespace {

using vec = std::vector<double>;

// Position, outward tangent, velocity, force and moment of one connection.
struct conn {
    // All five vectors hold one entry per space dimension. q, F and M follow the outward
    // convention of the vertex, so setEnd and received apply the sign of the cable end when they
    // convert to and from the cable's own arrays.
    vec r, q, v, F, M;
};

// A condition whose values are set directly (the kinds' input is tested with the kinds).
class testCondition : public boundaryCondition {
public:
    // r and q each serve two purposes, depending on the component type. m_values is read as a
    // position for Dirichlet and as a force for Neumann components, m_rotValues as a tangent when
    // clamped and as a moment otherwise. The clamp flag is 1 for clamped and 2 for free rotation,
    // the same for all components.
    testCondition(int vertexId, const std::vector<int>& types, bool clamp, const vec& r,
                  const vec& q, const vec& v) {
        m_name = "bcTest";
        m_dim = int(types.size());
        m_vertex = vertexId;
        m_vertexIndex[vertexId] = 0;
        m_dofType = types;
        m_clamp.assign(types.size(), clamp ? 1 : 2);
        m_values = r;
        m_rotValues = q;
        m_velocities = v;
        // Three entries even in a 2D run, because the condition reports its force in
        // three-dimensional space.
        m_outValues.assign(3, 0.0);
        m_dimMap = globals(m_dim, {0.0, 0.0, 0.0}, 1000.0, 1.0, 1e32).m_dimMap;
    }
    // Empty on purpose: the values set by the constructor stay in force at whatever time the
    // condition is asked for.
    void evaluate(const double&) override {}
};

// A body holding one vertex: hands out fixed values and keeps what it receives.
class testBody : public vertexMap {
public:
    // m_got starts sized (so that receiving allocates nothing) and not a number.
    testBody(int vertexId, const conn& own) : vertexMap(vertexId), m_own(own), m_got(own) {
        // NaN compares unequal to every number, so a quantity the vertex did not deliver cannot
        // pass for a delivered one.
        for (vec* x : {&m_got.r, &m_got.q, &m_got.v, &m_got.F, &m_got.M})
            x->assign(x->size(), std::nan(""));
    }
    void vertexValues(int, double* r, double* q, double* v) override {
        copy(m_own.r, r);
        copy(m_own.q, q);
        copy(m_own.v, v);
    }
    // The receiving array needs room for 2d numbers: d forces first, then d moments.
    // setVertexForces splits its argument in the same way.
    void vertexForces(int, double* F) override {
        const int d = int(m_own.F.size());
        copy(m_own.F, F);
        copy(m_own.M, F + d);
    }
    // Assigning d values to a vector that already has d entries reuses its storage, which
    // exchangeAllocatesNothing depends on.
    void setVertexValues(int, const double* r, const double* q, const double* v) override {
        const int d = int(m_own.r.size());
        m_got.r.assign(r, r + d);
        m_got.q.assign(q, q + d);
        m_got.v.assign(v, v + d);
    }
    void setVertexForces(int, const double* F) override {
        const int d = int(m_own.F.size());
        m_got.F.assign(F, F + d);
        m_got.M.assign(F + d, F + 2 * d);
    }
    std::string vertexMapName() const override { return "rbTest"; }

    conn m_own;
    conn m_got;

private:
    static void copy(const vec& from, double* to) {
        for (std::size_t j = 0; j < from.size(); ++j)
            to[j] = from[j];
    }
};

// Sets the value at one end of a single element's Legendre modes to a, keeping the
// value at the other end (the modes stay linear).
void setEndValue(const basis& b, double* modes, int side, double a) {
    // Both ends have to be read before the modes are cleared below, since the end that is kept is
    // rebuilt from its old value.
    double left = b.bwdTransUp(modes), right = b.bwdTransDown(modes);
    (side < 0 ? left : right) = a;
    for (int i = 0; i <= b.m_p; ++i)
        modes[i] = 0.0;
    // The first two Legendre polynomials are 1 and x, so the ends at x = -1 and x = +1 take
    // modes[0] - modes[1] and modes[0] + modes[1]. For left = 2 and right = 6 the modes are 4 and
    // 2, giving back 2 and 6. The order m_p must be at least 1.
    modes[0] = 0.5 * (left + right);
    modes[1] = 0.5 * (right - left);
}

// Owns the objects that a vertex connects. A test calls build first, fills the cable ends with
// setEnd, and adds conditions or bodies to the lists before it constructs the vertex that looks
// them up. After the exchange, received and handedOut show both sides of it.
class vertexFixture : public ::testing::Test {
protected:
    // The lists own their objects. A vertex is local to its test body and is gone by the time this
    // runs, while m_lib, which was handed to the cables, is a member and is destroyed after this
    // body.
    ~vertexFixture() override {
        for (cable* c : m_cables)
            delete c;
        for (boundaryCondition* c : m_conditions)
            delete c;
        for (vertexMap* b : m_bodies)
            delete b;
    }

    // Cables of one element in physical units, cable i + 1 running from ends[i].first
    // to ends[i].second.
    void build(int d, const std::vector<std::pair<int, int>>& ends) {
        m_d = d;
        tarvoTest::setSettings(d, {0.0, 0.0, 0.0}, 1000.0, 1.0, 1e32);
        // With nonDimensionalise = 0 the numbers written by setEnd can be compared directly with
        // those read back. One element per cable (mesh.N = 1) lets setEnd treat the modes of a
        // whole component as those of a single element.
        std::string text = "dimensionNumber = " + std::to_string(d) +
                           ";\nnonDimensionalise = 0;\n"
                           "cableType.gamma0 = 2.0;\ncableType.rho = 7800;\n"
                           "cableType.materialModel.type = biLinear;\n"
                           "cableType.materialModel.EA = 1000;\n";
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const std::string key = "cable" + std::to_string(i + 1);
            text += key + ".startVertex = " + std::to_string(ends[i].first) + ";\n" + key +
                    ".endVertex = " + std::to_string(ends[i].second) + ";\n" + key +
                    ".length = 10;\n" + key + ".mesh.N = 1;\n";
        }
        reader in;
        tarvoTest::useSettings(in);
        in.input().open(m_dir.write("input.txt", text));
        for (std::size_t i = 0; i < ends.size(); ++i)
            m_cables.push_back(new cable(in, "cable" + std::to_string(i + 1), m_lib));
    }

    // The end of cable i at vertexId hands c to the vertex.
    void setEnd(int i, int vertexId, const conn& c) {
        cable& line = *m_cables[i];
        const int d = m_d, N = line.m_state.m_nModes, nq = line.m_state.m_nQuad;
        const cableBC& rec = line.endRecord(vertexId);
        const int side = rec.m_side;
        const basis& b = m_lib.m_bases[line.m_state.m_elements[0].m_polyOrder];
        // The current state holds N modes per component, with d positions first, then d tangents,
        // then d velocities. For d = 3 the second velocity component starts at (2 * 3 + 1) * N = 7
        // * N.
        double* U = line.m_state.m_q[line.m_state.m_k];
        for (int j = 0; j < d; ++j) {
            setEndValue(b, U + j * N, side, c.r[j]);
            // The cable's tangent runs from start to end. side is negative at the start, so an
            // outward tangent of 1 there is stored as -1; at the end the sign is kept. Tension and
            // moment below follow the same rule.
            setEndValue(b, U + (d + j) * N, side, side * c.q[j]);
            // The state holds gamma0 times the velocity. With the gamma0 of 2 set in build, a
            // velocity of 0.3 is stored as 0.6, and received reads 0.3 without any scaling.
            setEndValue(b, U + (2 * d + j) * N, side, line.m_gamma0 * c.v[j]);
            setEndValue(b, line.m_tensionModes.data() + j * N, side, side * c.F[j]);
            // Moments are stored as values at the nq quadrature points of each component, not as
            // modes, so writing the first or the last point sets the end directly.
            line.m_moment[j * nq + (side < 0 ? 0 : nq - 1)] = side * c.M[j];
        }
    }

    // What the end of cable i at vertexId took from the vertex.
    conn received(int i, int vertexId) {
        // The sign is applied a second time here, which cancels the one from setEnd: a quantity
        // that the vertex passes straight through comes back exactly as it was given, at either
        // end of the cable.
        const cableBC& rec = m_cables[i]->endRecord(vertexId);
        const int d = m_d, s = rec.m_side;
        conn c;
        for (int j = 0; j < d; ++j) {
            c.r.push_back(rec.m_u[j]);
            c.q.push_back(s * rec.m_u[d + j]);
            c.v.push_back(rec.m_u[2 * d + j]);
            c.F.push_back(s * rec.m_T[j]);
            c.M.push_back(s * rec.m_M[j]);
        }
        return c;
    }

    // Block k of the vertex's output buffers.
    conn handedOut(const vertex& v, int k) const {
        // Positions, tangents and velocities take d entries per connection, but m_FOut takes 2d,
        // force before moment. For d = 3 and k = 1 the force is at 6 to 8 and the moment at 9 to
        // 11. A condition, where there is one, has block 0 and the cable ends follow.
        const int d = m_d;
        conn c;
        c.r.assign(v.m_rOut.begin() + k * d, v.m_rOut.begin() + (k + 1) * d);
        c.q.assign(v.m_qOut.begin() + k * d, v.m_qOut.begin() + (k + 1) * d);
        c.v.assign(v.m_vOut.begin() + k * d, v.m_vOut.begin() + (k + 1) * d);
        c.F.assign(v.m_FOut.begin() + 2 * k * d, v.m_FOut.begin() + (2 * k + 1) * d);
        c.M.assign(v.m_FOut.begin() + (2 * k + 1) * d, v.m_FOut.begin() + (2 * k + 2) * d);
        return c;
    }

    tarvoTest::tempDir m_dir;
    numLib m_lib{4, 0, 2};
    int m_d = 3;
    std::vector<cable*> m_cables;
    std::vector<boundaryCondition*> m_conditions;
    std::vector<vertexMap*> m_bodies;
};

void expectVec(const vec& got, const vec& want, const std::string& what) {
    // A size mismatch leaves this helper before the loop can read past the end of got; the calling
    // test itself goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t j = 0; j < want.size(); ++j)
        EXPECT_TRUE(tarvoTest::near(got[j], want[j], 1e-12, 1e-12)) << what << " component " << j;
}

// Returns a + s * b. With s = -0.5 and b the sum over the ends, this gives the junction's rule for
// the force on one end.
vec add(const vec& a, const vec& b, double s = 1.0) {
    vec r(a);
    for (std::size_t j = 0; j < r.size(); ++j)
        r[j] += s * b[j];
    return r;
}

vec scaled(const vec& a, double s) {
    vec r(a);
    for (double& x : r)
        x *= s;
    return r;
}

// Cable end values used by the tests; e(k) is different for every k.
conn cableValues(int k) {
    const double a = k + 1;
    // Length of (a, -2, 0.5), so that the tangent below has unit length.
    const double n = std::sqrt(a * a + 4.0 + 0.25);
    return conn{{a, -2.0 * a, 0.5 + a},
                {a / n, -2.0 / n, 0.5 / n},
                {0.1 * a, 0.3, -0.2 * a},
                {10.0 * a, -5.0 + a, 3.0 * a * a},
                {0.5 * a, -a, 2.0}};
}

// Two or three cable ends and nothing else at vertex 7.
class vertexFreeJunction : public vertexFixture, public ::testing::WithParamInterface<int> {};

// For two ends the forces are (10, -4, 3) and (20, -3, 12), with sum (30, -7, 15). The first end
// gets its own minus half the sum, (-5, -0.5, -4.5), and the second gets the opposite. With three
// ends the results do not cancel in pairs, so that check is made for two only.
TEST_P(vertexFreeJunction, takesMeanPositionAndHalfTheForceDifferences) {
    const int m = GetParam();
    std::vector<std::pair<int, int>> ends{{1, 7}, {7, 2}, {3, 7}};
    // Keeps the first m pairs. Even with two, one cable ends at vertex 7 and the other starts
    // there, so both signs of side are covered.
    ends.resize(m);
    build(3, ends);
    std::vector<conn> own;
    conn sum{vec(3, 0.0), vec(3, 0.0), vec(3, 0.0), vec(3, 0.0), vec(3, 0.0)};
    for (int i = 0; i < m; ++i) {
        own.push_back(cableValues(i));
        setEnd(i, 7, own[i]);
        sum.r = add(sum.r, own[i].r);
        sum.v = add(sum.v, own[i].v);
        sum.F = add(sum.F, own[i].F);
        sum.M = add(sum.M, own[i].M);
    }
    vertex v(7, m_conditions, m_cables, m_bodies, m_d);
    // Type 0 marks a component without a condition. The constructor also passes the types on to
    // the records of the attached cable ends: the first cable meets vertex 7 with its end, the
    // second with its start.
    EXPECT_EQ(v.m_type, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(v.m_clamp, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(m_cables[0]->m_endBC.m_connectionType, v.m_type);
    EXPECT_EQ(m_cables[1]->m_startBC.m_connectionType, v.m_type);

    // updaterqv exchanges positions, tangents and velocities; updateT exchanges forces and
    // moments.
    v.updaterqv();
    v.updateT();
    for (int i = 0; i < m; ++i) {
        const conn got = received(i, 7);
        expectVec(got.r, scaled(sum.r, 1.0 / m), "r");
        expectVec(got.v, scaled(sum.v, 1.0 / m), "v");
        expectVec(got.q, own[i].q, "q");
        // Half the own force minus half the others'.
        expectVec(got.F, add(own[i].F, sum.F, -0.5), "F");
        expectVec(got.M, add(own[i].M, sum.M, -0.5), "M");
    }
    if (m == 2) {
        expectVec(received(1, 7).F, scaled(received(0, 7).F, -1.0), "opposite forces");
        expectVec(received(1, 7).M, scaled(received(0, 7).M, -1.0), "opposite moments");
    }
    // The other end of a cable is untouched by this vertex.
    expectVec(received(0, 1).r, {0.0, 0.0, 0.0}, "start of the first cable");
}

INSTANTIATE_TEST_SUITE_P(ends, vertexFreeJunction, ::testing::Values(2, 3),
                         [](const auto& info) { return std::to_string(info.param) + "ends"; });

// One condition and m cable ends at vertex 4; every component's expectation
// follows from its type (1 Dirichlet, 2 Neumann) and the clamp flag.
struct conditionCase {
    // Becomes part of the test's name, so it may contain letters and digits but no spaces.
    const char* name;
    std::vector<int> types;
    int nCables;
    bool clamp;
};

class vertexCondition : public vertexFixture,
                        public ::testing::WithParamInterface<conditionCase> {};

TEST_P(vertexCondition, exchangesValuesAndForcesByComponentType) {
    const conditionCase& p = GetParam();
    // The cable ends alternate between start and end ends.
    std::vector<std::pair<int, int>> ends;
    // Even ends start at vertex 4 and odd ones end there; the far vertices i + 10 are all
    // different, so the cables meet nowhere else.
    for (int i = 0; i < p.nCables; ++i)
        ends.push_back(i % 2 ? std::make_pair(i + 10, 4) : std::make_pair(4, i + 10));
    build(3, ends);
    // F repeats r and M repeats q because the condition has one set of values for each pair, read
    // according to type and clamp.
    const conn bc{
        {5.0, 6.0, 7.0}, {0.0, 0.6, 0.8}, {1.0, -1.0, 0.5}, {5.0, 6.0, 7.0}, {0.0, 0.6, 0.8}};
    m_conditions.push_back(new testCondition(4, p.types, p.clamp, bc.r, bc.q, bc.v));
    std::vector<conn> own;
    for (int i = 0; i < p.nCables; ++i) {
        own.push_back(cableValues(i));
        setEnd(i, 4, own.back());
    }
    vertex v(4, m_conditions, m_cables, m_bodies, m_d);
    // The condition counts as a connection beside the cable ends.
    EXPECT_EQ(v.m_n, p.nCables + 1);
    EXPECT_EQ(v.m_type, p.types);
    EXPECT_EQ(v.m_clamp, std::vector<int>(3, p.clamp ? 1 : 2));
    v.updaterqv();
    v.updateT();

    const int m = p.nCables;
    conn sum{vec(3, 0.0), vec(3, 0.0), vec(3, 0.0), vec(3, 0.0), vec(3, 0.0)};
    for (const conn& c : own) {
        sum.r = add(sum.r, c.r);
        sum.q = add(sum.q, c.q);
        sum.v = add(sum.v, c.v);
        sum.F = add(sum.F, c.F);
        sum.M = add(sum.M, c.M);
    }
    const conn atBC = handedOut(v, 0);
    for (int j = 0; j < 3; ++j) {
        const std::string at = std::string("component ") + std::to_string(j);
        const bool dirichlet = p.types[j] == 1;
        for (int i = 0; i < m; ++i) {
            const conn got = received(i, 4);
            const conn& c = own[i];
            const std::string who = at + " of cable end " + std::to_string(i);
            double q, F, M;
            // At a Dirichlet component the ends share position and velocity but keep their own
            // tangent and force. The moment comes from the condition, as rotation is free unless
            // clamped.
            if (dirichlet) {
                EXPECT_DOUBLE_EQ(got.r[j], bc.r[j]) << who;
                EXPECT_DOUBLE_EQ(got.v[j], bc.v[j]) << who;
                q = c.q[j];
                F = c.F[j];
                M = bc.M[j];
            } else {
                EXPECT_TRUE(tarvoTest::near(got.r[j], sum.r[j] / m, 1e-12, 1e-12)) << who;
                EXPECT_TRUE(tarvoTest::near(got.v[j], sum.v[j] / m, 1e-12, 1e-12)) << who;
                // One end keeps its own tangent. Two ends get half the difference of their outward
                // tangents, hence opposite values, which is one common direction through the
                // joint. A free junction without a condition leaves the tangents alone instead.
                q = (2.0 * c.q[j] - sum.q[j]) / m;
                // Prescribed force, and with several ends half the own minus half the others'.
                F = bc.F[j] + (m > 1 ? c.F[j] - 0.5 * sum.F[j] : 0.0);
                M = bc.M[j] + (m > 1 ? c.M[j] - 0.5 * sum.M[j] : 0.0);
            }
            // Comes after both branches because clamping overrides the tangent and moment of
            // either type, while the force still follows the component type.
            if (p.clamp) {
                q = bc.q[j];
                M = c.M[j];
            }
            EXPECT_TRUE(tarvoTest::near(got.q[j], q, 1e-12, 1e-12)) << "q " << who;
            EXPECT_TRUE(tarvoTest::near(got.F[j], F, 1e-12, 1e-12)) << "F " << who;
            EXPECT_TRUE(tarvoTest::near(got.M[j], M, 1e-12, 1e-12)) << "M " << who;
        }
        // What the condition receives.
        const double meanQ = sum.q[j] / m;
        EXPECT_TRUE(tarvoTest::near(atBC.q[j], p.clamp ? bc.q[j] : meanQ, 1e-12, 1e-12)) << at;
        EXPECT_TRUE(tarvoTest::near(atBC.F[j], dirichlet ? sum.F[j] : bc.F[j], 1e-12, 1e-12)) << at;
        EXPECT_TRUE(tarvoTest::near(atBC.M[j], p.clamp ? sum.M[j] : bc.M[j], 1e-12, 1e-12)) << at;
        EXPECT_TRUE(tarvoTest::near(atBC.r[j], dirichlet ? bc.r[j] : sum.r[j] / m, 1e-12, 1e-12))
            << at;
        // The condition keeps the force it was handed for the coupling.
        EXPECT_DOUBLE_EQ(m_conditions[0]->m_outValues[j], atBC.F[j]) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, vertexCondition,
    ::testing::Values(conditionCase{"dirichletOneEnd", {1, 1, 1}, 1, false},
                      conditionCase{"dirichletThreeEnds", {1, 1, 1}, 3, false},
                      conditionCase{"neumannOneEnd", {2, 2, 2}, 1, false},
                      conditionCase{"neumannTwoEnds", {2, 2, 2}, 2, false},
                      conditionCase{"neumannThreeEnds", {2, 2, 2}, 3, false},
                      conditionCase{"mixedTwoEnds", {1, 2, 1}, 2, false},
                      conditionCase{"clampedDirichletOneEnd", {1, 1, 1}, 1, true},
                      conditionCase{"clampedDirichletTwoEnds", {1, 1, 1}, 2, true},
                      conditionCase{"clampedNeumannThreeEnds", {2, 2, 2}, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A body acts like an unclamped Dirichlet condition. Its own force of 9 must not show up at the
// cables; the body gets the sum of the cable forces, (30, -7, 15), and its own moment back.
TEST_F(vertexFixture, bodyPrescribesMotionAndCollectsForces) {
    build(3, {{9, 1}, {2, 9}});
    const conn body{
        {1.0, 2.0, -3.0}, {0.0, 0.0, 1.0}, {0.2, 0.0, -0.1}, {9.0, 9.0, 9.0}, {0.1, -0.2, 0.3}};
    m_bodies.push_back(new testBody(9, body));
    const conn a = cableValues(0), b = cableValues(1);
    setEnd(0, 9, a);
    setEnd(1, 9, b);
    vertex v(9, m_conditions, m_cables, m_bodies, m_d);
    EXPECT_EQ(v.m_body, 0);
    EXPECT_EQ(v.m_type, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(v.m_clamp, (std::vector<int>{2, 2, 2}));
    v.updaterqv();
    v.updateT();

    for (int i = 0; i < 2; ++i) {
        const conn got = received(i, 9);
        const conn& c = i == 0 ? a : b;
        expectVec(got.r, body.r, "r");
        expectVec(got.v, body.v, "v");
        expectVec(got.q, c.q, "q");
        expectVec(got.F, c.F, "F");
        expectVec(got.M, body.M, "M");
    }
    const testBody& rb = *static_cast<testBody*>(m_bodies[0]);
    expectVec(rb.m_got.r, body.r, "body r");
    expectVec(rb.m_got.q, scaled(add(a.q, b.q), 0.5), "body q");
    expectVec(rb.m_got.F, add(a.F, b.F), "body F");
    expectVec(rb.m_got.M, body.M, "body M");

    // Position alone is replaced, at the body as well as at the cables; the velocity is still the
    // one from the exchange above.
    const double p[3] = {4.0, 5.0, 6.0};
    v.setPosition(p);
    expectVec(rb.m_got.r, {4.0, 5.0, 6.0}, "body r after setPosition");
    expectVec(received(0, 9).r, {4.0, 5.0, 6.0}, "cable r after setPosition");
    expectVec(received(0, 9).v, body.v, "cable v after setPosition");
}

TEST_F(vertexFixture, setPositionImposesThePointUnlessAConditionDrivesIt) {
    // Vertex 3 has a single cable end, which would be fatal for a vertex object, but none is built
    // there.
    build(3, {{1, 2}, {2, 3}});
    const conn a = cableValues(0), b = cableValues(1);
    setEnd(0, 2, a);
    setEnd(1, 2, b);
    setEnd(0, 1, cableValues(2));
    m_conditions.push_back(
        new testCondition(1, {1, 1, 1}, false, {7.0, 8.0, 9.0}, {1.0, 0.0, 0.0}, vec(3, 0.0)));
    vertex junction(2, m_conditions, m_cables, m_bodies, m_d);
    vertex driven(1, m_conditions, m_cables, m_bodies, m_d);
    // Gathers the ends' values without handing them out. setPosition then distributes the new
    // point together with the tangents and velocities gathered here.
    junction.collectValues();
    const double p[3] = {-1.0, -2.0, -3.0};
    junction.setPosition(p);
    driven.setPosition(p);
    expectVec(received(0, 2).r, {-1.0, -2.0, -3.0}, "junction, first end");
    expectVec(received(1, 2).r, {-1.0, -2.0, -3.0}, "junction, second end");
    // Tangents and velocities are those collected last.
    expectVec(received(0, 2).v, scaled(add(a.v, b.v), 0.5), "v at the junction");
    expectVec(received(1, 2).q, b.q, "q at the junction");
    expectVec(received(0, 1).r, {7.0, 8.0, 9.0}, "driven vertex");
}

TEST_F(vertexFixture, twoDimensionalForceBlockIsForceThenMoment) {
    build(2, {{3, 5}});
    m_conditions.push_back(new testCondition(5, {2, 2}, false, {5.0, 7.0}, {0.5, 0.7}, {0.0, 0.0}));
    setEnd(0, 5, conn{{1.0, 2.0}, {0.6, 0.8}, {0.0, 0.0}, {1.0, 2.0}, {3.0, 4.0}});
    vertex v(5, m_conditions, m_cables, m_bodies, m_d);
    // No updaterqv is needed before this, as the forces do not depend on the exchanged positions.
    v.updateT();
    // Condition first, then the cable end, each as two forces followed by two moments. With one
    // end under a Neumann condition the cable's 1, 2, 3, 4 are replaced by the prescribed values
    // in the output.
    EXPECT_EQ(v.m_FIn, (vec{5.0, 7.0, 0.5, 0.7, 1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(v.m_FOut, (vec{5.0, 7.0, 0.5, 0.7, 5.0, 7.0, 0.5, 0.7}));
    const conn got = received(0, 5);
    EXPECT_EQ(got.F, (vec{5.0, 7.0}));
    EXPECT_EQ(got.M, (vec{0.5, 0.7}));
    // The condition reports its force in three-dimensional space (x, z of a 2D run).
    EXPECT_EQ(m_conditions[0]->m_outValues, (vec{5.0, 0.0, 7.0}));
}

TEST_F(vertexFixture, singleCableEndStopsTheRun) {
    build(3, {{3, 4}, {4, 5}});
    // The expected message is a pattern, in which plain parentheses would form a group; literal
    // makes them match as text. The body test below escapes them by hand.
    TARVO_EXPECT_FATAL(vertex(3, m_conditions, m_cables, m_bodies, m_d),
                       tarvoTest::literal("Vertex 3 is only connected to a single cable end of "
                                          "cable1. Add Neumann boundary condition with value "
                                          "(0 0 0) to simulate a free cable end. Exiting. \n"));
}

TEST_F(vertexFixture, vertexWithoutConnectionsWarnsAndBuildsNothing) {
    build(3, {{3, 4}});
    // Has to exist before the vertex, whose constructor prints the warning.
    tarvoTest::coutCapture out;
    vertex v(42, m_conditions, m_cables, m_bodies, m_d);
    EXPECT_EQ(out.str(), "There is no connection of vertex 42. I'm fine with it, but is this "
                         "intentional?\n");
    EXPECT_FALSE(v.m_connected);
    EXPECT_EQ(v.m_type, (std::vector<int>{-1, -1, -1}));
    EXPECT_TRUE(v.m_Prv.empty() && v.m_PF.empty() && v.m_rIn.empty());
    // With empty buffers these three calls must return without touching any entry. The temporary
    // vector lives until the end of its statement, so its pointer is valid during the call.
    v.updaterqv();
    v.updateT();
    v.setPosition(std::vector<double>(3, 1.0).data());
}

TEST_F(vertexFixture, conditionAndBodyAtOneVertexIsFatal) {
    build(3, {{6, 7}});
    m_conditions.push_back(
        new testCondition(6, {1, 1, 1}, false, vec(3, 0.0), vec(3, 0.0), vec(3, 0.0)));
    conn zero{vec(3, 0.0), vec(3, 0.0), vec(3, 0.0), vec(3, 0.0), vec(3, 0.0)};
    // A body at another vertex comes first, so that the body in conflict has index 1. The number
    // in the message is therefore its place in the list counted from 0.
    m_bodies.push_back(new vertexMap(1));
    m_bodies.push_back(new testBody(6, zero));
    TARVO_EXPECT_FATAL(vertex(6, m_conditions, m_cables, m_bodies, m_d),
                       "Vertex 6 is driven by boundary condition bcTest and also held by rigid "
                       "body number 1 \\(rbTest\\)");
}

TEST_F(vertexFixture, conditionOfAnotherDimensionIsFatal) {
    build(3, {{6, 7}});
    m_conditions.push_back(
        new testCondition(6, {1, 1}, false, vec(2, 0.0), vec(2, 0.0), vec(2, 0.0)));
    TARVO_EXPECT_FATAL(vertex(6, m_conditions, m_cables, m_bodies, m_d),
                       "Boundary condition bcTest at vertex 6 has 2 components, but the run has "
                       "dimension number 3");
}

TEST_F(vertexFixture, exchangeAllocatesNothing) {
    // Covers the three kinds of vertex at once: a clamped mixed condition at vertex 1, a free
    // junction of three ends at 2 and a body with two ends at 3.
    build(3, {{1, 2}, {2, 3}, {3, 2}});
    const conn body{vec(3, 1.0), vec(3, 0.0), vec(3, 0.5), vec(3, 2.0), vec(3, 0.1)};
    m_conditions.push_back(
        new testCondition(1, {1, 2, 1}, true, vec(3, 1.0), {0.0, 0.0, 1.0}, vec(3, 0.0)));
    m_bodies.push_back(new testBody(3, body));
    std::vector<vertex> vertices;
    for (int id : {1, 2, 3})
        vertices.emplace_back(id, m_conditions, m_cables, m_bodies, m_d);
    const double p[3] = {1.0, 2.0, 3.0};
    // Taken after the vertices are built, since their construction and the growth of the vector do
    // allocate. Three rounds also catch an allocation that does not occur in the first one.
    const long before = tarvoTest::heapAllocations();
    for (int repeat = 0; repeat < 3; ++repeat)
        for (vertex& v : vertices) {
            v.updaterqv();
            v.updateT();
            v.setPosition(p);
        }
    EXPECT_EQ(tarvoTest::heapAllocations() - before, 0);
}

TEST(vertexMap, addVertexGivesTheNextLocalIndex) {
    vertexMap none;
    EXPECT_EQ(none.m_nVertices, 0);
    vertexMap map(8);
    map.addVertex(3);
    // Vertex 8 is already there from the constructor. Adding it again still counts, giving three
    // vertices but two map entries, and its entry now holds the newer index 2.
    map.addVertex(8);
    EXPECT_EQ(map.m_nVertices, 3);
    EXPECT_EQ(map.m_vertexIndex, (std::map<int, int>{{3, 1}, {8, 2}}));
}

} // namespace
