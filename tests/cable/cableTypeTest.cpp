// Cable types: the derivation of density, mass per length, area and diameter
// from the keys given, the mass input errors, the coefficients, the type
// prefix and the material law.
#include "cable/cableType.h"

#include <memory>
#include <string>

#include "io/globals.h"
#include "io/reader.h"
#include "material/biLinearCable.h"
#include "material/materialModel.h"
#include "material/polynomialCable.h"
#include "testUtils.h"

namespace {

// The directory is declared before the reader so that it is destroyed after it. The file is opened
// directly through the reader's input, which frees these tests from any fixed file name.
struct inputFile {
    tarvoTest::tempDir dir;
    reader r;
    explicit inputFile(const std::string& text) {
        r.input().open(dir.write("input.m", text));
        tarvoTest::useSettings(r);
    }
};

// A valid law for type 1, appended to the mass keys of each case.
const std::string law1 = "cableType1.materialModel.type = biLinear;\n"
                         "cableType1.materialModel.EA = 1e6;\n";

// The file and its reader are gone when this returns, so a cableType must have taken everything it
// needs during construction. The type number is fixed at 1, and the keys must therefore start with
// cableType1, whatever name is passed.
std::unique_ptr<cableType> makeType(const std::string& keys, const std::string& name = "cable1") {
    inputFile in("cable1.typeNumber = 1;\n" + keys + law1);
    return std::make_unique<cableType>(in.r, name);
}

// The five numbers are the values expected after construction, both those read and those derived.
// The label is used in the test name and has to be a plain word.
struct derivationCase {
    const char* label;
    const char* keys;
    double rho, gamma0, area, diameter, gammaWet;
};

class cableTypeDerivation : public ::testing::TestWithParam<derivationCase> {};

// A given value is never replaced, even if the set does not agree. A missing area is gamma0 / rho
// if both masses are known, 160 / 8000 = 0.02, and this goes before the diameter. Otherwise it
// comes from the diameter: 0.1 gives 0.00785, and with rho = 7800 a mass of 61.26 per length. A
// missing rho is gamma0 / area, so 100 / 0.05 = 2000.
TEST_P(cableTypeDerivation, derivesMissingQuantitiesAndNeverOverwritesGivenOnes) {
    const derivationCase& c = GetParam();
    std::unique_ptr<cableType> t = makeType(c.keys);
    EXPECT_TRUE(tarvoTest::near(t->m_rho, c.rho, 0, 1e-14));
    EXPECT_TRUE(tarvoTest::near(t->m_gamma0, c.gamma0, 0, 1e-14));
    EXPECT_TRUE(tarvoTest::near(t->m_area, c.area, 0, 1e-14));
    // The diameter is that of a full circle with the known area, sqrt(4 * area / pi). If both are
    // given, the mass uses the area: 2000 * 0.05 = 100, although a diameter of 0.3 would mean an
    // area of 0.0707.
    EXPECT_TRUE(tarvoTest::near(t->m_diameter, c.diameter, 0, 1e-14));
    // The submerged mass is gamma0 * (1 - water density / rho), here with water at 1000. In the
    // inconsistent row this is 100 * (1 - 1000 / 7800) = 87.18; using the given area of 0.05 for
    // the displaced water would give 50 instead.
    EXPECT_TRUE(tarvoTest::near(t->m_gammaWet, c.gammaWet, 0, 1e-14));
}

// Diameter from area 0.05: 0.252313252202016; area from diameter 0.1: 0.00785398...
INSTANTIATE_TEST_SUITE_P(
    rows, cableTypeDerivation,
    ::testing::Values(
        derivationCase{
            "rhoGammaAreaInconsistentStayAsRead",
            "cableType1.rho = 7800;\ncableType1.gamma0 = 100;\ncableType1.area = 0.05;\n", 7800,
            100, 0.05, 0.252313252202016, 87.17948717948718},
        derivationCase{"rhoGammaAreaDiameterAllKept",
                       "cableType1.rho = 7800;\ncableType1.gamma0 = 100;\ncableType1.area = 0.05;\n"
                       "cableType1.diameter = 0.3;\n",
                       7800, 100, 0.05, 0.3, 87.17948717948718},
        derivationCase{"rhoGamma", "cableType1.rho = 8000;\ncableType1.gamma0 = 160;\n", 8000, 160,
                       0.02, 0.15957691216057307, 140},
        derivationCase{"rhoGammaDiameterAreaFromMasses",
                       "cableType1.rho = 8000;\ncableType1.gamma0 = 160;\n"
                       "cableType1.diameter = 0.5;\n",
                       8000, 160, 0.02, 0.5, 140},
        derivationCase{"rhoArea", "cableType1.rho = 2000;\ncableType1.area = 0.05;\n", 2000, 100,
                       0.05, 0.252313252202016, 50},
        derivationCase{
            "rhoAreaDiameter",
            "cableType1.rho = 2000;\ncableType1.area = 0.05;\ncableType1.diameter = 0.3;\n", 2000,
            100, 0.05, 0.3, 50},
        derivationCase{"rhoDiameter", "cableType1.rho = 7800;\ncableType1.diameter = 0.1;\n", 7800,
                       61.26105674500097, 0.007853981633974483, 0.1, 53.40707511102649},
        derivationCase{"gammaArea", "cableType1.gamma0 = 100;\ncableType1.area = 0.05;\n", 2000,
                       100, 0.05, 0.252313252202016, 50},
        derivationCase{"gammaAreaDiameter",
                       "cableType1.gamma0 = 100;\ncableType1.area = 0.05;\n"
                       "cableType1.diameter = 0.3;\n",
                       2000, 100, 0.05, 0.3, 50},
        derivationCase{"gammaDiameter", "cableType1.gamma0 = 50;\ncableType1.diameter = 0.2;\n",
                       1591.5494309189532, 50, 0.031415926535897934, 0.2, 18.584073464102065}),
    [](const auto& info) { return std::string(info.param.label); });

struct massErrorCase {
    const char* label;
    const char* keys;
    // This is a piece of a regular expression, which is why the full stops are escaped.
    const char* message;
};

class cableTypeMassError : public ::testing::TestWithParam<massErrorCase> {};

TEST_P(cableTypeMassError, stopsWithMessageFollowedByPrefix) {
    const massErrorCase& c = GetParam();
    // The anchors tie down the whole message, so extra text before or after it fails the test.
    // makeType adds a valid law to the keys, which leaves the mass input as the only cause of the
    // stop.
    TARVO_EXPECT_FATAL(makeType(c.keys), std::string("^") + c.message + "cableType1\n$");
}

// At least one of rho and gamma0 is needed, plus one more of the four quantities. Area and
// diameter together still say nothing about mass, and a single mass value gives no cross-section.
INSTANTIATE_TEST_SUITE_P(
    rows, cableTypeMassError,
    ::testing::Values(
        massErrorCase{"onlyRho", "cableType1.rho = 7800;\n",
                      "FATAL ERROR: ONLY RHO IS FOUND\\. NEED AT LEAST ONE OF: "
                      "gamma0,diameter,area, FOR CABLE TYPE"},
        massErrorCase{"noRhoNoGamma", "cableType1.area = 0.05;\ncableType1.diameter = 0.3;\n",
                      "FATAL ERROR: EITHER rho AND/OR gamma0 MUST BE DEFINED FOR CABLE TYPE"},
        massErrorCase{"nothingGiven", "",
                      "FATAL ERROR: EITHER rho AND/OR gamma0 MUST BE DEFINED FOR CABLE TYPE"},
        massErrorCase{"onlyGamma", "cableType1.gamma0 = 100;\n",
                      "FATAL ERROR: ONLY gamma0 IS FOUND\\. NEED AT LEAST ONE OF: "
                      "rho,diameter,area, FOR CABLE TYPE"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(cableType, messageEndsWithThePrefixOfTheTypeNumber) {
    // The cable is number 3 but its type is number 2, so the message shows which number forms the
    // prefix. No law is given, which means the mass is checked before the law is looked up.
    inputFile in("cable3.typeNumber = 2;\ncableType2.rho = 7800;\n");
    TARVO_EXPECT_FATAL(cableType(in.r, "cable3"), "FOR CABLE TYPEcableType2\n$");
    // Without a type number the keys cableType.* are read; the message says why.
    inputFile none("cableType1.gamma0 = 100;\n");
    // The keys of cableType1 are present but go unused, because without a type number the prefix
    // has no digit. The brackets are escaped since the expected text is a regular expression.
    TARVO_EXPECT_FATAL(cableType(none.r, "cable3"),
                       "FOR CABLE TYPEcableType \\(cable3.typeNumber is not given\\)\n$");
}

TEST(cableType, submergedMassUsesTheGlobalWaterDensity) {
    // The density is set before the type is built, because the submerged mass is worked out in the
    // constructor. For 1025 the result is 100 * (1 - 1025 / 1100) = 6.818, while 1000 would give
    // 9.09. The useSettings call within makeType must leave this value alone.
    tarvoTest::setSettings(3, {0.0, 0.0, 0.0}, 1025.0, 1.0, 0.0);
    std::unique_ptr<cableType> t = makeType("cableType1.rho = 1100;\ncableType1.gamma0 = 100;\n");
    EXPECT_TRUE(tarvoTest::near(t->m_gammaWet, 6.8181818181818175, 0, 1e-14));
}

struct coefficientCase {
    const char* label;
    const char* keys;
    double CDn, CDt, CDnLinear, CDtLinear, CMn, CMt;
};

class cableTypeCoefficients : public ::testing::TestWithParam<coefficientCase> {};

TEST_P(cableTypeCoefficients, readsDragAndAddedMass) {
    const coefficientCase& c = GetParam();
    // Density and diameter are there only to satisfy the mass check; the coefficients do not
    // depend on them.
    std::unique_ptr<cableType> t =
        makeType(std::string("cableType1.rho = 7800;\ncableType1.diameter = 0.1;\n") + c.keys);
    EXPECT_DOUBLE_EQ(t->m_CDn, c.CDn);
    EXPECT_DOUBLE_EQ(t->m_CDt, c.CDt);
    EXPECT_DOUBLE_EQ(t->m_CDnLinear, c.CDnLinear);
    EXPECT_DOUBLE_EQ(t->m_CDtLinear, c.CDtLinear);
    EXPECT_DOUBLE_EQ(t->m_CMn, c.CMn);
    EXPECT_DOUBLE_EQ(t->m_CMt, c.CMt);
}

// A coefficient that is not given is 0, so the force it belongs to drops out without a message.
// The rows with CM also show that CMt stays 0, and that a given CMn of 0.7 is preferred to a CM of
// 2.
INSTANTIATE_TEST_SUITE_P(
    rows, cableTypeCoefficients,
    ::testing::Values(
        coefficientCase{"allAbsent", "", 0, 0, 0, 0, 0, 0},
        coefficientCase{"allGiven",
                        "cableType1.CDn = 1.2;\ncableType1.CDt = 0.1;\ncableType1.CDnLinear = 3;\n"
                        "cableType1.CDtLinear = 4;\ncableType1.CMn = 1.5;\ncableType1.CMt = 0.2;\n",
                        1.2, 0.1, 3, 4, 1.5, 0.2},
        // CM stands in for CMn only, never for CMt
        coefficientCase{"cmForNormalOnly", "cableType1.CM = 2;\n", 0, 0, 0, 0, 2, 0},
        coefficientCase{"cmnWinsOverCm", "cableType1.CM = 2;\ncableType1.CMn = 0.7;\n", 0, 0, 0, 0,
                        0.7, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// Both types are in the text with different densities, so a reading of 7800 proves that the type
// number chose the prefix, not the number in the cable's name.
TEST(cableType, readsUnderThePrefixOfItsTypeNumber) {
    inputFile in("cable1.typeNumber = 2;\n"
                 "cableType1.rho = 1;\ncableType1.gamma0 = 1;\n"
                 "cableType2.name = chain;\ncableType2.rho = 7800;\ncableType2.diameter = 0.1;\n"
                 "cableType2.materialModel.type = polynomial;\n"
                 "cableType2.materialModel.EA = 3e7;\ncableType2.materialModel.C = [1 2];\n");
    cableType t(in.r, "cable1");
    EXPECT_EQ(t.m_name, "chain");
    EXPECT_DOUBLE_EQ(t.m_rho, 7800.0);
    // The assertion comes first because the cast is dereferenced below; a law of another class
    // would give a null pointer there. The list [1 2] must arrive as two coefficients.
    ASSERT_NE(dynamic_cast<polynomialCable*>(t.m_material.get()), nullptr);
    EXPECT_DOUBLE_EQ(t.m_material->m_EA, 3e7);
    EXPECT_EQ(dynamic_cast<polynomialCable*>(t.m_material.get())->m_nCoefficients, 2);
}

TEST(cableType, withoutTypeNumberReadsKeysStartingWithCableTypeAndDot) {
    inputFile in("cableType.rho = 2000;\ncableType.area = 0.05;\n"
                 "cableType.materialModel.type = biLinear;\ncableType.materialModel.EA = 5;\n");
    cableType t(in.r, "cable4");
    EXPECT_EQ(t.m_name, "cable4"); // the object's key when no name is given
    // The mass per length is derived here as well, 2000 * 0.05 = 100, so the prefix without a
    // number goes through the same steps as a numbered one.
    EXPECT_DOUBLE_EQ(t.m_gamma0, 100.0);
    EXPECT_DOUBLE_EQ(t.m_material->m_EA, 5.0);
}

// A cable changes the stiffness in its law when it switches to non-dimensional units. If two
// cables of one type shared the law, the first to switch would alter the stiffness of the other.
TEST(cableType, cablesOfOneTypeEachOwnTheirLaw) {
    inputFile in("cable1.typeNumber = 1;\ncable2.typeNumber = 1;\n"
                 "cableType1.rho = 7800;\ncableType1.diameter = 0.1;\n" +
                 law1);
    cableType a(in.r, "cable1");
    cableType b(in.r, "cable2");
    ASSERT_NE(a.m_material, nullptr);
    EXPECT_NE(a.m_material.get(), b.m_material.get());
    EXPECT_NE(dynamic_cast<biLinearCable*>(b.m_material.get()), nullptr);
    // Writing through one law and reading the other shows that they share no data, which different
    // addresses alone would not prove.
    a.m_material->m_EA = 1.0;
    EXPECT_DOUBLE_EQ(b.m_material->m_EA, 1e6);
}

TEST(cableType, missingOrUnknownLawStopsWithTheChoices) {
    inputFile in("cableType.rho = 2000;\ncableType.area = 0.05;\n");
    // The mass keys are valid, so construction gets as far as the law. The name is missing from
    // the input and is printed as nothing before the line break. There is no end anchor, so
    // further choices may follow the first.
    TARVO_EXPECT_FATAL(cableType(in.r, "cable1"),
                       "^FATAL ERROR: No material model named \nChoices are: \n\tpolynomial\n");
}

TEST(cableType, defaultConstructorHasNoLawAndZeroCoefficients) {
    // Without a reader no law can be chosen, so the pointer stays null and must be set before
    // anything uses the stiffness.
    cableType t;
    EXPECT_TRUE(t.m_name.empty());
    EXPECT_EQ(t.m_material, nullptr);
    EXPECT_DOUBLE_EQ(t.m_CDn + t.m_CDt + t.m_CDnLinear + t.m_CDtLinear + t.m_CMn + t.m_CMt, 0.0);
}

} // namespace
