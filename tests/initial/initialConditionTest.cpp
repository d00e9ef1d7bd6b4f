// Initial conditions applied to real cables built from small input decks: the
// factory's names and its fatal message, the keys each state reads, the length
// they set, the shape the cable ends up with, and re-applying after the ends moved.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "cable/cable.h"
#include "environment/environment.h"
#include "initial/catenaryQuasiStaticState.h"
#include "initial/freeHangingQuasiStaticState.h"
#include "initial/halfSineQuasiStaticState.h"
#include "initial/initialCondition.h"
#include "initial/preStrainQuasiStaticState.h"
#include "initial/quasiStaticFactory.h"
#include "io/globals.h"
#include "io/reader.h"
#include "numerics/numLib.h"
#include "testUtils.h"

namespace {

// Puts a backslash before each regex metacharacter, so that a message full of dots and brackets is
// matched literally by a death test: "cable1.IC.type" becomes "cable1\.IC\.type". Other
// characters, newlines among them, pass through unchanged.
std::string escapeRegex(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// One cable "cable1" of 3 elements (order 4) with its ends at start and end, in a
// deck whose further lines are extra; standard gravity.
class cableDeck {
public:
    // The order of steps matters: the settings and the deck file must exist before the reader is
    // built from the directory, and the environment and the cable are then built from that reader.
    // Each deck has its own temporary directory, so a test can build several in turn.
    cableDeck(const std::string& extra, std::vector<double> start, std::vector<double> end,
              double length = 100.0)
        : m_lib(4, 0, 2) {
        tarvoTest::setSettings(3, {0.0, 0.0, -9.81}, 1000.0, 1.0, 1e32);
        std::ostringstream s;
        s << "cable1.startVertex = 1;\ncable1.endVertex = 2;\n";
        // A length of zero or less leaves the key out of the deck altogether, which is how a test
        // asks for a cable without a given length.
        if (length > 0) s << "cable1.length = " << length << ";\n";
        s << "cable1.mesh.N = 3;\n"
          << "cableType.gamma0 = 10;\ncableType.diameter = 0.1;\n"
          << "cableType.materialModel.type = biLinear;\n"
          << "cableType.materialModel.compressionScale = 1;\n"
          << "cableType.materialModel.EA = 1e6;\n"
          << extra;
        m_dir.write("setup.txt", s.str());
        m_in = std::make_unique<reader>(m_dir.path());
        tarvoTest::useSettings(*m_in);
        m_env = std::make_unique<environment>(*m_in);
        m_cable = std::make_unique<cable>(*m_in, "cable1", m_lib);
        // The deck names its vertices only by number, so the end positions are written straight
        // into the boundary conditions once the cable exists.
        moveEnds(start, end);
    }

    // Changes the boundary values only. The cable keeps its old shape until an initial condition
    // is applied to it again, and the tests that move the ends later rely on this.
    void moveEnds(const std::vector<double>& start, const std::vector<double>& end) {
        for (int k = 0; k < 3; ++k) {
            m_cable->m_startBC.m_u[k] = start[k];
            m_cable->m_endBC.m_u[k] = end[k];
        }
    }

    cable& c() { return *m_cable; }
    reader& in() { return *m_in; }
    environment& env() { return *m_env; }

    /// Physical positions of the quadrature points (component blocks of nq values).
    std::vector<double> positions() {
        std::vector<double> out(3 * m_cable->m_state.m_nQuad);
        m_cable->getQuadPoints(out.data());
        return out;
    }
    /// Point values (component blocks) as the cable represents them: projected onto its
    /// modes and evaluated back at its points.
    std::vector<double> projected(const std::vector<double>& values) {
        const auto& el = m_cable->m_state.m_elements;
        std::vector<double> modes(3 * m_cable->m_state.m_nModes);
        std::vector<double> out(values.size());
        // The round trip loses whatever the modes cannot represent. Expected values sent through
        // it carry the same projection error as the cable's own, so the two can be compared with a
        // tight tolerance.
        cable::fwdTrans(m_lib, el, 3, modes.data(), values.data());
        cable::bwdTrans(m_lib, el, 3, out.data(), modes.data());
        return out;
    }
    /// Physical arc lengths of the quadrature points.
    std::vector<double> arcLengths() {
        std::vector<double> s = m_cable->sPlot();
        // The plot arc lengths are in the cable's scaled units unless it is dimensional, so they
        // are multiplied by the length scale only in the scaled case.
        if (!m_cable->m_isDimensional)
            for (double& x : s)
                x *= m_cable->m_scales.m_lengthScale;
        return s;
    }

private:
    // Members are destroyed in reverse order of declaration: the cable goes first, then the
    // environment, the reader and the library it was built from, and the directory last. Keep this
    // order when adding members.
    tarvoTest::tempDir m_dir;
    numLib m_lib;
    std::unique_ptr<reader> m_in;
    std::unique_ptr<environment> m_env;
    std::unique_ptr<cable> m_cable;
};

// The value is written into the deck and also serves as the suffix of the test name, so each one
// must be unique and use only characters that gtest accepts in a name.
struct spelling {
    const char* value;
    const char* name; // the state's type name
};

class quasiStaticFactorySpelling : public ::testing::TestWithParam<spelling> {};

TEST_P(quasiStaticFactorySpelling, createsTheNamedState) {
    cableDeck deck(std::string("cable1.IC.type = ") + GetParam().value + ";\n", {0, 0, 0},
                   {90, 0, 10});
    std::unique_ptr<quasiStaticState> st(
        quasiStaticFactory::newQuasiStaticState(deck.in(), &deck.c(), deck.env()));
    const std::string name = GetParam().name;
    // The name is read through the concrete type. If no cast succeeds, the string stays empty and
    // the comparison fails, so an unexpected state type is caught as well.
    std::string got;
    if (auto* p = dynamic_cast<preStrainQuasiStaticState*>(st.get())) got = p->m_name;
    if (auto* p = dynamic_cast<halfSineQuasiStaticState*>(st.get())) got = p->m_name;
    if (auto* p = dynamic_cast<catenaryQuasiStaticState*>(st.get())) got = p->m_name;
    if (auto* p = dynamic_cast<freeHangingQuasiStaticState*>(st.get())) got = p->m_name;
    EXPECT_EQ(got, name);
}

INSTANTIATE_TEST_SUITE_P(
    quasiStaticFactory, quasiStaticFactorySpelling,
    ::testing::Values(
        spelling{"preStrain", "preStrain"}, spelling{"prestrain", "preStrain"},
        spelling{"PreStrain", "preStrain"}, spelling{"Prestrain", "preStrain"},
        spelling{"sine", "halfSine"}, spelling{"halfSine", "halfSine"},
        spelling{"HalfSine", "halfSine"}, spelling{"Halfsine", "halfSine"},
        spelling{"halfsine", "halfSine"}, spelling{"catenary", "catenaryStatic"},
        spelling{"catenaryStatic", "catenaryStatic"}, spelling{"CatenaryStatic", "catenaryStatic"},
        spelling{"catenarystatic", "catenaryStatic"}, spelling{"Catenarystatic", "catenaryStatic"},
        spelling{"freeHanging", "freeHanging"}, spelling{"freehanging", "freeHanging"},
        spelling{"vertical", "freeHanging"}, spelling{"verticalHanging", "freeHanging"}),
    [](const ::testing::TestParamInfo<spelling>& info) { return std::string(info.param.value); });

// The offending value is repeated in the message, so the expected text is built for each value.
std::string unknownTypeMessage(const std::string& value) {
    return "Fatal error: Unknown initial condition solver type defined in cable1.IC.type = " +
           value +
           "\nChoices are: \n\t  preStrain \n\t  sine \n\t  catenary \n\t  verticalHanging \n\n";
}

// The accepted spellings are a fixed list and not a case-insensitive match: "sine" and "halfsine"
// work, while "Sine" and "HALFSINE" must be refused.
TEST(quasiStaticFactoryDeathTest, unknownOrAbsentTypeIsFatal) {
    for (const char* value : {"Sine", "HALFSINE", "catenaryQuasiStatic"}) {
        cableDeck deck(std::string("cable1.IC.type = ") + value + ";\n", {0, 0, 0}, {90, 0, 10});
        TARVO_EXPECT_FATAL(
            quasiStaticFactory::newQuasiStaticState(deck.in(), &deck.c(), deck.env()),
            "^" + escapeRegex(unknownTypeMessage(value)) + "$");
    }
    // Without the key, the message shows "NOT FOUND" in place of a value, and the run ends just as
    // it does for a wrong name.
    cableDeck deck("", {0, 0, 0}, {90, 0, 10});
    TARVO_EXPECT_FATAL(quasiStaticFactory::newQuasiStaticState(deck.in(), &deck.c(), deck.env()),
                       "^" + escapeRegex(unknownTypeMessage("NOT FOUND")) + "$");
}

// The half-sine keys reach the shape, the length becomes chord/(1 + eps0) and the
// cable holds the shape at its quadrature points.
TEST(initialCondition, halfSineSetsLengthAndShapesTheCable) {
    cableDeck deck("cable1.IC.type = sine;\ncable1.IC.amplitude = 4;\ncable1.IC.eps0 = 0.01;\n"
                   "cable1.IC.periods = 1;\n",
                   {0, 0, -10}, {60, 80, -10});
    initialCondition ic(deck.in(), deck.env(), &deck.c());
    // The chord from (0, 0) to (60, 80) at equal height is 100 with direction (0.6, 0.8), so the
    // length becomes 100 / 1.01, about 99.01, and replaces the 100 given in the deck.
    const double L = 100.0 / 1.01;
    EXPECT_TRUE(tarvoTest::near(deck.c().m_length * deck.c().m_scales.m_lengthScale, L, 1e-12));
    const std::vector<double> s = deck.arcLengths();
    const int n = static_cast<int>(s.size());
    std::vector<double> shape(3 * n);
    // Along the chord the points advance by 1.01 per unit of arc length, reaching 60 and 80 at s =
    // L. One period of the sine is added to the height: it is zero at both ends and peaks at -10 +
    // 4 = -6 at s = L/4.
    for (int i = 0; i < n; ++i) {
        shape[i] = 0.6 * 1.01 * s[i];
        shape[n + i] = 0.8 * 1.01 * s[i];
        shape[2 * n + i] = -10.0 + 4.0 * std::sin(2.0 * M_PI * s[i] / L);
    }
    const std::vector<double> expected = deck.projected(shape);
    const std::vector<double> r = deck.positions();
    for (int i = 0; i < 3 * n; ++i)
        EXPECT_TRUE(tarvoTest::near(r[i], expected[i], 1e-9)) << i;
}

// Pre-strain with strains per part: length chord/(1 + sum parts eps); lists of
// different lengths are fatal.
TEST(initialCondition, preStrainPartsSetTheLength) {
    cableDeck deck("cable1.IC.type = preStrain;\ncable1.IC.eps0 = [0.01, 0.02];\n"
                   "cable1.IC.parts = [0.5, 0.5];\nmidElementBreak = 1;\n",
                   {0, 0, 0}, {100, 0, 0});
    initialCondition ic(deck.in(), deck.env(), &deck.c());
    auto* st = dynamic_cast<preStrainQuasiStaticState*>(ic.getQuasiStaticState());
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->m_midElementBreak, 1);
    // The mean strain is 0.5 * 0.01 + 0.5 * 0.02 = 0.015, which gives a length of about 98.52.
    EXPECT_TRUE(tarvoTest::near(st->m_length, 100.0 / 1.015, 1e-12));
    const std::vector<double> r = deck.positions();
    // The last value of the first component block is x at the end of the cable, so the strained
    // parts together must span the whole chord.
    EXPECT_TRUE(tarvoTest::near(r[deck.c().m_state.m_nQuad - 1], 100.0, 1e-9));
}

// With no strain given, the length of 100 stays and the strain follows from the chord: 101 / 100 -
// 1 = 0.01.
TEST(initialCondition, preStrainWithoutStrainsKeepsTheLength) {
    cableDeck deck("cable1.IC.type = prestrain;\n", {0, 0, 0}, {0, 0, 101});
    initialCondition ic(deck.in(), deck.env(), &deck.c());
    auto* st = dynamic_cast<preStrainQuasiStaticState*>(ic.getQuasiStaticState());
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->m_length, 100.0);
    ASSERT_EQ(st->m_eps.size(), 1u);
    EXPECT_TRUE(tarvoTest::near(st->m_eps[0], 0.01, 1e-14));
}

TEST(initialConditionDeathTest, badInputIsFatalAndNamesTheKey) {
    {
        // Two strains are given but no parts, and the missing list counts as one value, so the
        // sizes disagree.
        cableDeck deck("cable1.IC.type = preStrain;\ncable1.IC.eps0 = [0.01, 0.02];\n", {0, 0, 0},
                       {100, 0, 0});
        TARVO_EXPECT_FATAL(initialCondition(deck.in(), deck.env(), &deck.c()),
                           "cable1\\.IC\\.eps0 has 2 values but cable1\\.IC\\.parts has 1");
    }
    {
        // Coincident ends leave a chord of zero length, which has no direction to lay the shape
        // along.
        cableDeck deck("cable1.IC.type = halfSine;\n", {5, 5, 5}, {5, 5, 5});
        TARVO_EXPECT_FATAL(initialCondition(deck.in(), deck.env(), &deck.c()),
                           "cable1 needs distinct end points");
    }
    {
        cableDeck deck("cable1.IC.type = catenary;\n", {0, 0, 0}, {90, 0, 10}, -1.0);
        TARVO_EXPECT_FATAL(initialCondition(deck.in(), deck.env(), &deck.c()),
                           "set cable1\\.length");
    }
}

TEST(initialCondition, freeHangingReadsItsPinnedSide) {
    cableDeck deck("cable1.IC.type = vertical;\ncable1.IC.pinnedSide = 1;\n", {0, 0, -200},
                   {3, 4, 0});
    initialCondition ic(deck.in(), deck.env(), &deck.c());
    const std::vector<double> r = deck.positions();
    const int n = deck.c().m_state.m_nQuad;
    // Submerged weight per length over EA: (10 - 7.854) * 9.81 / 1e6, about 2.105e-5. The 0.0025
    // is the squared radius of the 0.1 diameter.
    const double b = (10.0 - 1000.0 * M_PI * 0.0025) * 9.81 / 1e6;
    EXPECT_TRUE(tarvoTest::near(r[0], 3.0, 1e-12));
    EXPECT_TRUE(tarvoTest::near(r[n], 4.0, 1e-12));
    // The cable hangs from its end at (3, 4, 0), so the start given at z = -200 has no effect. Its
    // own weight stretches it by b * L^2 / 2, about 0.105, which puts the free end near z =
    // -100.105.
    EXPECT_TRUE(tarvoTest::near(r[2 * n], -100.0 - b * 1e4 / 2.0, 1e-9));
    EXPECT_TRUE(tarvoTest::near(r[3 * n - 1], 0.0, 1e-9));
}

// The shape at the caller's arc lengths, from the cable's current ends, leaves the
// cable's unknowns alone.
TEST(initialCondition, shapeAtGivenArcLengthsLeavesTheCableAlone) {
    cableDeck deck("cable1.IC.type = freeHanging;\n", {1, 2, 0}, {0, 0, -100});
    initialCondition ic(deck.in(), deck.env(), &deck.c());
    const std::vector<double> before = deck.positions();
    deck.moveEnds({5, 6, 10}, {0, 0, -100});
    std::vector<double> r, v;
    // The output vectors go in empty and come back with three component blocks of three points, so
    // r[7] is the height at s = 40 and r[8] the height at s = 100.
    ic.getQuasiStaticState()->solve(&deck.c(), {0.0, 40.0, 100.0}, r, v);
    ASSERT_EQ(r.size(), 9u);
    ASSERT_EQ(v.size(), 9u);
    const double b = (10.0 - 1000.0 * M_PI * 0.0025) * 9.81 / 1e6;
    EXPECT_EQ(r[0], 5.0);
    EXPECT_EQ(r[5], 6.0);
    // The stretch down to s is b * s * (L - s / 2), since each point carries the weight hanging
    // below it. For s = 40 that is 40 * b * 80, about 0.067, giving z near -30.067.
    EXPECT_TRUE(tarvoTest::near(r[7], 10.0 - 40.0 * (1.0 + b * 80.0), 1e-12));
    EXPECT_TRUE(tarvoTest::near(r[8], 10.0 - 100.0 * (1.0 + b * 50.0), 1e-12));
    for (double x : v)
        EXPECT_EQ(x, 0.0);
    EXPECT_EQ(deck.positions(), before);
}

// The catenary through a cable: the cable holds the state's shape; after the end
// moved, set() re-solves from the previous solution to the new ends.
// (The plain projection is loaded, IC.matchStrain = 0, so the cable's positions are the
// shape's projection.)
TEST(initialCondition, catenaryFollowsItsEnds) {
    cableDeck deck("cable1.IC.type = catenary;\ncable1.IC.matchStrain = 0;\nground.level = -50;\n",
                   {0, 0, -50}, {80, 0, -10});
    initialCondition ic(deck.in(), deck.env(), &deck.c());
    auto* st = dynamic_cast<catenaryQuasiStaticState*>(ic.getQuasiStaticState());
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->m_seabed, -50.0);
    EXPECT_FALSE(st->fullySuspended());
    // Evaluates the state at the cable's own arc lengths, checks that it meets the end, then
    // compares its projection with the cable. It captures by reference, so the second call sees
    // the solution for the moved end.
    auto expectCableHoldsState = [&]() {
        const std::vector<double> s = deck.arcLengths();
        const int n = static_cast<int>(s.size());
        std::vector<double> r(3 * n), q(3 * n), v(3 * n);
        st->setSolution(s, r, q, v);
        EXPECT_TRUE(tarvoTest::near(r[n - 1], deck.c().m_endBC.m_u[0], 1e-7));
        EXPECT_TRUE(tarvoTest::near(r[3 * n - 1], deck.c().m_endBC.m_u[2], 1e-7));
        const std::vector<double> expected = deck.projected(r);
        const std::vector<double> got = deck.positions();
        for (int i = 0; i < 3 * n; ++i)
            EXPECT_TRUE(tarvoTest::near(got[i], expected[i], 1e-9)) << i;
    };
    expectCableHoldsState();
    // Kept for comparison, because set() overwrites the unknowns. Pulling the end from 80 to 85 at
    // the same length must raise the horizontal tension.
    const double H0 = st->m_unknowns[0];

    deck.moveEnds({0, 0, -50}, {85, 0, -10});
    ic.set(&deck.c());
    EXPECT_EQ(st->m_span, 85.0);
    EXPECT_GT(st->m_unknowns[0], H0);
    expectCableHoldsState();

    // A new state for the same line starts from the grid search instead of the previous solution.
    // Both starts must arrive at the same root, so the warm start cannot have drifted to another
    // one.
    catenaryQuasiStaticState fresh(3, 9.81, 1e6, st->m_weight, 100.0, -50.0, {0, 0, -50},
                                   {85, 0, -10});
    fresh.m_unknowns = fresh.preconditioner({fresh.m_span, fresh.m_rise});
    fresh.solve();
    EXPECT_TRUE(tarvoTest::near(st->m_unknowns[0], fresh.m_unknowns[0], 1e-6));
    EXPECT_TRUE(tarvoTest::near(st->m_unknowns[1], fresh.m_unknowns[1], 1e-6));
}

// A fully suspended catenary whose start lies below the seabed warns, naming the cable.
TEST(initialCondition, catenaryBelowSeabedWarnsNamingTheCable) {
    // The capture has to start before the initial condition is built, because the warning is
    // printed during its construction.
    tarvoTest::coutCapture capture;
    // The chord is about 100.6 and the line only 95 long, so it is pulled taut and cannot rest on
    // the ground, while its start lies 5 below the ground level.
    cableDeck deck("cable1.IC.type = catenary;\nground.level = -50;\n", {0, 0, -55}, {90, 0, -10},
                   95.0);
    initialCondition ic(deck.in(), deck.env(), &deck.c());
    const std::string text = capture.str();
    EXPECT_NE(text.find("WARNING: the catenary of cable1 passes below the seabed"),
              std::string::npos)
        << text;
}

} // namespace
