/*
 * Turns the configured name into a limiter that the caller owns. Every branch that returns yields
 * an object, so callers can limit without testing for null.
 */
#include "adapt/limiterFactory.h"

#include <iostream>
#include <string>

#include "adapt/barthJespersen.h"
#include "adapt/generalisedMinMod.h"
#include "adapt/limiter.h"
#include "adapt/sineLim.h"
#include "io/reader.h"

std::unique_ptr<limiter> limiterFactory::create(reader& in) {
    const std::string type = reader::read(in.input(), "slopeLimiter.type", std::string("empty"));
    // Both names build the same class, so theta also applies to "minMod".
    if (type == "minMod" || type == "generalisedMinMod")
        return std::make_unique<generalisedMinMod>(
            reader::read(in.input(), "slopeLimiter.theta", 1.0));
    if (type == "bj" || type == "barthJespersen") return std::make_unique<barthJespersen>();
    if (type == "sin" || type == "sineLim") return std::make_unique<sineLim>();
    // An absent key reads as "empty" and stays silent; an unknown name is reported, then the run
    // continues unlimited.
    if (type != "empty")
        std::cout << "WARNING: slopeLimiter.type = " << type
                  << " is not a slope limiter (choices: minMod, generalisedMinMod, bj, "
                     "barthJespersen, sin, sineLim). No slope limiting is applied."
                  << std::endl;
    return std::make_unique<limiter>();
}
