// Process-wide settings. They are set once per process, so every test that
// sets them is its own TEST (ctest runs each in its own process).
#include "io/globals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/reader.h"
#include "numerics/matrixOp.h"
#include "testUtils.h"

namespace {

// Sets the globals from an input text through the reader.
void setFrom(const std::string& text) {
    tarvoTest::tempDir dir;
    reader r;
    r.input().open(dir.write("input.m", text));
    globals::set(r);
}

const char* const warning = "Warning: You are attempting to redefine your static global "
                            "definitions. Are you sure thats a good idea?... well, you can't!\n";

} // namespace

TEST(globals, valuesAtLoad) {
    EXPECT_FALSE(globals::m_isSet);
    EXPECT_EQ(globals::m_dimensionNumber, 3);
    EXPECT_EQ(globals::m_g, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(globals::m_rhoWater, 1000.0);
    EXPECT_EQ(globals::m_rhoAir, 1.0);
    EXPECT_EQ(globals::m_stillWaterLevel, 1e32);
    EXPECT_EQ(globals::m_dimMap, std::vector<double>(9, 0.0));
    EXPECT_EQ(matrixOp::l2Norm, &matrixOp::l2Norm3D);
}

TEST(globals, absentKeysGiveDefaultsAndNoGravity) {
    setFrom("time.end = 1;\n");
    EXPECT_TRUE(globals::m_isSet);
    EXPECT_EQ(globals::m_dimensionNumber, 3);
    EXPECT_EQ(globals::m_g, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(globals::m_rhoWater, 1000.0);
    EXPECT_EQ(globals::m_rhoAir, 1.0);
    EXPECT_EQ(globals::m_stillWaterLevel, 1e32);
    EXPECT_EQ(globals::m_dimMap, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(matrixOp::l2Norm, &matrixOp::l2Norm3D);
}

TEST(globals, threeDimensionsKeepTheGravityVectorAndReadTheFluids) {
    setFrom("dimensionNumber = 3;\nwaterDensity = 1025;\nairDensity = 1.2;\nwaterLevel = -5;\n"
            "gravity = [0.5, -1, -9.8];\n");
    EXPECT_EQ(globals::m_g, (std::vector<double>{0.5, -1, -9.8}));
    EXPECT_EQ(globals::m_rhoWater, 1025.0);
    EXPECT_EQ(globals::m_rhoAir, 1.2);
    EXPECT_EQ(globals::m_stillWaterLevel, -5.0);
    EXPECT_EQ(globals::m_dimMap, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(globals, twoDimensionsKeepXAndZWithStandardGravity) {
    setFrom("dimensionNumber = 2;\ngravity = 1;\n");
    EXPECT_EQ(globals::m_dimensionNumber, 2);
    EXPECT_EQ(globals::m_g, (std::vector<double>{0, -9.81}));
    EXPECT_EQ(globals::m_dimMap, (std::vector<double>{1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(matrixOp::l2Norm, &matrixOp::l2Norm2D);
}

TEST(globals, twoDimensionsDropTheYComponentOfAGivenVector) {
    globals::set(2, {0, -9.81, 0}, 1000, 1, 0);
    EXPECT_EQ(globals::m_g, (std::vector<double>{0, 0}));
}

TEST(globals, oneDimensionKeepsX) {
    setFrom("dimensionNumber = 1;\ngravity = [2, 3, 4];\n");
    EXPECT_EQ(globals::m_g, (std::vector<double>{2}));
    EXPECT_EQ(globals::m_dimMap, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(matrixOp::l2Norm, &matrixOp::l2Norm1D);
}

TEST(globals, gravitySwitchScalesStandardGravity) {
    const globals g(3, {0, 0, -9.81 * 0.5}, 1000, 1, 0);
    EXPECT_EQ(globals::m_g, (std::vector<double>{0, 0, -4.905}));
    setFrom("gravity = 0;\n"); // second set: ignored
    EXPECT_EQ(globals::m_g, (std::vector<double>{0, 0, -4.905}));
}

TEST(globals, secondSetWarnsOnceAndKeepsTheFirstValues) {
    globals::set(2, {0, 0, -9.81}, 1025, 1.2, 3.0);
    tarvoTest::coutCapture console;
    globals::set(3, {1, 2, 3}, 1, 1, 1);
    EXPECT_EQ(console.str(), warning);
    EXPECT_EQ(globals::m_dimensionNumber, 2);
    EXPECT_EQ(globals::m_g, (std::vector<double>{0, -9.81}));
    EXPECT_EQ(globals::m_rhoWater, 1025.0);
    EXPECT_EQ(globals::m_stillWaterLevel, 3.0);
    EXPECT_EQ(matrixOp::l2Norm, &matrixOp::l2Norm2D);
}

TEST(globals, gravityOfTwoValuesIsRejected) {
    TARVO_EXPECT_FATAL(setFrom("dimensionNumber = 2;\ngravity = [0, -9.81];\n"),
                       "gravity takes one value .* or three values \\(x, y, z\\); found 2 values");
}

TEST(globals, dimensionOutsideOneToThreeIsRejected) {
    TARVO_EXPECT_FATAL(setFrom("dimensionNumber = 4;\n"), "dimensionNumber must be 1, 2 or 3; found 4");
    TARVO_EXPECT_FATAL(globals::set(0, {0, 0, 0}, 1, 1, 1), "found 0");
}

TEST(globals, printsAnInputExample) {
    tarvoTest::coutCapture console;
    globals::printInputExample();
    EXPECT_EQ(console.str(), " dimensionNumber = 3; % \t (-) number of dimensions\n"
                             " waterDensity    = 1000; % \t (kg/m3) water density\n"
                             " airDensity      = 1.0; \t % (kg/m3) air density\n"
                             " gravity         = 1; \t % gravity is turned on\n\n");
}
