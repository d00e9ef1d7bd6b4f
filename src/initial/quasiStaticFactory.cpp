/*
 * Maps the cable's type string to a concrete state and hands it back as an owning base pointer.
 * Construction already loads the shape into the cable, so the cable's ends and material must be in
 * place before the call.
 */
#include "initial/quasiStaticFactory.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "cable/cable.h"
#include "initial/catenaryQuasiStaticState.h"
#include "initial/freeHangingQuasiStaticState.h"
#include "initial/halfSineQuasiStaticState.h"
#include "initial/preStrainQuasiStaticState.h"
#include "io/reader.h"
#include "io/tarvoError.h"

std::unique_ptr<quasiStaticState> quasiStaticFactory::newQuasiStaticState(reader& r, cable* c,
                                                                          environment& env) {
    const std::string key = c->m_key + ".IC.type";
    // An absent key yields a default that matches no branch, so it ends in the same error as an
    // unknown name.
    const std::string type = reader::read(r.input(), key, std::string("NOT FOUND"));
    if (type == "preStrain" || type == "prestrain" || type == "PreStrain" || type == "Prestrain")
        return std::make_unique<preStrainQuasiStaticState>(r, c, env);
    // Comparison is exact and case-sensitive: "halfsine" matches, while "Sine" falls through to
    // the error.
    if (type == "sine" || type == "halfSine" || type == "HalfSine" || type == "Halfsine" ||
        type == "halfsine")
        return std::make_unique<halfSineQuasiStaticState>(r, c, env);
    if (type == "catenary" || type == "catenaryStatic" || type == "CatenaryStatic" ||
        type == "catenarystatic" || type == "Catenarystatic")
        return std::make_unique<catenaryQuasiStaticState>(r, c, env);
    if (type == "freeHanging" || type == "freehanging" || type == "vertical" ||
        type == "verticalHanging")
        return std::make_unique<freeHangingQuasiStaticState>(r, c, env);
    // Lists one spelling per state, not the aliases; a new type needs both a branch above and an
    // entry here.
    std::cout << "Fatal error: Unknown initial condition solver type defined in " << key << " = "
              << type << std::endl
              << "Choices are: \n"
              << "\t  preStrain \n"
              << "\t  sine \n"
              << "\t  catenary \n"
              << "\t  verticalHanging \n"
              << std::endl;
    // Throwing means the caller never receives a null state.
    throw tarvoError("Unknown initial condition solver type defined in " + key + " = " + type);
}
