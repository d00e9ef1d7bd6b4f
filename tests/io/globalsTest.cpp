// Settings of one instance: values before set-up, the keys and their reduction to
// the run's dimension, the refused second set, and objects of different settings
// side by side.
#include "io/globals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/reader.h"
#include "numerics/matrixOp.h"
#include "testUtils.h"

namespace {

// The settings that a reader on the input text gets from set(reader&).
globals setFrom(const std::string& text) {
    // Declared before the reader and so destroyed after it: the reader's open input is closed
    // before the directory object goes.
    tarvoTest::tempDir dir;
    reader r;
    r.input().open(dir.write("input.m", text));
    r.settings().set(r);
    // The return by value copies the settings out of the reader, which does not outlive this
    // function.
    return r.settings();
}

const char* const warning = "Warning: You are attempting to redefine your static global "
                            "definitions. Are you sure thats a good idea?... well, you can't!\n";

} // namespace

TEST(globals, valuesBeforeSetUp) {
    const globals g;
    EXPECT_FALSE(g.m_isSet);
    EXPECT_EQ(g.m_dimensionNumber, 3);
    EXPECT_EQ(g.m_g, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(g.m_rhoWater, 1000.0);
    EXPECT_EQ(g.m_rhoAir, 1.0);
    EXPECT_EQ(g.m_stillWaterLevel, 1e32);
    // Nine zeros here, whereas a set-up in three dimensions leaves the identity matrix.
    EXPECT_EQ(g.m_dimMap, std::vector<double>(9, 0.0));
    EXPECT_EQ(g.m_l2Norm, &matrixOp::l2Norm3D);
    // A new reader holds settings in this state.
    reader r;
    EXPECT_FALSE(r.settings().m_isSet);
}

TEST(globals, absentKeysGiveDefaultsAndNoGravity) {
    const globals g = setFrom("time.end = 1;\n");
    EXPECT_TRUE(g.m_isSet);
    EXPECT_EQ(g.m_dimensionNumber, 3);
    // Without the gravity key the vector is zero; standard gravity has to be asked for with
    // gravity = 1.
    EXPECT_EQ(g.m_g, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(g.m_rhoWater, 1000.0);
    EXPECT_EQ(g.m_rhoAir, 1.0);
    EXPECT_EQ(g.m_stillWaterLevel, 1e32);
    // Row-major, with one row per dimension of the run and three columns.
    EXPECT_EQ(g.m_dimMap, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(g.m_l2Norm, &matrixOp::l2Norm3D);
}

TEST(globals, threeDimensionsKeepTheGravityVectorAndReadTheFluids) {
    const globals g =
        setFrom("dimensionNumber = 3;\nwaterDensity = 1025;\nairDensity = 1.2;\nwaterLevel = -5;\n"
                "gravity = [0.5, -1, -9.8];\n");
    EXPECT_EQ(g.m_g, (std::vector<double>{0.5, -1, -9.8}));
    EXPECT_EQ(g.m_rhoWater, 1025.0);
    EXPECT_EQ(g.m_rhoAir, 1.2);
    EXPECT_EQ(g.m_stillWaterLevel, -5.0);
    EXPECT_EQ(g.m_dimMap, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(globals, twoDimensionsKeepXAndZWithStandardGravity) {
    const globals g = setFrom("dimensionNumber = 2;\ngravity = 1;\n");
    EXPECT_EQ(g.m_dimensionNumber, 2);
    EXPECT_EQ(g.m_g, (std::vector<double>{0, -9.81}));
    // The rows (1, 0, 0) and (0, 0, 1) pick x and z, so the vector (0, 0, -9.81) that gravity = 1
    // stands for becomes (0, -9.81).
    EXPECT_EQ(g.m_dimMap, (std::vector<double>{1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(g.m_l2Norm, &matrixOp::l2Norm2D);
}

TEST(globals, twoDimensionsDropTheYComponentOfAGivenVector) {
    // The same two rows applied to (0, -9.81, 0) give (0, 0): gravity along y is lost in a
    // two-dimensional run.
    const globals g(2, {0, -9.81, 0}, 1000, 1, 0);
    EXPECT_EQ(g.m_g, (std::vector<double>{0, 0}));
}

TEST(globals, oneDimensionKeepsX) {
    const globals g = setFrom("dimensionNumber = 1;\ngravity = [2, 3, 4];\n");
    EXPECT_EQ(g.m_g, (std::vector<double>{2}));
    EXPECT_EQ(g.m_dimMap, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(g.m_l2Norm, &matrixOp::l2Norm1D);
}

TEST(globals, gravitySwitchScalesStandardGravity) {
    // A single value scales (0, 0, -9.81): 0.5 * -9.81 = -4.905.
    EXPECT_EQ(setFrom("gravity = 0.5;\n").m_g, (std::vector<double>{0, 0, -4.905}));
    // 0 * -9.81 is -0.0, which compares equal to 0.0, so either sign passes.
    EXPECT_EQ(setFrom("gravity = 0;\n").m_g, (std::vector<double>{0, 0, -0.0}));
}

TEST(globals, secondSetWarnsOnceAndKeepsTheFirstValues) {
    // The constructor with values counts as the first set, so the call of set below is already the
    // second.
    globals g(2, {0, 0, -9.81}, 1025, 1.2, 3.0);
    tarvoTest::coutCapture console;
    g.set(3, {1, 2, 3}, 1, 1, 1);
    // Comparing the whole text also proves that the warning comes once.
    EXPECT_EQ(console.str(), warning);
    EXPECT_EQ(g.m_dimensionNumber, 2);
    EXPECT_EQ(g.m_g, (std::vector<double>{0, -9.81}));
    EXPECT_EQ(g.m_rhoWater, 1025.0);
    EXPECT_EQ(g.m_stillWaterLevel, 3.0);
    EXPECT_EQ(g.m_l2Norm, &matrixOp::l2Norm2D);
}

// Two instances' settings side by side: setting one leaves the other as it was,
// and the process-wide three-component kernel is not switched.
TEST(globals, settingsOfTwoInstancesAreIndependent) {
    const globals a = setFrom("dimensionNumber = 2;\ngravity = 1;\nwaterDensity = 1025;\n");
    const globals b = setFrom("dimensionNumber = 3;\ngravity = 0.5;\nwaterDensity = 1000;\n");
    EXPECT_EQ(a.m_dimensionNumber, 2);
    EXPECT_EQ(a.m_g, (std::vector<double>{0, -9.81}));
    EXPECT_EQ(a.m_rhoWater, 1025.0);
    EXPECT_EQ(a.m_l2Norm, &matrixOp::l2Norm2D);
    EXPECT_EQ(b.m_dimensionNumber, 3);
    EXPECT_EQ(b.m_g, (std::vector<double>{0, 0, -4.905}));
    EXPECT_EQ(b.m_rhoWater, 1000.0);
    EXPECT_EQ(b.m_l2Norm, &matrixOp::l2Norm3D);
    // An object carries its own norm pointer, chosen from its dimension. Code that calls through
    // the process-wide pointer still gets the three-component norm after a was set up in two
    // dimensions.
    EXPECT_EQ(matrixOp::l2Norm, &matrixOp::l2Norm3D);
}

TEST(globals, gravityOfTwoValuesIsRejected) {
    // The pattern is a regular expression: .* skips text, and the round brackets need escapes.
    TARVO_EXPECT_FATAL(setFrom("dimensionNumber = 2;\ngravity = [0, -9.81];\n"),
                       "gravity takes one value .* or three values \\(x, y, z\\); found 2 values");
}

TEST(globals, dimensionOutsideOneToThreeIsRejected) {
    TARVO_EXPECT_FATAL(setFrom("dimensionNumber = 4;\n"),
                       "dimensionNumber must be 1, 2 or 3; found 4");
    globals g;
    // A direct call of set goes through the same range check as the input key; 4 and 0 are the
    // nearest values outside the range.
    TARVO_EXPECT_FATAL(g.set(0, {0, 0, 0}, 1, 1, 1), "found 0");
}

TEST(globals, printsAnInputExample) {
    tarvoTest::coutCapture console;
    globals::printInputExample();
    EXPECT_EQ(console.str(), " dimensionNumber = 3; % \t (-) number of dimensions\n"
                             " waterDensity    = 1000; % \t (kg/m3) water density\n"
                             " airDensity      = 1.0; \t % (kg/m3) air density\n"
                             " gravity         = 1; \t % gravity is turned on\n\n");
}
