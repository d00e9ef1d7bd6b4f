/*
 * Turns a law name from the input into a newly built material law. A namespace-scope constant
 * fills the shared map during static initialisation, and later calls to create look the name up
 * and run the maker found there. An unknown name lists the choices and throws.
 */
#include "material/materialFactory.h"

#include <cstdlib>
#include <iostream>

#include "io/tarvoError.h"
#include "material/asymptoticCable.h"
#include "material/biLinearCable.h"
#include "material/exponentialCable.h"
#include "material/linearisedCable.h"
#include "material/materialModel.h"
#include "material/polynomialCable.h"

std::map<std::string, materialFactory::maker>& materialFactory::getRegistry() {
    // A function-local static is constructed on the first call, so the map exists even when static
    // initialisation is what asks for it.
    static std::map<std::string, maker> registry;
    return registry;
}

bool materialFactory::makeRegistry() {
    std::map<std::string, maker>& reg = getRegistry();
    // Three names lead to the same class; entering a name again would just overwrite its maker.
    reg["biLinear"] = &materialMaker<biLinearCable>::create;
    reg["bilinear"] = &materialMaker<biLinearCable>::create;
    reg["compound"] = &materialMaker<biLinearCable>::create;
    reg["linearised"] = &materialMaker<linearisedCable>::create;
    reg["asymptotic"] = &materialMaker<asymptoticCable>::create;
    reg["exponential"] = &materialMaker<exponentialCable>::create;
    reg["polynomial"] = &materialMaker<polynomialCable>::create;
    return true;
}

namespace {
const bool lawsRegistered = materialFactory::makeRegistry();
}

std::unique_ptr<materialModel> materialFactory::create(reader& r, const std::string& type,
                                                       const std::string& prefix,
                                                       double defaultEA) {
    std::map<std::string, maker>& reg = getRegistry();
    // find, unlike operator[], does not insert a null maker for an unknown name.
    auto it = reg.find(type);
    if (it != reg.end()) return it->second(r, prefix, defaultEA);

    std::cout << "FATAL ERROR: No material model named " << type << "\n"
              << "Choices are: \n";
    for (auto name = reg.rbegin(); name != reg.rend(); ++name)
        std::cout << "\t" << name->first << "\n";
    std::cout << std::flush;
    throw tarvoError("No material model named " + type);
}
