#include "api/tarvo.h"

#include <cstdlib>
#include <iostream>

tarvo::tarvo() {}

tarvo::tarvo(int, const char**) {
    std::cout << "FATAL ERROR: The simulation core is not available in this build of tarvo."
              << std::endl;
    std::exit(1);
}

tarvo::~tarvo() { close(); }

void tarvo::close() {}
