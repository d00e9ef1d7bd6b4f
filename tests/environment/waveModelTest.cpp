// The still-water base model, the wave registry and the distribution of an
// external flow over the objects' fluid states.

#include <memory>

#include "environment/fluidState.h"
#include "environment/regularWave.h"
#include "environment/waveFactory.h"
#include "environment/waveModel.h"
#include "inputFile.h"
#include "io/globals.h"

namespace {

void set3D() {
    tarvoTest::setSettings(3, {0, 0, -9.81}, 1025.0, 1.2, 0.0);
}

// Densities follow the elevation (a point at the level is under water);
// velocities, accelerations and flags of an external flow stay in effect.
TEST(waveModel, baseModelKeepsAnExternalFlow) {
    set3D();
    tarvoTest::inputFile in("wave.current.amplitude = [1, 2, 3];\n");
    waveModel w(in.r);
    EXPECT_TRUE(w.m_hasCurrent);
    EXPECT_FALSE(w.m_isActive);
    fluidState f(3, in.r.settings());
    const std::vector<double> u{1, 2, 3, 4, 5, 6, 7, 8, 9}, a(9, -1.0), rho(3, 7.0);
    f.setFluid(0.5, 3, u.data(), a.data(), rho.data());
    f.m_positions = {0, 0, 0, 0, 0, 0, -1, 0, 1};
    w.evaluate(1.0, f);
    EXPECT_EQ(f.m_density, (std::vector<double>{1025.0, 1025.0, 1.2}));
    EXPECT_EQ(f.m_velocity, u);
    EXPECT_EQ(f.m_acceleration, a);
    EXPECT_TRUE(f.m_valuesSet);
    EXPECT_TRUE(f.m_hasAcceleration);

    // On plain arrays the base model reports the current below the still water
    // level (the second point) and still air above it (no wind given).
    std::vector<double> v(6, 5.0), acc(6, 5.0), r(2);
    const std::vector<double> p{0, 0, 0, 0, 2, -2};
    w.evaluate(0.0, 2, p.data(), v.data(), acc.data(), r.data());
    EXPECT_EQ(v, (std::vector<double>{0, 1, 0, 2, 0, 3}));
    EXPECT_EQ(acc, std::vector<double>(6, 0.0));
    EXPECT_EQ(r, (std::vector<double>{1.2, 1025.0}));
    std::vector<double> eta(2, 5.0);
    w.eta(0.0, 2, p.data(), p.data(), eta.data());
    EXPECT_EQ(eta, std::vector<double>(2, 0.0));
}

// Without a wave model a current still flows below the still water level and a
// wind blows above it; without either the fluid stays at rest.
TEST(waveModel, baseModelCarriesCurrentAndWindWithoutWaves) {
    set3D();
    tarvoTest::inputFile in("wave.current.amplitude = [0.5, 0, 0];\n"
                            "wave.wind.amplitude = [0, 7, 0];\n");
    waveModel w(in.r);
    fluidState f(3, in.r.settings());
    f.m_positions = {0, 0, 0, 0, 0, 0, -30, 0, 2};
    w.evaluate(1.0, f);
    EXPECT_EQ(f.m_velocity, (std::vector<double>{0.5, 0.5, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(f.m_acceleration, std::vector<double>(9, 0.0));
    EXPECT_EQ(f.m_density, (std::vector<double>{1025.0, 1025.0, 1.2}));

    tarvoTest::inputFile still("");
    fluidState g(2, still.r.settings());
    g.m_positions = {0, 0, 0, 0, -3, 3};
    waveModel(still.r).evaluate(1.0, g);
    EXPECT_EQ(g.m_velocity, std::vector<double>(6, 0.0));
}

TEST(waveModel, depthDefaultsToLevelAboveGround) {
    set3D();
    tarvoTest::inputFile ground("ground.level = -35;\n");
    EXPECT_EQ(waveModel(ground.r).m_depth, 35.0);
    tarvoTest::inputFile none("");
    EXPECT_EQ(waveModel(none.r).m_depth, 1e6);
    tarvoTest::inputFile given("ground.level = -35;\nwave.depth = 20;\n");
    EXPECT_EQ(waveModel(given.r).m_depth, 20.0);
}

TEST(waveModel, printWithoutCurrentOrWind) {
    set3D();
    tarvoTest::inputFile in("wave.depth = 12.5;\nwave.wind.amplitude = [3, 4, 0];\n");
    waveModel w(in.r);
    tarvoTest::coutCapture out;
    w.print();
    EXPECT_EQ(out.str(), "\t water depth is: 12.5\n\t An active wave?:0\nNo current model active\n"
                         "\t Wind velocity: (3 4)\n");
}

TEST(waveFactory, createsByType) {
    set3D();
    tarvoTest::inputFile none("");
    std::unique_ptr<waveModel> base(waveFactory::create(none.r));
    EXPECT_EQ(dynamic_cast<regularWave*>(base.get()), nullptr);
    tarvoTest::inputFile regular("wave.type = regular;\nwave.amplitude = 1;\nwave.k = [0.1, 0];\n");
    std::unique_ptr<waveModel> wave(waveFactory::create(regular.r));
    ASSERT_NE(dynamic_cast<regularWave*>(wave.get()), nullptr);
    EXPECT_EQ(static_cast<regularWave*>(wave.get())->m_amplitude, 1.0);
}

// The choices are listed in reverse alphabetical order.
TEST(waveFactory, unknownTypeIsFatalWithChoices) {
    set3D();
    auto& registry = waveFactory::getRegistry();
    ASSERT_EQ(registry.count("regular"), 1u);
    registry["airy"] = registry["regular"];
    registry["stokes"] = registry["regular"];
    tarvoTest::inputFile in("wave.type = cnoidal;\n");
    TARVO_EXPECT_FATAL(waveFactory::create(in.r),
                       "FATAL ERROR: No wave model type named cnoidal\nChoices are: \n"
                       "\tstokes\n\tregular\n\tirregular\n\tairy\n");
}

// Point-major input of two objects (3 and 1 points) arrives component-major in
// each fluid state, with its own densities.
TEST(waveModel, externalFlowIsTransposedPerObject) {
    const globals settings(3, {0, 0, -9.81}, 1025.0, 1.2, 0.0);
    fluidState line(3, settings), body(1, settings);
    std::vector<double> u, a;
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) {
            u.push_back(10 * i + c);
            a.push_back(-(10 * i + c));
        }
    const std::vector<double> rho{1, 2, 3, 4};
    std::vector<double> work;
    waveModel::distributeExternalFlow(2.5, 3, {&line, &body}, {3, 1}, u.data(), a.data(),
                                      rho.data(), work);
    EXPECT_EQ(line.m_velocity, (std::vector<double>{0, 10, 20, 1, 11, 21, 2, 12, 22}));
    EXPECT_EQ(line.m_acceleration, (std::vector<double>{0, -10, -20, -1, -11, -21, -2, -12, -22}));
    EXPECT_EQ(line.m_density, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(body.m_velocity, (std::vector<double>{30, 31, 32}));
    EXPECT_EQ(body.m_density, (std::vector<double>{4}));
    EXPECT_EQ(line.m_time, 2.5);
    EXPECT_TRUE(body.m_valuesSet && body.m_hasAcceleration);
}

TEST(waveModel, externalFlowOutside3DOnlyWarns) {
    const globals settings(2, {0, 0, -9.81}, 1025.0, 1.2, 0.0);
    fluidState line(2, settings);
    const std::vector<double> u(6, 1.0), rho(2, 5.0);
    tarvoTest::coutCapture out;
    std::vector<double> work;
    waveModel::distributeExternalFlow(1.0, 2, {&line}, {2}, u.data(), u.data(), rho.data(), work);
    EXPECT_EQ(out.str(), "WARNING: External flow can only be used in 3 dimensions. \nTarvos is "
                         "running in 2D. The fluid values are not used. Change to dimensionNumber "
                         "= 3 in the tarvo input file to use external flow functionality.\n");
    EXPECT_EQ(line.m_velocity, std::vector<double>(4, 0.0));
    EXPECT_EQ(line.m_density, std::vector<double>(2, 1025.0));
    EXPECT_FALSE(line.m_valuesSet);
}

} // namespace
