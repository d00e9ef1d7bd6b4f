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

quasiStaticState* quasiStaticFactory::newQuasiStaticState(reader& r, cable* c,
                                                          environment& env) {
    const std::string key = c->m_key + ".IC.type";
    const std::string type = reader::read(r.input(), key, std::string("NOT FOUND"));
    if (type == "preStrain" || type == "prestrain" || type == "PreStrain" || type == "Prestrain")
        return new preStrainQuasiStaticState(r, c, env);
    if (type == "sine" || type == "halfSine" || type == "HalfSine" || type == "Halfsine" ||
        type == "halfsine")
        return new halfSineQuasiStaticState(r, c, env);
    if (type == "catenary" || type == "catenaryStatic" || type == "CatenaryStatic" ||
        type == "catenarystatic" || type == "Catenarystatic")
        return new catenaryQuasiStaticState(r, c, env);
    if (type == "freeHanging" || type == "freehanging" || type == "vertical" ||
        type == "verticalHanging")
        return new freeHangingQuasiStaticState(r, c, env);
    std::cout << "Fatal error: Unknown initial condition solver type defined in " << key << " = "
              << type << std::endl
              << "Choices are: \n"
              << "\t  preStrain \n"
              << "\t  sine \n"
              << "\t  catenary \n"
              << "\t  verticalHanging \n"
              << std::endl;
    std::exit(1);
}
