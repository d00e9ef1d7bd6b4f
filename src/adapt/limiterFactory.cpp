#include "adapt/limiterFactory.h"

#include <iostream>
#include <string>

#include "adapt/barthJespersen.h"
#include "adapt/generalisedMinMod.h"
#include "adapt/limiter.h"
#include "adapt/sineLim.h"
#include "io/reader.h"

limiter* limiterFactory::create(reader& in) {
    const std::string type = reader::read(in.input(), "slopeLimiter.type", std::string("empty"));
    if (type == "minMod" || type == "generalisedMinMod")
        return new generalisedMinMod(reader::read(in.input(), "slopeLimiter.theta", 1.0));
    if (type == "bj" || type == "barthJespersen") return new barthJespersen();
    if (type == "sin" || type == "sineLim") return new sineLim();
    if (type != "empty")
        std::cout << "WARNING: slopeLimiter.type = " << type
                  << " is not a slope limiter (choices: minMod, generalisedMinMod, bj, "
                     "barthJespersen, sin, sineLim). No slope limiting is applied."
                  << std::endl;
    return new limiter();
}
