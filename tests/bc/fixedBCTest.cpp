// The fixed condition: held position, ramped prescribed forces and moments.
#include "bc/fixedBC.h"

#include <vector>

#include "bcTestUtils.h"

namespace {

using bcTest::make;

TEST(fixedBC, withoutValueHoldsTheVertexLocation) {
    auto bc = make<fixedBC>("bc1.vertex = 1;\nbc1.type = [dirichlet neumann dirichlet];\n");
    EXPECT_FALSE(bc->m_valueGiven);
    const double x[3] = {10, 20, -30};
    bc->setCoefficients(0.0, x);
    for (double t : {0.0, 5.0, 1e3}) {
        bc->evaluate(t);
        // Dirichlet components take the location, the Neumann one keeps its force 0.
        EXPECT_EQ(bc->m_values, (std::vector<double>{10, 0, -30}));
        EXPECT_EQ(bc->m_velocities, std::vector<double>(3, 0.0));
    }
}

TEST(fixedBC, withValueHoldsTheGivenPosition) {
    auto bc = make<fixedBC>("bc1.vertex = 1;\nbc1.value = [1 2 3];\n");
    EXPECT_TRUE(bc->m_valueGiven);
    const double x[3] = {10, 20, -30};
    bc->setCoefficients(0.0, x);
    bc->evaluate(2.0);
    EXPECT_EQ(bc->m_values, (std::vector<double>{1, 2, 3}));
}

struct forceCase {
    double t;
    double factor; // of the prescribed force and moment
};

class fixedBCNeumannRamp : public ::testing::TestWithParam<forceCase> {};

TEST_P(fixedBCNeumannRamp, forceFollowsTheStartRamp) {
    auto bc = make<fixedBC>("bc1.vertex = 1;\nbc1.type = neumann;\nbc1.value = [2 -4 6];\n"
                            "bc1.rotValue = [1 0 -1];\nbc1.startTime = 3;\nbc1.rampTime = 10;\n"
                            "bc1.endTime = 100;\n");
    const double x[3] = {10, 20, -30};
    bc->setCoefficients(3.0, x);
    bc->evaluate(GetParam().t);
    const double e = GetParam().factor;
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(tarvoTest::near(bc->m_values[j], e * std::vector<double>{2, -4, 6}[j], 1e-14));
        EXPECT_TRUE(
            tarvoTest::near(bc->m_rotValues[j], e * std::vector<double>{1, 0, -1}[j], 1e-14));
    }
}

// Start 3 s, ramp 10 s: nothing before the start, half at 8 s, full from 13 s,
// and after the end time the state of the end time.
INSTANTIATE_TEST_SUITE_P(times, fixedBCNeumannRamp,
                         ::testing::Values(forceCase{0.0, 0.0}, forceCase{3.0, 0.0},
                                           forceCase{8.0, 0.5}, forceCase{13.0, 1.0},
                                           forceCase{50.0, 1.0}, forceCase{500.0, 1.0}));

TEST(fixedBC, clampedTangentIsNotRamped) {
    auto bc = make<fixedBC>("bc1.vertex = 1;\nbc1.clamp = 1;\nbc1.rotValue = [0 3 4];\n"
                            "bc1.rampTime = 10;\n");
    const double x[3] = {1, 2, 3};
    bc->setCoefficients(0.0, x);
    bc->evaluate(5.0);
    EXPECT_EQ(bc->m_values, (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(tarvoTest::near(bc->m_rotValues[1], 0.6, 1e-15));
    EXPECT_TRUE(tarvoTest::near(bc->m_rotValues[2], 0.8, 1e-15));
}

} // namespace
