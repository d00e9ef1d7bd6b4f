// fluidState: probe storage and the external flow's values.

#include <gtest/gtest.h>

#include <vector>

#include "environment/fluidState.h"
#include "io/globals.h"
#include "testUtils.h"

// A new state takes its density from the water value in the settings, 1025, not the air value of
// 1, and sizes its vectors at three entries per point. Without settings it has no points and its
// density vector is empty.
TEST(fluidState, newStateHoldsWaterAtRest) {
    const globals settings(3, {0.0, 0.0, 0.0}, 1025.0, 1.0, 1e32);
    fluidState f(4, settings);
    EXPECT_EQ(f.m_nPoints, 4);
    EXPECT_FALSE(f.m_valuesSet);
    EXPECT_FALSE(f.m_hasAcceleration);
    EXPECT_EQ(f.m_positions, std::vector<double>(12, 0.0));
    EXPECT_EQ(f.m_velocity, std::vector<double>(12, 0.0));
    EXPECT_EQ(f.m_acceleration, std::vector<double>(12, 0.0));
    EXPECT_EQ(f.m_density, std::vector<double>(4, 1025.0));

    fluidState empty;
    EXPECT_EQ(empty.m_nPoints, 0);
    EXPECT_TRUE(empty.m_density.empty());
}

TEST(fluidState, setFluidStoresTheExternalFlow) {
    const globals settings(3, {0.0, 0.0, 0.0}, 1000.0, 1.0, 1e32);
    fluidState f(2, settings);
    // The densities differ from the 1000 of the settings, so the check fails if the initial values
    // survive setFluid.
    const std::vector<double> u = {1, 2, 3, 4, 5, 6}, a = {-1, -2, -3, -4, -5, -6},
                              rho = {1020, 1030};
    f.setFluid(7.5, 2, u.data(), a.data(), rho.data());
    EXPECT_TRUE(f.m_valuesSet);
    EXPECT_TRUE(f.m_hasAcceleration);
    EXPECT_EQ(f.m_time, 7.5);
    EXPECT_EQ(f.m_velocity, u);
    EXPECT_EQ(f.m_acceleration, a);
    EXPECT_EQ(f.m_density, rho);
}

TEST(fluidState, setFluidWithAnotherPointCountIsFatal) {
    const globals settings(3, {0.0, 0.0, 0.0}, 1000.0, 1.0, 1e32);
    fluidState f(4, settings);
    // The arrays are sized for the five points passed, 15 = 3 * 5, so only the count disagrees
    // with the four stored probes. A mismatch ends the run instead of resizing the state.
    const std::vector<double> u(15, 0.0), rho(5, 1000.0);
    TARVO_EXPECT_FATAL(f.setFluid(0.0, 5, u.data(), u.data(), rho.data()),
                       "FATAL ERROR: There is a missmatch between number of probes and number of "
                       "fluid properties available.\n Fluid size : 5\n number of probes stored: "
                       "4\nexiting.");
}
