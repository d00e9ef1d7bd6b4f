// Line types by kind and nominal size: the library formulas against values
// worked out by hand, explicit keys over library values, and the input errors.
#include "cable/lineLibrary.h"

#include <memory>
#include <string>

#include "cable/cableType.h"
#include "io/reader.h"
#include "material/asymptoticCable.h"
#include "material/materialModel.h"
#include "testUtils.h"

namespace {

struct inputFile {
    tarvoTest::tempDir dir;
    reader r;
    explicit inputFile(const std::string& text) {
        r.input().open(dir.write("input.m", text));
        tarvoTest::useSettings(r);
    }
};

std::unique_ptr<cableType> makeType(const std::string& keys) {
    inputFile in("cable1.typeNumber = 1;\n" + keys);
    return std::make_unique<cableType>(in.r, "cable1");
}

struct libraryCase {
    const char* label;
    const char* keys;
    double gamma0, diameter, EA, MBL, CDn, CDt, CMn, CMt;
};

class lineLibraryTable : public ::testing::TestWithParam<libraryCase> {};

TEST_P(lineLibraryTable, givesThePropertiesOfTheFormulas) {
    const libraryCase& c = GetParam();
    std::unique_ptr<cableType> t;
    tarvoTest::coutCapture out;
    t = makeType(c.keys);
    EXPECT_TRUE(tarvoTest::near(t->m_gamma0, c.gamma0, 0, 1e-12));
    EXPECT_TRUE(tarvoTest::near(t->m_diameter, c.diameter, 0, 1e-12));
    EXPECT_TRUE(tarvoTest::near(t->m_material->m_EA, c.EA, 0, 1e-12));
    EXPECT_TRUE(tarvoTest::near(t->m_MBL, c.MBL, 0, 1e-12));
    EXPECT_TRUE(tarvoTest::near(t->m_CDn, c.CDn, 0, 1e-12));
    EXPECT_TRUE(tarvoTest::near(t->m_CDt, c.CDt, 0, 1e-12));
    EXPECT_EQ(t->m_CMn, c.CMn);
    EXPECT_EQ(t->m_CMt, c.CMt);
    // The displaced area is that of the volume-equivalent diameter, so the
    // buoyancy is that of the line's own volume.
    EXPECT_TRUE(tarvoTest::near(t->m_area, 0.25 * M_PI * c.diameter * c.diameter, 0, 1e-12));
    EXPECT_TRUE(tarvoTest::near(t->m_rho, c.gamma0 / t->m_area, 0, 1e-12));
    // The set-up prints what it derived.
    EXPECT_NE(out.str().find("MBL"), std::string::npos) << out.str();
}

// Hand values, d the nominal diameter in m and mm:
// studless 76 mm R3: 19.9e3 * 0.076^2 = 114.9424 kg/m, 1.8 d, 0.854e11 d^2,
//   0.0223 * 76^2 * (44 - 0.08 * 76) kN = 4884.278016 kN, CD 2.4 / 1.8, 1.15 / 1.8.
// studlink 100 mm R4: 219 kg/m, 0.189 m, 1.01e9 N, 0.0274 * 1e4 * 36 kN, 2.6 / 1.89, 1.4 / 1.89.
// wire 76 mm: 23.04624 kg/m, 0.0608 m, 2.333504e8 N, 0.633358 * 5776 kN, 1.8 / 0.8, 0.025 / 0.8.
// spiral 100 mm: 50 kg/m, 0.09 m, 9e8 N, 0.9 * 1e4 kN, 1.2 / 0.9, 0.025 / 0.9.
// polyester 160 mm: 20.4032 kg/m, 0.1376 m, EA 20 MBL, 0.25 * 25600 kN, 1.2 / 0.86.
// nylon 160 mm: 16.5632 kg/m, 0.136 m, EA 5 MBL, 0.2 * 25600 kN, 1.2 / 0.85.
INSTANTIATE_TEST_SUITE_P(
    kinds, lineLibraryTable,
    ::testing::Values(
        libraryCase{"studlessR3",
                    "cableType1.library = studlessChain;\n"
                    "cableType1.nominalDiameter = 0.076;\n",
                    114.9424, 0.1368, 4.932704e8, 4884278.016, 2.4 / 1.8, 1.15 / 1.8, 1.0, 0.5},
        libraryCase{"studlinkR4",
                    "cableType1.library = studlinkChain;\n"
                    "cableType1.nominalDiameter = 0.1;\ncableType1.grade = R4;\n",
                    219.0, 0.189, 1.01e9, 9.864e6, 2.6 / 1.89, 1.4 / 1.89, 1.0, 0.5},
        libraryCase{"wireRope",
                    "cableType1.library = wireRope;\n"
                    "cableType1.nominalDiameter = 0.076;\n",
                    23.04624, 0.0608, 2.333504e8, 3658275.808, 2.25, 0.03125, 1.0, 0.0},
        libraryCase{"spiralStrand",
                    "cableType1.library = spiralStrand;\n"
                    "cableType1.nominalDiameter = 0.1;\n",
                    50.0, 0.09, 9.0e8, 9.0e6, 1.2 / 0.9, 0.025 / 0.9, 1.0, 0.0},
        libraryCase{"polyester",
                    "cableType1.library = polyester;\n"
                    "cableType1.nominalDiameter = 0.16;\n",
                    20.4032, 0.1376, 1.28e8, 6.4e6, 1.2 / 0.86, 0.025 / 0.86, 1.0, 0.0},
        libraryCase{"nylon", "cableType1.library = nylon;\ncableType1.nominalDiameter = 0.16;\n",
                    16.5632, 0.136, 2.56e7, 5.12e6, 1.2 / 0.85, 0.025 / 0.85, 1.0, 0.0}),
    [](const auto& info) { return std::string(info.param.label); });

// The mass and the volume-equivalent diameter of each kind must describe the
// same material: gamma0 / (pi D^2 / 4) is the density of steel (7850 kg/m^3,
// for chain and wire alike), polyester (1380) or nylon (1140), within 1.5 %.
// A wrong mass or volume factor in the table shows here, independently of the
// hand values above, and at every size.
TEST(lineLibrary, massAndVolumeOfEveryKindGiveItsMaterialDensity) {
    const struct {
        const char* kind;
        double density;
    } kinds[] = {{"studlessChain", 7850.0}, {"studlinkChain", 7850.0}, {"wireRope", 7850.0},
                 {"spiralStrand", 7850.0},  {"polyester", 1380.0},     {"nylon", 1140.0}};
    for (const auto& k : kinds)
        for (const char* d : {"0.05", "0.12"}) {
            tarvoTest::coutCapture out;
            std::unique_ptr<cableType> t = makeType(std::string("cableType1.library = ") + k.kind +
                                                    ";\ncableType1.nominalDiameter = " + d + ";\n");
            EXPECT_NEAR(t->m_rho / k.density, 1.0, 0.015) << k.kind << " at " << d << " m";
        }
}

TEST(lineLibrary, explicitKeysWinOverTheLibrary) {
    tarvoTest::coutCapture out;
    std::unique_ptr<cableType> t = makeType("cableType1.library = studlessChain;\n"
                                            "cableType1.nominalDiameter = 0.076;\n"
                                            "cableType1.gamma0 = 120;\n"
                                            "cableType1.diameter = 0.14;\n"
                                            "cableType1.CDn = 1.2;\n"
                                            "cableType1.CM = 0.8;\n"
                                            "cableType1.MBL = 6.0e6;\n"
                                            "cableType1.materialModel.type = asymptotic;\n"
                                            "cableType1.materialModel.EA = 5.0e8;\n");
    EXPECT_EQ(t->m_gamma0, 120.0);
    EXPECT_EQ(t->m_diameter, 0.14);
    EXPECT_EQ(t->m_CDn, 1.2);
    EXPECT_EQ(t->m_CMn, 0.8);
    EXPECT_EQ(t->m_MBL, 6.0e6);
    EXPECT_EQ(t->m_material->m_EA, 5.0e8);
    EXPECT_NE(dynamic_cast<asymptoticCable*>(t->m_material.get()), nullptr);
    // What was not given still comes from the library.
    EXPECT_TRUE(tarvoTest::near(t->m_CDt, 1.15 / 1.8, 0, 1e-12));
    EXPECT_EQ(t->m_CMt, 0.5);
    // The default law of a library line carries no compression.
    std::unique_ptr<cableType> plain = makeType("cableType1.library = polyester;\n"
                                                "cableType1.nominalDiameter = 0.16;\n");
    double T = 1.0;
    plain->m_material->getForce(-0.01, 0.0, T);
    EXPECT_EQ(T, 0.0);
}

TEST(lineLibrary, aTypeWithoutLibraryHasNoBreakingLoadUnlessGiven) {
    const std::string law = "cableType1.rho = 7800;\ncableType1.diameter = 0.1;\n"
                            "cableType1.materialModel.type = biLinear;\n"
                            "cableType1.materialModel.EA = 1e8;\n";
    EXPECT_EQ(makeType(law)->m_MBL, 0.0);
    EXPECT_EQ(makeType(law + "cableType1.MBL = 2.5e6;\n")->m_MBL, 2.5e6);
}

TEST(lineLibrary, anUnknownKindIsFatalWithTheChoices) {
    TARVO_EXPECT_FATAL(
        makeType("cableType1.library = chain;\ncableType1.nominalDiameter = 0.1;\n"),
        "cableType1\\.library = chain names no entry\\. Choices are:\n\tstudlessChain"
        "\n\tstudlinkChain\n\twireRope\n\tspiralStrand\n\tpolyester\n\tnylon");
}

TEST(lineLibrary, inputErrorsNameTheKey) {
    TARVO_EXPECT_FATAL(makeType("cableType1.library = nylon;\n"),
                       "Cannot find value of cableType1\\.nominalDiameter");
    TARVO_EXPECT_FATAL(
        makeType("cableType1.library = nylon;\ncableType1.nominalDiameter = -0.1;\n"),
        "cableType1\\.nominalDiameter = -0\\.1 is not valid");
    TARVO_EXPECT_FATAL(makeType("cableType1.library = studlessChain;\n"
                                "cableType1.nominalDiameter = 0.1;\ncableType1.grade = R7;\n"),
                       "cableType1\\.grade = R7 names no entry\\. Choices are:\n\tR3\n\tR3S");
    TARVO_EXPECT_FATAL(makeType("cableType1.library = nylon;\ncableType1.nominalDiameter = 0.16;\n"
                                "cableType1.MBL = 0;\n"),
                       "cableType1\\.MBL = 0 is not valid");
}

TEST(lineLibrary, aDiameterInMillimetresIsWarnedAbout) {
    tarvoTest::coutCapture out;
    makeType("cableType1.library = polyester;\ncableType1.nominalDiameter = 160;\n");
    EXPECT_NE(out.str().find("WARNING: cableType1.nominalDiameter = 160 m looks like millimetres"),
              std::string::npos)
        << out.str();
}

} // namespace
