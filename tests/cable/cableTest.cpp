// cable: construction from the input, naming, lengths and units switching.

#include <gtest/gtest.h>

#include <cmath>

#include "cableFixture.h"
#include "material/materialModel.h"

using cableTest::cableFixture;
using cableTest::deck;

// The key is what the input uses to address the cable, and fileName is the stem expected for its
// result files.
struct namingCase {
    const char* key;
    const char* fileName;
};

class cableNaming : public ::testing::TestWithParam<namingCase> {};

// The key must stay whole because later lookups in the input depend on it; only the name used for
// files is shortened. cableObject7 therefore reads its keys under cableObject7 but writes
// cable7.dat and cable7_mesh.dat.
TEST_P(cableNaming, resultFilesUseTheShortNameKeysTheKey) {
    cableTest::setGlobals();
    deck input;
    input.key = GetParam().key;
    cableFixture f(input);
    cable& c = f.c();
    EXPECT_EQ(c.m_key, GetParam().key);
    EXPECT_EQ(c.m_cableName, GetParam().fileName);
    EXPECT_EQ(c.m_startVertex, 1);
    EXPECT_EQ(c.m_endVertex, 2);
    EXPECT_DOUBLE_EQ(c.m_length, 10.0);

    c.printOpen(f.in(), -1, 't');
    c.print(0.0);
    // The files are closed before they are read back, so buffered output has reached the disk.
    c.printClose();
    const std::string name = GetParam().fileName;
    EXPECT_FALSE(tarvoTest::readFile(f.dir().file(name + ".dat")).empty());
    EXPECT_FALSE(tarvoTest::readFile(f.dir().file(name + "_mesh.dat")).empty());
}

INSTANTIATE_TEST_SUITE_P(cable, cableNaming,
                         ::testing::Values(namingCase{"cableObject7", "cable7"},
                                           namingCase{"cableObject12", "cable12"},
                                           namingCase{"cable3", "cable3"},
                                           // Too short to drop "Object": the key names the files.
                                           namingCase{"myObject", "myObject"}));

TEST(cable, missingVertexIsFatalNamingTheKey) {
    cableTest::setGlobals();
    tarvoTest::tempDir dir;
    // The text has no length for the cable either, yet the message must name startVertex, the
    // first thing the user has to supply.
    dir.write("setup.txt", "cable1.endVertex = 2;\ncableType.gamma0 = 1;\ncableType.area = 1;\n"
                           "cableType.materialModel.type = biLinear;\n"
                           "cableType.materialModel.EA = 1;\n");
    reader in(dir.path());
    tarvoTest::useSettings(in);
    numLib lib(4, 0, 2);
    TARVO_EXPECT_FATAL(cable(in, "cable1", lib), "Cannot find value of cable1.startVertex");
}

// With 3 elements there are 3 * 6 = 18 quadrature points and 3 * 5 = 15 modes. Nodal arrays are
// sized by points and modal arrays by modes: m_nodal holds 9 components at 18 points, 162 values,
// and m_tensionModes 3 components of 15 modes, 45 values.
TEST(cable, constructionDefaultsAndArraySizes) {
    cableTest::setGlobals();
    deck input;
    input.nel = 3;
    input.extra = "cable1.bendingBeta = 0.25;\n";
    cableFixture f(input);
    cable& c = f.c();
    const int nq = 18, N = 15;
    EXPECT_EQ(c.m_state.m_nQuad, nq);
    EXPECT_DOUBLE_EQ(c.m_state.m_dx0, 10.0 / 3.0);
    // Vertices are keys and the ends are 0 for the start and 1 for the end. The boundary records
    // use another convention, -1 and 1 for the side, so the two must not be exchanged.
    EXPECT_EQ(c.m_vertexEnd, (std::map<int, int>{{1, 0}, {2, 1}}));
    EXPECT_EQ(c.m_startBC.m_side, -1);
    EXPECT_EQ(c.m_endBC.m_side, 1);
    EXPECT_DOUBLE_EQ(c.m_bendingBeta, 0.25);
    EXPECT_EQ(c.m_isDimensional, 1);
    EXPECT_EQ(c.m_adaptivity, 0);
    EXPECT_EQ(c.m_adaptState.get(), nullptr);
    EXPECT_EQ(c.m_printMode, 1);
    EXPECT_TRUE(c.m_binary);
    EXPECT_EQ(c.m_fluid.m_nPoints, nq);
    EXPECT_DOUBLE_EQ(c.m_scales.m_lengthScale, 1.0);
    EXPECT_DOUBLE_EQ(c.m_scales.m_extraValue, 10.0);
    EXPECT_EQ(c.m_nodal.size(), 9u * nq);
    EXPECT_EQ(c.m_tensionModes.size(), 3u * N);
    EXPECT_EQ(c.m_tangent.size(), 3u * nq);
    EXPECT_EQ(c.m_strain.size(), 1u * nq);
    EXPECT_EQ(c.m_modeWork2.size(), 3u * N);

    // One level doubles the 3 elements to 6. Order 6 then gives 7 modes and 8 points per element,
    // so the tension modes need 6 * 7 * 3 = 126 values and the nodal array 6 * 8 * 9 = 432. The
    // work arrays have to grow with them.
    c.setContainerSizes(1, 6);
    EXPECT_EQ(c.m_state.m_maxElements, 6);
    EXPECT_EQ(c.m_tensionModes.size(), 6u * 7 * 3);
    EXPECT_EQ(c.m_nodal.size(), 6u * 8 * 9);
    EXPECT_EQ(c.m_work3.size(), 6u * 8);
}

TEST(cable, bothEndsOnOneVertexMapToTheEnd) {
    cableTest::setGlobals();
    tarvoTest::tempDir dir;
    dir.write("setup.txt", "loop.startVertex = 4;\nloop.endVertex = 4;\nloop.length = 1;\n"
                           "cableType.gamma0 = 1;\ncableType.area = 1;\n"
                           "cableType.materialModel.type = biLinear;\n"
                           "cableType.materialModel.EA = 1;\n");
    reader in(dir.path());
    tarvoTest::useSettings(in);
    numLib lib(4, 0, 2);
    cable loop(in, "loop", lib);
    // A map keeps one entry per key, so the vertex shared by both ends can lead to one end only.
    // The end, 1, takes precedence over the start, 0.
    EXPECT_EQ(loop.m_vertexEnd, (std::map<int, int>{{4, 1}}));
    EXPECT_EQ(loop.endOf(4), 1);
}

struct unitsChoiceCase {
    const char* topLevel;
    const char* ownKey;
    int expected;
};

class cableUnitsChoice : public ::testing::TestWithParam<unitsChoiceCase> {};

TEST_P(cableUnitsChoice, ownKeyOverridesTheTopLevelKey) {
    cableTest::setGlobals();
    tarvoTest::tempDir dir;
    std::string text = "cable3.startVertex = 1;\ncable3.endVertex = 2;\ncable3.length = 1;\n"
                       "cableType.gamma0 = 1;\ncableType.area = 1;\n"
                       "cableType.materialModel.type = biLinear;\n"
                       "cableType.materialModel.EA = 1;\n";
    // The test is on the first character, so an empty string leaves the key out of the text, while
    // the character '0' is not zero and the key is written. That separates a key that is absent
    // from one that is switched off.
    if (*GetParam().topLevel)
        text += std::string("nonDimensionalise = ") + GetParam().topLevel + ";\n";
    if (*GetParam().ownKey)
        text += std::string("cable3.nonDimensionalise = ") + GetParam().ownKey + ";\n";
    dir.write("setup.txt", text);
    reader in(dir.path());
    tarvoTest::useSettings(in);
    numLib lib(4, 0, 2);
    cable c(in, "cable3", lib);
    // The cable's own key decides if it is there, then the top-level key, and with neither of them
    // the value is 1.
    EXPECT_EQ(c.m_nonDimensionalise, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(cable, cableUnitsChoice,
                         ::testing::Values(unitsChoiceCase{"", "", 1}, unitsChoiceCase{"0", "", 0},
                                           unitsChoiceCase{"0", "1", 1},
                                           unitsChoiceCase{"1", "0", 0}));

TEST(cable, setLengthAndSetLengthFromMesh) {
    cableTest::setGlobals();
    deck input;
    input.nel = 4;
    cableFixture f(input);
    cable& c = f.c();
    // The new length is spread over the unrefined mesh: 120 / 4 = 30 for the base length and for
    // each element.
    c.setLength(120.0);
    EXPECT_DOUBLE_EQ(c.m_length, 120.0);
    EXPECT_DOUBLE_EQ(c.m_state.m_dx0, 30.0);
    for (const element& e : c.m_state.m_elements)
        EXPECT_DOUBLE_EQ(e.m_deltax, 30.0);

    c.m_state.readMesh("0\t3\t15\t30\t4\t0\t0\t4\t1\t-1\t4\t1\t1", 2);
    // The base length is wiped to prove that it is worked out again. The elements are 30, 15 and
    // 15 long, which sum to 60. The base length is the 30 of an unrefined element, not the mean of
    // 60 / 3 = 20.
    c.m_state.m_dx0 = 0.0;
    c.setLengthFromMesh();
    EXPECT_DOUBLE_EQ(c.m_length, 60.0);
    EXPECT_DOUBLE_EQ(c.m_state.m_dx0, 30.0);
}

TEST(cable, makeNonDimThenMakeDimRestoresEverything) {
    cableTest::setGlobals();
    deck input;
    input.length = 40.0;
    input.gamma0 = 16.0;
    input.EA = 4.0e4;
    input.EI = 2.0e3;
    input.xi = 5.0e2;
    cableFixture f(input);
    cable& c = f.c();
    f.load(cableTest::straight(1.0));
    // Loading an initial condition leaves the cable non-dimensional, so it is switched back first;
    // the makeNonDim call below would otherwise have nothing to convert.
    c.switchDimensions(); // back to physical units
    ASSERT_EQ(c.m_isDimensional, 1);

    c.setDimensionMap();
    // The velocity scale is the wave speed sqrt(EA / gamma0), and the time scale is the length
    // over that speed, 40 / 50 = 0.8 s. These scales must be set before makeNonDim uses them.
    const double speed = std::sqrt(4.0e4 / 16.0); // 50 m/s
    const double tau = 40.0 / speed;
    EXPECT_DOUBLE_EQ(c.m_scales.m_timeScale, tau);

    c.makeNonDim();
    EXPECT_EQ(c.m_isDimensional, 0);
    EXPECT_DOUBLE_EQ(c.m_length, 1.0);
    EXPECT_DOUBLE_EQ(c.m_state.m_dx0, 0.5);
    for (const element& e : c.m_state.m_elements)
        EXPECT_DOUBLE_EQ(e.m_deltax, 0.5);
    EXPECT_DOUBLE_EQ(c.m_gamma0, 1.0);
    EXPECT_DOUBLE_EQ(c.m_material->m_EA, 1.0);
    EXPECT_DOUBLE_EQ(c.m_material->m_EI, 2.0e3 / (4.0e4 * 40.0));
    // The damping coefficient is divided by the force scale EA and by the time scale: 500 / (40000
    // * 0.8) = 0.015625.
    EXPECT_DOUBLE_EQ(c.m_material->m_xi, 5.0e2 / (4.0e4 * tau));
    EXPECT_DOUBLE_EQ(c.m_state.m_timeScale, tau);
    // The conversion checks m_isDimensional. Without that, a second call would divide the length
    // by 40 again and give 0.025.
    c.makeNonDim(); // a second call changes nothing
    EXPECT_DOUBLE_EQ(c.m_length, 1.0);

    // Going back multiplies by the stored scales, so the values from the input return, and the
    // time scale of the state becomes 1 again because its unknowns are then in physical units.
    c.makeDim();
    EXPECT_EQ(c.m_isDimensional, 1);
    EXPECT_DOUBLE_EQ(c.m_length, 40.0);
    EXPECT_DOUBLE_EQ(c.m_state.m_dx0, 20.0);
    for (const element& e : c.m_state.m_elements)
        EXPECT_DOUBLE_EQ(e.m_deltax, 20.0);
    EXPECT_DOUBLE_EQ(c.m_gamma0, 16.0);
    EXPECT_DOUBLE_EQ(c.m_material->m_EA, 4.0e4);
    EXPECT_DOUBLE_EQ(c.m_material->m_EI, 2.0e3);
    EXPECT_DOUBLE_EQ(c.m_material->m_xi, 5.0e2);
    EXPECT_DOUBLE_EQ(c.m_state.m_timeScale, 1.0);
}

class cableInitialCondition : public ::testing::TestWithParam<int> {};

// The same shape is loaded with and without scaling. Both runs end with m_isDimensional at 0; when
// scaling is off the scales are simply 1, so later code can work the same way for both.
TEST_P(cableInitialCondition, unknownsHoldScaledPositionTangentAndMomentum) {
    cableTest::setGlobals();
    const int nonDim = GetParam();
    deck input;
    input.length = 40.0;
    input.gamma0 = 16.0;
    input.EA = 4.0e4; // velocity scale 50 m/s, momentum scale 800
    input.nonDimensionalise = nonDim;
    cableFixture f(input);
    cable& c = f.c();
    // The tangent is the derivative of the position: -0.01 s squared gives -0.02 s. Components
    // that are zero are not written, so the caller must pass zeroed arrays. The shape is
    // quadratic, which order 4 represents exactly, and this permits the tight tolerance below.
    auto shape = [](double s, double* r, double* q, double* v) {
        r[0] = 3.0 + s;
        r[2] = -0.01 * s * s;
        q[0] = 1.0;
        q[2] = -0.02 * s;
        v[1] = 0.5 * s;
    };
    f.load(shape);
    EXPECT_EQ(c.m_isDimensional, 0);
    const double L = nonDim ? 40.0 : 1.0;
    const double c0 = nonDim ? 50.0 : 1.0;
    EXPECT_DOUBLE_EQ(c.m_scales.m_lengthScale, L);
    // With scaling on, the origin is the position at s = 0, whose first component is 3. The stored
    // positions are still compared with r / L including that 3, so the origin is recorded but not
    // subtracted.
    EXPECT_DOUBLE_EQ(c.m_scales.m_origin[0], nonDim ? 3.0 : 0.0);

    c.getStrain();
    const int nq = f.nq();
    std::vector<double> s = c.sPlot();
    // sPlot gives arc lengths in the cable's own units, 0 to 1 in the scaled run, whereas the
    // shape expects metres.
    for (double& sj : s)
        sj *= L; // physical arc lengths
    const double gamma0 = nonDim ? 1.0 : 16.0;
    for (int j = 0; j < nq; ++j) {
        double r[3] = {0, 0, 0}, q[3] = {0, 0, 0}, v[3] = {0, 0, 0};
        shape(s[j], r, q, v);
        // The nodal array is stored component by component, nq values each: position first, then
        // tangent, then momentum. At s = 20 the speed is 10, so the scaled momentum is 10 / 50 =
        // 0.2, the same as 160 / 800; without scaling it is 160.
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(tarvoTest::near(c.m_nodal[k * nq + j], r[k] / L, 1e-12)) << j;
            EXPECT_TRUE(tarvoTest::near(c.m_nodal[(3 + k) * nq + j], q[k], 1e-12)) << j;
            // momentum per length gamma0 v, in units of gamma0 c
            EXPECT_TRUE(tarvoTest::near(c.m_nodal[(6 + k) * nq + j], gamma0 * v[k] / c0, 1e-12))
                << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(cable, cableInitialCondition, ::testing::Values(0, 1));

TEST(cable, secondInitialConditionOnANonDimensionalCableGivesTheSameState) {
    cableTest::setGlobals();
    deck input;
    input.length = 40.0;
    input.gamma0 = 16.0;
    input.EA = 4.0e4;
    cableFixture f(input);
    cable& c = f.c();
    f.load(cableTest::straight(1.01));
    // A copy is needed because the second load overwrites the same array.
    const std::vector<double> once(c.m_state.m_q[0], c.m_state.m_q[0] + c.m_state.m_size);
    // This load meets a cable whose length and mass per length are already 1. Scaling those again,
    // or taking them for physical values, would give a different state.
    f.load(cableTest::straight(1.01));
    EXPECT_EQ(c.m_isDimensional, 0);
    EXPECT_DOUBLE_EQ(c.m_length, 1.0);
    EXPECT_DOUBLE_EQ(c.m_gamma0, 1.0);
    for (int i = 0; i < c.m_state.m_size; ++i)
        EXPECT_TRUE(tarvoTest::near(c.m_state.m_q[0][i], once[i], 1e-14, 1e-14)) << i;
}

TEST(cable, orderLibraryWithoutOrderFourIsFatal) {
    cableTest::setGlobals();
    tarvoTest::tempDir dir;
    dir.write("setup.txt", deck{}.text());
    reader in(dir.path());
    tarvoTest::useSettings(in);
    // The library stops at order 2 while the elements are always of order 4, so the constructor
    // has to refuse it before looking up an order that is not there.
    numLib lib(2, 0, 2);
    TARVO_EXPECT_FATAL(cable(in, "cable1", lib),
                       "order library holds orders up to numLib.pMax = 2");
}

TEST(cable, setConnectionTypeReachesTheRecordOfThatEnd) {
    cableTest::setGlobals();
    cableFixture f(deck{});
    cable& c = f.c();
    // The first argument is a vertex number, not an end index: 2 leads to the end record and 1 to
    // the start record. The types differ between the calls, so an exchange would be noticed.
    c.setConnectionType(2, {1, 2, 1});
    c.setConnectionType(1, {0, 0, 2});
    EXPECT_EQ(c.m_endBC.m_connectionType, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(c.m_startBC.m_connectionType, (std::vector<int>{0, 0, 2}));
}

TEST(cable, bendingStiffnessInFewerThanThreeDimensionsIsFatal) {
    cableTest::setGlobals(2);
    deck input;
    input.EI = 10.0;
    // The fixture needs a name here: cableFixture(input) on its own would be read as the
    // declaration of a new variable called input, not as a construction from the deck.
    TARVO_EXPECT_FATAL(cableFixture f(input), "cable1 has a bending stiffness");
}
