// The base of all conditions: common keys and their defaults, the input
// errors, the value buffers and the vertex exchange, the ramps and the
// classification of coupling calls.
#include "bc/boundaryCondition.h"

#include <cmath>
#include <string>
#include <vector>

#include "bcTestUtils.h"
#include "io/globals.h"

namespace {

const double pi = 3.141592653589793;

// The base with an evaluation that changes nothing.
struct probeBC : boundaryCondition {
    probeBC(reader& r, const std::string& name) : boundaryCondition(r, name) {}
    // With an empty evaluation the buffers keep what the constructor or the test put there, so the
    // checks see the work of the base alone.
    void evaluate(const double&) override {}
};

// The reader lives in a local fixture of bcTest::make and is gone when the condition is returned.
// A condition must therefore take all it needs from the input while it is being constructed.
std::unique_ptr<probeBC> make(const std::string& keys) {
    return bcTest::make<probeBC>(keys);
}

TEST(boundaryCondition, defaultsWithoutTimeKeys) {
    auto bc = make("bc1.vertex = 4;\n");
    EXPECT_EQ(bc->name(), "bc1");
    EXPECT_EQ(bc->dim(), 3);
    EXPECT_EQ(bc->vertex(), 4);
    // The map leads from the vertex number of the input to the index of that vertex's block in the
    // value buffers; the only vertex has block 0.
    EXPECT_EQ(bc->m_vertexIndex, (std::map<int, int>{{4, 0}}));
    EXPECT_DOUBLE_EQ(bc->startTime(), 0.0);
    EXPECT_DOUBLE_EQ(bc->endTime(), 1e32);
    EXPECT_DOUBLE_EQ(bc->rampTime(), 0.0);
    EXPECT_DOUBLE_EQ(bc->m_dampTime, 1e32); // so the second ramp never starts
    EXPECT_DOUBLE_EQ(bc->m_staggerFraction, 0.0);
    EXPECT_EQ(bc->type(), std::vector<std::string>(3, "dirichlet"));
    // The type word is also kept as a number per component: 1 for dirichlet, 2 for neumann.
    EXPECT_EQ(bc->m_dofType, std::vector<int>(3, 1));
    // Here 2 means not clamped and 1 means clamped, as the component cases below show.
    EXPECT_EQ(bc->m_clamp, std::vector<int>(3, 2));
    EXPECT_EQ(bc->m_values, std::vector<double>(3, 0.0));
    EXPECT_EQ(bc->m_rotValues, std::vector<double>(3, 0.0));
    EXPECT_EQ(bc->m_velocities, std::vector<double>(3, 0.0));
    EXPECT_EQ(bc->m_outValues, std::vector<double>(3, 0.0));
    EXPECT_EQ(bc->inDofs(), 3);
    EXPECT_EQ(bc->outDofs(), 3);
}

// The keys without a prefix serve as defaults for the condition. No bc1.startTime is given in the
// first input, so the global 1 applies; the second input shows the condition's own keys winning
// over the global ones.
TEST(boundaryCondition, readsTimesWithGlobalDefaultsAndRelativeDampTime) {
    auto bc = make("startTime = 1;\nendTime = 50;\nAPI.staggerTimeFraction = 0.25;\n"
                   "bc1.vertexNumber = 2;\nbc1.rampTime = 3;\nbc1.dampTime = 40;\n");
    EXPECT_EQ(bc->vertex(), 2); // the second spelling of the vertex key
    EXPECT_DOUBLE_EQ(bc->startTime(), 1.0);
    EXPECT_DOUBLE_EQ(bc->endTime(), 50.0);
    EXPECT_DOUBLE_EQ(bc->rampTime(), 3.0);
    // The damp time is given as an absolute time but stored relative to the start: 40 - 1 = 39.
    EXPECT_DOUBLE_EQ(bc->m_dampTime, 39.0);
    EXPECT_DOUBLE_EQ(bc->m_staggerFraction, 0.25);
    // The stagger fraction f weights the older time: 0.25 * 2 + 0.75 * 6 = 5.
    EXPECT_DOUBLE_EQ(bc->lagTime(2.0, 6.0), 5.0);

    bc = make("startTime = 1;\nendTime = 50;\nbc1.vertex = 2;\nbc1.startTime = 5;\n"
              "bc1.endTime = 9;\n");
    EXPECT_DOUBLE_EQ(bc->startTime(), 5.0);
    EXPECT_DOUBLE_EQ(bc->endTime(), 9.0);
    // Without a dampTime key the end time takes its place, again counted from the condition's own
    // start: 9 - 5 = 4.
    EXPECT_DOUBLE_EQ(bc->m_dampTime, 4.0);
}

// One input and the buffers expected from it. The expected vectors have as many entries as the run
// has dimensions, not the three of the input.
struct componentCase {
    const char* label;
    const char* keys;
    std::vector<int> dofType, clamp;
    std::vector<double> values, rotValues;
};

class boundaryConditionComponents : public ::testing::TestWithParam<componentCase> {};

// Input vectors are given in three dimensions or as one entry for all. A 2D run keeps entries one
// and three (x and z), a 1D run only the first, so the value [1 2 3] becomes (1, 3) in 2D.
TEST_P(boundaryConditionComponents, reducesToTheDimensionNumber) {
    const componentCase& c = GetParam();
    auto bc = make(std::string("bc1.vertex = 1;\n") + c.keys);
    EXPECT_EQ(bc->m_dofType, c.dofType);
    EXPECT_EQ(bc->m_clamp, c.clamp);
    // The sizes must stop the test when they differ, because the loop below indexes the
    // condition's buffers by the expected length.
    ASSERT_EQ(bc->m_values.size(), c.values.size());
    ASSERT_EQ(bc->m_rotValues.size(), c.rotValues.size());
    for (size_t j = 0; j < c.values.size(); ++j) {
        EXPECT_DOUBLE_EQ(bc->m_values[j], c.values[j]);
        EXPECT_DOUBLE_EQ(bc->m_rotValues[j], c.rotValues[j]);
    }
    EXPECT_EQ(bc->m_velocities, std::vector<double>(c.values.size(), 0.0));
}

// The clamp values 1, 0 and yes all give a clamped condition: the presence of the key counts here,
// not its value. Only a clamped condition has its rotValue normalised; the unclamped [4 5 6] stays
// (4, 6) in 2D. Dropping y has to come before the normalisation: [3 9 4] becomes (3, 4) with
// length 5, hence (0.6, 0.8), whereas a length that included the 9 would give no unit tangent.
// Type words are matched by case, so Neumann falls back to dirichlet.
INSTANTIATE_TEST_SUITE_P(
    cases, boundaryConditionComponents,
    ::testing::Values(
        componentCase{"singleNeumannWord",
                      "bc1.type = neumann;\n",
                      {2, 2, 2},
                      {2, 2, 2},
                      {0, 0, 0},
                      {0, 0, 0}},
        componentCase{"threeWords3D",
                      "bc1.type = [neumann dirichlet neumann];\n",
                      {2, 1, 2},
                      {2, 2, 2},
                      {0, 0, 0},
                      {0, 0, 0}},
        componentCase{"threeWords2DKeepXZ",
                      "dimensionNumber = 2;\nbc1.type = [neumann dirichlet neumann];\n",
                      {2, 2},
                      {2, 2},
                      {0, 0},
                      {0, 0}},
        componentCase{"threeWords1DKeepX",
                      "dimensionNumber = 1;\nbc1.type = [dirichlet neumann neumann];\n",
                      {1},
                      {2},
                      {0},
                      {0}},
        componentCase{"otherWordIsDirichlet",
                      "bc1.type = Neumann;\n",
                      {1, 1, 1},
                      {2, 2, 2},
                      {0, 0, 0},
                      {0, 0, 0}},
        componentCase{"singleValueForAll",
                      "bc1.value = 5;\nbc1.rotValue = -1;\n",
                      {1, 1, 1},
                      {2, 2, 2},
                      {5, 5, 5},
                      {-1, -1, -1}},
        componentCase{"threeValues2D",
                      "dimensionNumber = 2;\nbc1.value = [1 2 3];\n"
                      "bc1.rotValue = [4 5 6];\n",
                      {1, 1},
                      {2, 2},
                      {1, 3},
                      {4, 6}},
        componentCase{"clamped3DUnitTangent",
                      "bc1.clamp = 1;\nbc1.rotValue = [0 0 2];\n",
                      {1, 1, 1},
                      {1, 1, 1},
                      {0, 0, 0},
                      {0, 0, 1}},
        // the tangent is normalised in the run's own components (x, z in 2D)
        componentCase{"clamped2DVertical",
                      "dimensionNumber = 2;\nbc1.clamp = 0;\n"
                      "bc1.rotValue = [0 0 2];\n",
                      {1, 1},
                      {1, 1},
                      {0, 0},
                      {0, 1}},
        componentCase{"clamped2DIgnoresY",
                      "dimensionNumber = 2;\nbc1.clamp = yes;\n"
                      "bc1.rotValue = [3 9 4];\n",
                      {1, 1},
                      {1, 1},
                      {0, 0},
                      {0.6, 0.8}}),
    [](const auto& info) { return std::string(info.param.label); });

// The message is a pattern, so dots and asterisks that stand for themselves are escaped. It may be
// just a part of the full text, as in the 2D clamp case.
struct inputErrorCase {
    const char* label;
    const char* keys;
    const char* message;
};

class boundaryConditionInputError : public ::testing::TestWithParam<inputErrorCase> {};

// The condition is built inside the macro because the constructor itself is what stops on bad
// input.
TEST_P(boundaryConditionInputError, isFatalNamingTheKey) {
    TARVO_EXPECT_FATAL(make(GetParam().keys), GetParam().message);
}

// Lengths 0, 2 and 4 surround the two allowed ones, 1 and 3. In noVertex the key bc2.vertex is
// present but must not serve bc1. In the 2D clamp case [0 1 0] is not zero as written, but without
// y it leaves (0, 0), which has no direction to normalise.
INSTANTIATE_TEST_SUITE_P(
    cases, boundaryConditionInputError,
    ::testing::Values(
        inputErrorCase{"noVertex", "bc1.type = neumann;\nbc2.vertex = 1;\n",
                       "Cannot find value of bc1\\.vertex in input file\\. \n\n"
                       "\\* \\* \\* Terminating tarvo simulation"},
        inputErrorCase{"twoTypeWords", "bc1.vertex = 1;\nbc1.type = [neumann dirichlet];\n",
                       "Expected one or three entries for input bc1\\.type\\. Found length 2"},
        inputErrorCase{"twoValues", "bc1.vertex = 1;\nbc1.value = [1 2];\n",
                       "Expected one or three numbers for input bc1\\.value\\. Found length 2"},
        inputErrorCase{"emptyValue", "bc1.vertex = 1;\nbc1.value = [];\n",
                       "Expected one or three numbers for input bc1\\.value\\. Found length 0"},
        inputErrorCase{"fourRotValues", "bc1.vertex = 1;\nbc1.rotValue = [1 2 3 4];\n",
                       "Expected one or three numbers for input bc1\\.rotValue\\. Found length 4"},
        inputErrorCase{"clampWithoutDirection", "bc1.vertex = 1;\nbc1.clamp = 1;\n",
                       "A clamped condition needs a non-zero tangent direction in bc1\\.rotValue"},
        inputErrorCase{"clamp2DDirectionAlongY",
                       "dimensionNumber = 2;\nbc1.vertex = 1;\nbc1.clamp = 1;\n"
                       "bc1.rotValue = [0 1 0];\n",
                       "non-zero tangent direction in bc1\\.rotValue"},
        inputErrorCase{"dimensionNumberFour", "dimensionNumber = 4;\nbc1.vertex = 1;\n",
                       "Input dimensionNumber must be 1, 2 or 3\\. Found 4"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(boundaryCondition, vertexExchangeCopiesTheBuffersOfItsVertex) {
    auto bc = make("bc1.vertex = 7;\nbc1.value = [1 2 3];\nbc1.rotValue = [4 5 6];\n");
    // The velocities start at zero, so distinct numbers are set by hand to tell this buffer from
    // the other two in the exchange.
    bc->m_velocities = {7, 8, 9};
    double r[3] = {0, 0, 0}, q[3] = {0, 0, 0}, v[3] = {0, 0, 0}, F[6] = {0, 0, 0, 0, 0, 0};
    bc->vertexValues(7, r, q, v);
    EXPECT_EQ(std::vector<double>(r, r + 3), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(std::vector<double>(q, q + 3), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{7, 8, 9}));
    // A force block holds the values first and the rotation values after them, so F has twice as
    // many entries as the run has dimensions.
    bc->vertexForces(7, F);
    EXPECT_EQ(std::vector<double>(F, F + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    // A vertex the condition does not hold is left alone.
    double untouched[3] = {-1, -1, -1};
    // The call returns without writing: the entries keep their -1 rather than being set to zero.
    bc->vertexValues(8, untouched, untouched, untouched);
    EXPECT_EQ(std::vector<double>(untouched, untouched + 3), (std::vector<double>(3, -1)));

    // Values handed back are ignored; forces handed back are reported.
    const double in[3] = {10, 11, 12};
    // The condition prescribes its motion, so a position handed back must not overwrite the buffer
    // that the next exchange hands out.
    bc->setVertexValues(7, in, in, in);
    EXPECT_EQ(bc->m_values, (std::vector<double>{1, 2, 3}));
    const double Fin[6] = {-1, -2, -3, -4, -5, -6};
    // Vertex 3 is not held by this condition, yet its force is stored. The lookup that guards
    // vertexValues does not apply here.
    bc->setVertexForces(3, Fin); // whatever the vertex
    double out[3] = {0, 0, 0};
    // Only the three force entries of the block are reported; the moments -4, -5, -6 stay out.
    bc->getOutputValues(out);
    EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{-1, -2, -3}));
}

TEST(boundaryCondition, twoDimensionalForceIsReportedInThreeDimensions) {
    // A 2D force block is (Fx, Fz, Mx, Mz): the report is (Fx, 0, Fz), never a moment.
    tarvoTest::setSettings(2, {0.0, 0.0, 0.0}, 1000.0, 1.0, 0.0);
    auto bc = make("dimensionNumber = 2;\nbc1.vertex = 1;\nbc1.type = neumann;\n"
                   "bc1.value = [1 0 2];\nbc1.rotValue = [3 0 4];\n");
    double F[4] = {0, 0, 0, 0};
    bc->vertexForces(1, F);
    // The inputs [1 0 2] and [3 0 4] lose their y entry, which leaves forces (1, 2) followed by
    // moments (3, 4).
    EXPECT_EQ(std::vector<double>(F, F + 4), (std::vector<double>{1, 2, 3, 4}));
    const double Fin[4] = {5, 6, 7, 8};
    bc->setVertexForces(1, Fin);
    double out[3] = {-1, -1, -1};
    // The output has three entries whatever the dimension. The second force entry, 6, moves to the
    // third place and y is written as 0, which the starting value -1 makes visible. A plain copy
    // of three entries would put the moment 7 into z.
    bc->getOutputValues(out);
    EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{5, 0, 6}));
}

// The ramp is the half cosine 0.5 (1 - cos(pi x)). At x = 0.25 the cosine is sqrt(0.5), which
// gives about 0.146. Arguments above 1 stay at 1 instead of following the cosine down again.
TEST(boundaryCondition, rampFunction) {
    EXPECT_DOUBLE_EQ(boundaryCondition::ramp(0.0), 0.0);
    EXPECT_DOUBLE_EQ(boundaryCondition::ramp(0.5), 0.5);
    EXPECT_DOUBLE_EQ(boundaryCondition::ramp(1.0), 1.0);
    EXPECT_DOUBLE_EQ(boundaryCondition::ramp(7.0), 1.0);
    EXPECT_TRUE(tarvoTest::near(boundaryCondition::ramp(0.25), 0.5 * (1 - std::sqrt(0.5)), 1e-15));
}

// The time tau counts from the start of the condition, not from zero: in the late start case tau =
// 8 means time 18, the middle of the second ramp.
struct rampCase {
    const char* label;
    const char* keys;
    double tau;
    double x, u;       // input value and rate
    double xOut, uOut; // after the ramps
};

class boundaryConditionRamp : public ::testing::TestWithParam<rampCase> {};

// Both arrays are scaled in place. The second component is twice the first, so the check also
// shows that one factor serves the components alike. For the half ramp, w = 0.5 and w' = pi / 8
// turn x = 3, u = 1 into 1.5 and 0.5 + 3 pi / 8. In the second ramp w' changes sign, giving 0.5 -
// 3 pi / 8. At the very end of the window the rate is zero even without a fade, while the value
// stays 3.
TEST_P(boundaryConditionRamp, scalesValuesAndRates) {
    const rampCase& c = GetParam();
    auto bc = make(std::string("bc1.vertex = 1;\n") + c.keys);
    double x[3] = {c.x, 2 * c.x, 0}, u[3] = {c.u, 2 * c.u, 0};
    bc->setRampedValues(c.tau, x, u);
    for (int j = 0; j < 2; ++j) {
        EXPECT_TRUE(tarvoTest::near(x[j], (j + 1) * c.xOut, 1e-12, 1e-12)) << "component " << j;
        EXPECT_TRUE(tarvoTest::near(u[j], (j + 1) * c.uOut, 1e-12, 1e-12)) << "component " << j;
    }
}

// Rate at mid-ramp: w u + w' x with w = 1/2 and w' = pi / (2 T).
INSTANTIATE_TEST_SUITE_P(
    cases, boundaryConditionRamp,
    ::testing::Values(
        rampCase{"halfRampTime", "bc1.rampTime = 4;\n", 2.0, 3.0, 1.0, 1.5, 0.5 + pi / 8 * 3},
        rampCase{"rampStart", "bc1.rampTime = 4;\n", 0.0, 3.0, 1.0, 0.0, 0.0},
        rampCase{"quarterRampTime", "bc1.rampTime = 4;\n", 1.0, 2.0, 0.0,
                 2.0 * 0.5 * (1 - std::sqrt(0.5)), pi / 8 * std::sqrt(0.5) * 2.0},
        rampCase{"afterRamp", "bc1.rampTime = 4;\n", 4.0, 3.0, 1.0, 3.0, 1.0},
        rampCase{"noRamp", "", 0.0, 3.0, 1.0, 3.0, 1.0},
        // the second ramp fades the motion out, from full at the damp time to nothing
        rampCase{"atDampTime", "bc1.endTime = 10;\nbc1.dampTime = 6;\n", 6.0, 3.0, 1.0, 3.0, 1.0},
        rampCase{"quarterSecondRamp", "bc1.endTime = 10;\nbc1.dampTime = 6;\n", 7.0, 2.0, 0.0,
                 2.0 * 0.5 * (1 + std::sqrt(0.5)), -pi / 8 * std::sqrt(0.5) * 2.0},
        rampCase{"midSecondRamp", "bc1.endTime = 10;\nbc1.dampTime = 6;\n", 8.0, 3.0, 1.0, 1.5,
                 0.5 - pi / 8 * 3},
        rampCase{"atEndOfWindowAfterSecondRamp", "bc1.endTime = 10;\nbc1.dampTime = 6;\n", 10.0,
                 3.0, 1.0, 0.0, 0.0},
        rampCase{"atEndOfWindowRateIsZero", "bc1.endTime = 10;\n", 10.0, 3.0, 1.0, 3.0, 0.0},
        // the damp time counts from the start: the second ramp spans [16, 20]
        rampCase{"midSecondRampLateStart",
                 "bc1.startTime = 10;\nbc1.endTime = 20;\nbc1.dampTime = 16;\n", 8.0, 3.0, 1.0, 1.5,
                 0.5 - pi / 8 * 3},
        rampCase{"betweenRamps", "bc1.rampTime = 1;\nbc1.endTime = 10;\nbc1.dampTime = 6;\n", 5.0,
                 3.0, 1.0, 3.0, 1.0}),
    [](const auto& info) { return std::string(info.param.label); });

// The times t0, t1, t2 are the coupling times from oldest to newest, and stagger is the fraction f
// in the start of the new interval.
struct timeStepCase {
    const char* label;
    double stagger, t0, t1, t2;
    int expected;
};

class boundaryConditionTimeStep : public ::testing::TestWithParam<timeStepCase> {};

TEST_P(boundaryConditionTimeStep, classifiesCouplingCalls) {
    const timeStepCase& c = GetParam();
    // The window comes straight from the input keys, so no earlier coupling call is needed to set
    // it up.
    auto bc = make("bc1.vertex = 1;\nbc1.startTime = 1;\nbc1.endTime = 2;\n"
                   "API.staggerTimeFraction = " +
                   std::to_string(c.stagger) + ";\n");
    EXPECT_EQ(bc->checkTimeStepType(c.t0, c.t1, c.t2), c.expected);
}

// Window [1, 2]; the start of the new interval is f t0 + (1 - f) t1.
INSTANTIATE_TEST_SUITE_P(
    cases, boundaryConditionTimeStep,
    ::testing::Values(timeStepCase{"repeatBeatsEverything", 0.0, 1.0, 2.0, 2.0, 2},
                      timeStepCase{"repeatWithinTolerance", 0.0, 0.0, 5.0, 5.0 + 5e-8, 2},
                      timeStepCase{"followsEnd", 0.0, 1.0, 2.0, 3.0, 0},
                      timeStepCase{"followsEndWithinTolerance", 0.0, 1.0, 2.0 + 5e-8, 3.0, 0},
                      timeStepCase{"sameStart", 0.0, 0.0, 1.0, 3.0, 1},
                      timeStepCase{"other", 0.0, 0.0, 0.5, 1.0, 3},
                      timeStepCase{"staggeredFollowsEnd", 0.5, 1.5, 2.5, 3.0, 0},
                      timeStepCase{"staggeredSameStart", 0.5, 0.5, 1.5, 2.5, 1},
                      timeStepCase{"staggeredOther", 0.5, 1.0, 2.0, 3.0, 3}),
    [](const auto& info) { return std::string(info.param.label); });

// A condition built without a reader has dimension 0 and vertex -1, which is no valid buffer
// index. The output buffer still has its three zeros, so its size does not depend on the
// dimension.
TEST(boundaryCondition, emptyConditionDefaults) {
    struct emptyBC : boundaryCondition {
        void evaluate(const double&) override {}
    } bc;
    EXPECT_TRUE(bc.name().empty());
    EXPECT_EQ(bc.dim(), 0);
    EXPECT_EQ(bc.vertex(), -1);
    EXPECT_DOUBLE_EQ(bc.startTime(), 0.0);
    EXPECT_DOUBLE_EQ(bc.endTime(), 1e32);
    EXPECT_EQ(bc.m_outValues, std::vector<double>(3, 0.0));
}

} // namespace
