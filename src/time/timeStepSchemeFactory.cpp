/*
 * Turns the scheme name in the input into a newly built time integrator owned by the caller,
 * passing the same reader on to the chosen scheme's constructor.
 */
#include "time/timeStepSchemeFactory.h"

#include <iostream>
#include <string>

#include "io/reader.h"
#include "time/AB3.h"
#include "time/RK3.h"
#include "time/RK45.h"
#include "time/SDIRK2.h"
#include "time/eulerFwd.h"

std::unique_ptr<timeStepScheme> timeStepSchemeFactory::create(reader& in) {
    // Serves as the fallback of the next read, so with neither key given the name stays NOT FOUND
    // and matches no branch below.
    const std::string first = reader::read(in.input(), "time.scheme", std::string("NOT FOUND"));
    const std::string name = reader::read(in.input(), "timeStepScheme", first);
    // Matching is exact and case-sensitive: "rk3" misses every branch and gets RK3 only through
    // the fallback.
    if (name == "eulerFwd") {
        std::cout << "Selecting explicit scheme Euler fwd " << std::endl;
        return std::make_unique<eulerFwd>(in);
    }
    if (name == "RK3") {
        std::cout << "Selecting explicit scheme RK3 , 3 stage SSP" << std::endl;
        return std::make_unique<RK3>(in);
    }
    if (name == "RK45") {
        std::cout << "Selecting explicit scheme RK4 , 5 stage SSP " << std::endl;
        return std::make_unique<RK45>(in);
    }
    if (name == "AB3") {
        std::cout << "Selecting Adams-Bashford explicit scheme AB3 " << std::endl;
        return std::make_unique<AB3>(in);
    }
    if (name == "SDIRK2") {
        std::cout << "Selecting implicit scheme SDIRK2 , 2 stage L-stable" << std::endl;
        return std::make_unique<SDIRK2>(in);
    }
    // An unknown name does not stop the run: "SDIRK" would continue with explicit RK3, and only
    // this message shows it.
    std::cout << "WARNING: time.scheme " << name
              << " is not a valid option. RK3 chosen by default instead" << std::endl;
    return std::make_unique<RK3>(in);
}
