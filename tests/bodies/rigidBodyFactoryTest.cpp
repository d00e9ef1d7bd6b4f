// The body registry: kinds registered at load time, the default kind and the
// stop message for an unknown kind.
#include "bodies/rigidBodyFactory.h"

#include <memory>

#include "bodies/rigidCylinder.h"
#include "bodies/rigidPoint.h"
#include "bodyTestUtils.h"

namespace {

using bodyTest::inputFile;

TEST(rigidBodyFactory, pointAndCylinderAreRegisteredAtLoad) {
    const auto& reg = rigidBodyFactory::getRegistry();
    // The exact count means that adding a kind to the registry makes this test fail until the
    // number and the names below are extended.
    ASSERT_EQ(reg.size(), 2u);
    EXPECT_EQ(reg.count("point"), 1u);
    EXPECT_EQ(reg.count("cylinder"), 1u);
}

TEST(rigidBodyFactory, createsTheKindNamedByType) {
    bodyTest::setGlobals();
    inputFile in("rb1.vertex = 1;\nrb1.mass = 1;\nrb1.volume = 1;\n"
                 "rb2.type = cylinder;\nrb2.vertex = 2;\nrb2.mass = 1;\nrb2.volume = 1;\n"
                 "rb2.h = 1;\nrb2.I = [1 1];\n");
    // create hands over a raw pointer, so the unique_ptr takes ownership and deletes the body. The
    // dynamic_casts below yield null for a body of another class, which is how the chosen kind is
    // told apart.
    std::unique_ptr<dynamicRigidBody> point(rigidBodyFactory::create(in.r, "rb1"));
    std::unique_ptr<dynamicRigidBody> cyl(rigidBodyFactory::create(in.r, "rb2"));
    EXPECT_NE(dynamic_cast<rigidPoint*>(point.get()), nullptr); // "point" is the default
    EXPECT_NE(dynamic_cast<rigidCylinder*>(cyl.get()), nullptr);
    EXPECT_EQ(cyl->m_name, "rb2");
}

TEST(rigidBodyFactory, unknownKindListsTheChoices) {
    bodyTest::setGlobals();
    inputFile in("rb1.type = sphere;\nrb1.vertex = 1;\nrb1.mass = 1;\nrb1.volume = 1;\n");
    // The expected text lists point before cylinder, which is not alphabetical, so it also pins
    // the order in which the registry is walked.
    TARVO_EXPECT_FATAL(rigidBodyFactory::create(in.r, "rb1"),
                       tarvoTest::literal("FATAL ERROR: No rigid body type named sphere\n"
                                          "Choices are: \n\tpoint\n\tcylinder\n"));
}

} // namespace
