/*
 * Turns the condition names found in the input into objects by looking up each name's mode in a
 * map of maker functions. A namespace-scope initialiser fills the map, and initiateBCs then passes
 * each name through createBC, which calls the matching maker or throws.
 */
#include "bc/bcFactory.h"

#include <cstdlib>
#include <iostream>

#include "bc/boundaryCondition.h"
#include "bc/externalRigidBodyBC.h"
#include "bc/fixedBC.h"
#include "bc/quadraticInterpolationBC.h"
#include "bc/sineBC.h"
#include "io/reader.h"
#include "io/tarvoError.h"

// The function-local static is constructed on the first call, so makeRegistry can run during
// static initialisation whatever the order of other globals.
std::map<std::string, bcFactory::maker>& bcFactory::getRegistry() {
    static std::map<std::string, maker> registry;
    return registry;
}

bool bcFactory::makeRegistry() {
    std::map<std::string, maker>& reg = getRegistry();
    reg["fixed"] = &bcMaker<fixedBC>::create;
    reg["sine"] = &bcMaker<sineBC>::create;
    reg["quadraticInterpolation"] = &bcMaker<quadraticInterpolationBC>::create;
    reg["externalPoint"] = &bcMaker<quadraticInterpolationBC>::create;
    reg["externalRigidBody"] = &bcMaker<externalRigidBodyBC>::create;
    return true;
}

namespace {
const bool kindsRegistered = bcFactory::makeRegistry();
}

std::vector<std::unique_ptr<boundaryCondition>> bcFactory::initiateBCs(reader& r) {
    std::vector<std::unique_ptr<boundaryCondition>> conditions;
    for (const std::string& name : r.getKeys("bc")) {
        const std::string kind = reader::read(r.input(), name + ".mode", std::string());
        // If createBC throws, unwinding destroys the conditions already built, so no partial list
        // is returned.
        conditions.push_back(createBC(r, kind, name));
    }
    return conditions;
}

std::unique_ptr<boundaryCondition> bcFactory::createBC(reader& r, const std::string& kind,
                                                       const std::string& name) {
    std::map<std::string, maker>& reg = getRegistry();
    auto it = reg.find(kind);
    // Looking up with find matters: reg[kind] would insert a null maker for an unknown kind.
    if (it != reg.end()) return it->second(r, name);

    std::cout << "FATAL ERROR: No matching bc mode for " << kind << std::endl;
    std::cout << "Choices are: \n";
    for (auto k = reg.rbegin(); k != reg.rend(); ++k)
        std::cout << "\t" << k->first << "\n";
    std::cout << std::flush;
    throw tarvoError("No matching bc mode for " + kind);
}
