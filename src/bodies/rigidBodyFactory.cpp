/*
 * Turns the body kind named in the input into a new body: makeRegistry fills a map from kind to
 * maker during static initialisation, and create looks the kind up and calls the maker it finds. A
 * kind that is not in the map prints the registered names and throws.
 */
#include "bodies/rigidBodyFactory.h"

#include <cstdlib>
#include <iostream>

#include "bodies/rigidCylinder.h"
#include "bodies/rigidPoint.h"
#include "io/reader.h"
#include "io/tarvoError.h"

std::map<std::string, rigidBodyFactory::maker>& rigidBodyFactory::getRegistry() {
    // Constructed on the first call, so the initialiser of kindsRegistered can fill it whatever
    // the order in which source files are initialised.
    static std::map<std::string, maker> registry;
    return registry;
}

bool rigidBodyFactory::makeRegistry() {
    std::map<std::string, maker>& reg = getRegistry();
    reg["point"] = &rbMaker<rigidPoint>::create;
    reg["cylinder"] = &rbMaker<rigidCylinder>::create;
    return true;
}

namespace {
const bool kindsRegistered = rigidBodyFactory::makeRegistry();
}

std::unique_ptr<dynamicRigidBody> rigidBodyFactory::create(reader& input, const std::string& name) {
    const std::string kind = reader::read(input.input(), name + ".type", "point");
    std::map<std::string, maker>& reg = getRegistry();
    auto it = reg.find(kind);
    if (it != reg.end()) return it->second(input, name);

    std::cout << "FATAL ERROR: No rigid body type named " << kind << std::endl;
    std::cout << "Choices are: \n";
    for (auto k = reg.rbegin(); k != reg.rend(); ++k)
        std::cout << "\t" << k->first << "\n";
    std::cout << std::flush;
    throw tarvoError("No rigid body type named " + kind);
}
