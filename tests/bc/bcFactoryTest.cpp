// The registry of condition kinds: creation of the "bc" objects of an input
// and the stop on an unknown kind.
#include "bc/bcFactory.h"

#include <memory>
#include <string>
#include <vector>

#include "bc/boundaryCondition.h"
#include "bc/fixedBC.h"
#include "bc/quadraticInterpolationBC.h"
#include "bc/sineBC.h"
#include "bcTestUtils.h"

namespace {

// The keys name five objects, but bcx has no number after bc and yields no condition, so four are
// expected. They come in the order of the text (3, 1, 7, 2), not sorted by number. The mode
// externalPoint gives the same class as quadraticInterpolation.
TEST(bcFactory, createsOneConditionPerBcObjectInInputOrder) {
    bcTest::inputFile in("bc3.mode = sine;\nbc3.vertex = 3;\n"
                         "bc1.mode = fixed;\nbc1.vertex = 1;\n"
                         "bc7.mode = quadraticInterpolation;\nbc7.vertex = 7;\n"
                         "bc2.mode = externalPoint;\nbc2.vertex = 2;\n"
                         "bcx.mode = fixed;\n");
    std::vector<std::unique_ptr<boundaryCondition>> owned = bcFactory::initiateBCs(in.r);
    ASSERT_EQ(owned.size(), 4u);
    EXPECT_EQ(owned[0]->name(), "bc3");
    EXPECT_NE(dynamic_cast<sineBC*>(owned[0].get()), nullptr);
    EXPECT_EQ(owned[1]->name(), "bc1");
    EXPECT_NE(dynamic_cast<fixedBC*>(owned[1].get()), nullptr);
    EXPECT_EQ(owned[2]->name(), "bc7");
    EXPECT_NE(dynamic_cast<quadraticInterpolationBC*>(owned[2].get()), nullptr);
    EXPECT_EQ(owned[3]->name(), "bc2");
    EXPECT_NE(dynamic_cast<quadraticInterpolationBC*>(owned[3].get()), nullptr);
    // The input gives each condition the vertex number found in its name, so bc7 without its two
    // letters must equal vertex 7. A condition that had read another object's keys would differ
    // here.
    for (size_t i = 0; i < owned.size(); ++i)
        EXPECT_EQ(owned[i]->vertex(), std::stoi(owned[i]->name().substr(2)));
}

// The stop message lists every registered kind in descending name order.
std::string stopMessage(const std::string& kind) {
    std::string text = "^FATAL ERROR: No matching bc mode for " + kind + "\nChoices are: \n";
    const auto& reg = bcFactory::getRegistry();
    // The array is already in descending order and unregistered kinds are skipped. A newly
    // registered kind needs its place here too, or the expected text falls short of the full list.
    for (const char* k :
         {"sine", "quadraticInterpolation", "fixed", "externalRigidBody", "externalPoint"})
        if (reg.count(k)) text += std::string("\t") + k + "\n";
    return text + "$";
}

TEST(bcFactory, registersThePrescribedKinds) {
    const auto& reg = bcFactory::getRegistry();
    for (const char* k : {"fixed", "sine", "quadraticInterpolation", "externalPoint"})
        EXPECT_EQ(reg.count(k), 1u) << k;
}

// Kinds are matched by case: Fixed is refused although fixed is registered.
TEST(bcFactory, unknownKindListsTheChoicesAndStops) {
    bcTest::inputFile in("bc1.vertex = 1;\n");
    TARVO_EXPECT_FATAL(bcFactory::createBC(in.r, "Fixed", "bc1"), stopMessage("Fixed"));
}

// The vertex key alone makes bc1 a condition, so its absent mode ends in the same stop, with
// nothing after "for".
TEST(bcFactory, missingModeIsAnEmptyKind) {
    bcTest::inputFile in("bc1.vertex = 1;\n");
    TARVO_EXPECT_FATAL(bcFactory::initiateBCs(in.r), stopMessage(""));
}

} // namespace
