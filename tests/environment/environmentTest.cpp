// The environment: its ground and wave models from the input, and the external
// force per unit length on a small cable.

#include <cmath>
#include <memory>

#include "cable/cableFixture.h"
#include "environment/environment.h"
#include "environment/exponentialGround.h"
#include "environment/groundModel.h"
#include "environment/regularWave.h"
#include "environment/springDampGround.h"
#include "inputFile.h"
#include "io/globals.h"

namespace {

const double pi = 3.141592653589793;

// A value of none means a model that is neither of the two named kinds, not a null pointer: the
// test below asserts that the factory returned an object in that case too.
enum class kind { none, spring, exponential };

struct factoryCase {
    const char* name;
    int d;
    const char* input;
    kind expected;
};

class environmentGroundFactory : public ::testing::TestWithParam<factoryCase> {};

// The level is appended to every case's input, so the check on m_level also covers the cases that
// get neither named model. The two casts are compared with the expected kind in both directions,
// so a case of kind none passes only if both casts give null.
TEST_P(environmentGroundFactory, choosesModelByTypeAndDimension) {
    const factoryCase& c = GetParam();
    tarvoTest::setSettings(c.d, {0, 0, -9.81}, 1000.0, 1.0, 1e32);
    tarvoTest::inputFile in(std::string(c.input) + "ground.level = -20;\n");
    std::unique_ptr<groundModel> g(environment::groundFactory(in.r));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_level, -20.0);
    EXPECT_EQ(dynamic_cast<springDampGround*>(g.get()) != nullptr, c.expected == kind::spring);
    EXPECT_EQ(dynamic_cast<exponentialGround*>(g.get()) != nullptr,
              c.expected == kind::exponential);
}

// In one dimension the type key has no effect: even the unknown name sand must yield a model
// there, whereas an unknown name in two dimensions is fatal, as the next test shows.
INSTANTIATE_TEST_SUITE_P(
    cases, environmentGroundFactory,
    ::testing::Values(
        factoryCase{"noType", 3, "", kind::none},
        factoryCase{"spring2D", 2, "ground.type = springDampGround;\n", kind::spring},
        factoryCase{"exponential3D", 3, "ground.type = exponentialGround;\n", kind::exponential},
        factoryCase{"oneDimensionIgnoresType", 1, "ground.type = springDampGround;\n", kind::none},
        factoryCase{"oneDimensionIgnoresUnknownType", 1, "ground.type = sand;\n", kind::none}),
    [](const ::testing::TestParamInfo<factoryCase>& info) { return std::string(info.param.name); });

TEST(environment, unknownGroundTypeIsFatalWithChoices) {
    tarvoTest::setSettings(2, {0, 0, -9.81}, 1000.0, 1.0, 1e32);
    tarvoTest::inputFile in("ground.type = springDamp;\n");
    TARVO_EXPECT_FATAL(environment::groundFactory(in.r),
                       "No ground model type named springDamp \\(ground.type\\)\\. Choices are: "
                       "\n\t springDampGround\n\t exponentialGround");
}

// A default-constructed environment holds no models, while one built from an empty input holds
// both, with the seabed at -1e32 and a wave model that is not a regularWave.
TEST(environment, setCreatesGroundAndWaves) {
    tarvoTest::setSettings(3, {0, 0, -9.81}, 1000.0, 1.0, 0.0);
    environment empty;
    EXPECT_EQ(empty.m_ground, nullptr);
    EXPECT_EQ(empty.m_waves, nullptr);
    tarvoTest::inputFile none("");
    environment plain(none.r);
    EXPECT_EQ(plain.m_groundLevel, -1e32);
    ASSERT_NE(plain.m_ground, nullptr);
    ASSERT_NE(plain.m_waves, nullptr);
    EXPECT_EQ(dynamic_cast<regularWave*>(plain.m_waves.get()), nullptr);
    // With k = 0.1 1/m the wavelength is 2 pi / 0.1 = 62.8 m, longer than the 50 m between the
    // water level at 0 and the seabed at -50, so the depth stays finite.
    tarvoTest::inputFile wave("ground.level = -50;\nwave.type = regular;\nwave.amplitude = 1;\n"
                              "wave.k = [0.1, 0];\n");
    environment e(wave.r);
    EXPECT_EQ(e.m_groundLevel, -50.0);
    ASSERT_NE(dynamic_cast<regularWave*>(e.m_waves.get()), nullptr);
    EXPECT_EQ(e.m_waves->m_depth, 50.0); // finite depth: 50 m < one wavelength
}

// A vertical cable from z = -5.3 m to 4.7 m (water level 0, seabed at -4.5 m),
// run in non-dimensional units and moving with v = (0.3, 0, -0.2) m/s through
// still water. Every point gets its net weight by its own density; the points
// below the seabed get the spring-damper force in its place plus friction from
// that weight; the normal drag opposes the horizontal motion.
TEST(environment, weightBuoyancyContactAndDragOnACable) {
    const double g = 9.81, rhoWater = 1025.0, rhoAir = 1.2;
    tarvoTest::setSettings(3, {0, 0, -g}, rhoWater, rhoAir, 0.0);
    cableTest::deck deck;
    deck.extra = "cableType.CDn = 1.2;\n"
                 "ground.type = springDampGround;\nground.level = -4.5;\n"
                 "ground.stiffness = 1e4;\nground.dampingCoeff = 0.2;\n"
                 "ground.frictionCoeff = 0.5;\nground.vc = 0.01;\n";
    cableTest::cableFixture f(deck);
    cable& c = f.c();
    const std::vector<double> s = c.sPlot();
    f.load([](double s, double* r, double* q, double* v) {
        r[2] = s - 5.3;
        q[2] = 1.0;
        v[0] = 0.3;
        v[2] = -0.2;
    });
    // The expected forces below are in SI units, so they test the conversion only if the cable
    // really runs scaled; hence a stop here otherwise.
    ASSERT_EQ(c.m_isDimensional, 0);
    c.getStrain();

    environment env(f.in());
    const int n = f.nq();
    // Filling with -1 shows that evaluate overwrites the array rather than adding to it: the y
    // entries must come back as 0. Components lie in blocks, x at i, y at n + i and z at 2n + i.
    std::vector<double> force(3 * n, -1.0), work(4 * n);
    env.evaluate(0.0, &c, force.data(), work.data());

    const double D = 0.1, A = D * D * 0.25 * pi, gamma0 = 10.0;
    // K = 1e4 * 0.1 = 1000 N/m^2 and B = 0.4 * sqrt(10 * 1000) = 40 N s/m^2.
    const double K = 1e4 * D, B = 2 * 0.2 * std::sqrt(gamma0 * K);
    int contacts = 0, inAir = 0;
    for (int i = 0; i < n; ++i) {
        const double z = s[i] - 5.3;
        // A point exactly at the water level counts as submerged.
        const double rho = z <= 0.0 ? rhoWater : rhoAir;
        EXPECT_TRUE(tarvoTest::near(c.m_fluid.m_positions[2 * n + i], z, 1e-12)) << "point " << i;
        EXPECT_EQ(c.m_fluid.m_density[i], rho) << "point " << i;
        // Mass less displaced fluid per metre: in water 10 - 1025 * 0.00785 = 1.95 kg/m, so about
        // -19.1 N/m; in air nearly the full -98 N/m.
        const double weight = (gamma0 - rho * A) * -g;
        // The cable is vertical, so only the 0.3 m/s across it enters the normal drag: -5.535 N/m
        // in water. The speed along the cable adds nothing to fz.
        double fx = 0.5 * D * rho * 1.2 * 0.3 * -0.3, fz = weight;
        if (z <= -4.5) {
            ++contacts;
            // Assigned, not added, since contact replaces the weight. At z = -5.3 this gives 1000
            // * 0.8 + 40 * 0.2 = 808 N/m.
            fz = K * (-4.5 - z) - B * -0.2;
            // The tanh is practically 1 at 30 times vc, so friction is 0.5 * -19.1 = -9.6 N/m, on
            // top of the drag. The fmin leaves no friction where the net load points upward.
            fx += 0.5 * std::tanh(pi * 0.3 / 0.01) * std::fmin(0.0, weight);
        }
        inAir += rho == rhoAir;
        EXPECT_TRUE(tarvoTest::near(force[i], fx, 1e-10, 1e-10)) << "point " << i;
        EXPECT_TRUE(tarvoTest::near(force[n + i], 0.0, 1e-12)) << "point " << i;
        EXPECT_TRUE(tarvoTest::near(force[2 * n + i], fz, 1e-10, 1e-10)) << "point " << i;
    }
    // These counts keep the loop from passing without having met the contact branch or the air
    // density.
    EXPECT_EQ(contacts, 2);
    EXPECT_GT(inAir, 0);
}

} // namespace
