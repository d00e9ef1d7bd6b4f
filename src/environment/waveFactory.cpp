/*
 * Turns the "wave.type" input into a wave model object. A map links each type name to a function
 * that builds the model from the reader; it is filled once during static initialization, and
 * create looks names up in it.
 */
#include "environment/waveFactory.h"

#include <cstdlib>
#include <iostream>

#include "environment/irregularWave.h"
#include "environment/regularWave.h"
#include "environment/waveModel.h"
#include "io/reader.h"
#include "io/tarvoError.h"

namespace {
const bool registered = waveFactory::makeRegistry();
}

std::map<std::string, waveFactory::maker>& waveFactory::getRegistry() {
    // Built on the first call, so it exists even when the initializer of registered runs before
    // other static objects.
    static std::map<std::string, maker> registry;
    return registry;
}

bool waveFactory::makeRegistry() {
    getRegistry()["regular"] = &waveMaker<regularWave>::create;
    getRegistry()["irregular"] = &waveMaker<irregularWave>::create;
    return true;
}

std::unique_ptr<waveModel> waveFactory::create(reader& input) {
    std::string type;
    // Without a "wave.type" entry the run gets the plain base model rather than an error.
    if (!reader::read(input.input(), "wave.type", type)) return std::make_unique<waveModel>(input);
    const auto& registry = getRegistry();
    auto it = registry.find(type);
    if (it == registry.end()) {
        std::cout << "FATAL ERROR: No wave model type named " << type << std::endl;
        std::cout << "Choices are: \n";
        // Reverse order of the sorted map lists regular before irregular.
        for (auto r = registry.rbegin(); r != registry.rend(); ++r)
            std::cout << "\t" << r->first << "\n";
        std::cout << std::flush;
        throw tarvoError("No wave model type named " + type);
    }
    return it->second(input);
}
