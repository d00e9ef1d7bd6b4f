// The registry of material laws: exact names and the stop on an unknown name.
#include "material/materialFactory.h"

#include <memory>
#include <string>

#include "io/reader.h"
#include "material/asymptoticCable.h"
#include "material/biLinearCable.h"
#include "material/exponentialCable.h"
#include "material/linearisedCable.h"
#include "material/polynomialCable.h"
#include "testUtils.h"

namespace {

// Members are destroyed in reverse order, so the reader with its open file goes before the
// directory that holds the file. Keep dir declared first.
struct inputFile {
    tarvoTest::tempDir dir;
    reader r;
    explicit inputFile(const std::string& text) { r.input().open(dir.write("input.m", text)); }
};

template <class T> bool makes(const std::string& name) {
    // C is there for the polynomial law, which stops the run when it has no coefficients.
    inputFile in("type1.EA = 5;\ntype1.C = 1;\n");
    std::unique_ptr<materialModel> law(materialFactory::create(in.r, name, "type1"));
    EXPECT_DOUBLE_EQ(law->m_EA, 5.0) << name; // read under the given prefix
    return dynamic_cast<T*>(law.get()) != nullptr;
}

TEST(materialFactory, everyNameMakesItsLaw) {
    EXPECT_TRUE(makes<biLinearCable>("biLinear"));
    EXPECT_TRUE(makes<biLinearCable>("bilinear"));
    EXPECT_TRUE(makes<biLinearCable>("compound"));
    EXPECT_TRUE(makes<linearisedCable>("linearised"));
    EXPECT_TRUE(makes<asymptoticCable>("asymptotic"));
    EXPECT_TRUE(makes<exponentialCable>("exponential"));
    EXPECT_TRUE(makes<polynomialCable>("polynomial"));
    // Seven names for five classes, as three of them make a biLinearCable. Registering another
    // name changes this count.
    EXPECT_EQ(materialFactory::getRegistry().size(), 7u);
}

class materialFactoryUnknown : public ::testing::TestWithParam<const char*> {};

TEST_P(materialFactoryUnknown, listsChoicesInReverseOrderAndStops) {
    inputFile in("type1.EA = 5;\n");
    const std::string name = GetParam();
    // The list is in reverse byte order: capital L sorts before small l, so bilinear is printed
    // ahead of biLinear. The name goes into the pattern as it is, so a new case with special
    // pattern characters would have to be escaped.
    TARVO_EXPECT_FATAL(materialFactory::create(in.r, name, "type1"),
                       "^FATAL ERROR: No material model named " + name +
                           "\nChoices are: \n\tpolynomial\n\tlinearised\n\texponential\n"
                           "\tcompound\n\tbilinear\n\tbiLinear\n\tasymptotic\n$");
}

// Names are matched exactly: a different case or an empty name is unknown.
INSTANTIATE_TEST_SUITE_P(names, materialFactoryUnknown,
                         ::testing::Values("", "Bilinear", "chain", "polynomial "),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

} // namespace
