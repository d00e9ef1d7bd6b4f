#include "api/tarvo.h"

#include <cstdlib>
#include <iostream>

#include "io/reader.h"

namespace {

[[noreturn]] void coreNotAvailable(const std::string& what) {
    std::cout << "FATAL ERROR: The simulation core (mooring system and time loop) is not "
                 "available in this build of tarvo: "
              << what << std::endl;
    std::exit(1);
}

} // namespace

tarvo::tarvo() {}

tarvo::tarvo(int argc, const char** argv) {
    reader input(argc, argv);
    m_outputName = input.outputname();
    // Next: the time scheme from the input, then the mooring system set up at
    // the scheme's start time, its first record, and the scheme's whole loop.
    coreNotAvailable("the run was set up in " + m_outputName + " but cannot be simulated.");
}

tarvo::tarvo(std::vector<std::string> options, std::vector<std::string>& names, double& t0,
             std::vector<double>& x0, int unused) {
    setup(std::move(options), names, t0, x0, unused);
}

tarvo::~tarvo() {
    close();
}

void tarvo::setup(std::vector<std::string> options, std::vector<std::string>&, double&,
                  std::vector<double>&, int) {
    reader input(options);
    m_outputName = input.outputname();
    std::cout << "output name is: " << m_outputName << std::endl;
    // Next: the time scheme, the mooring system, the coupling map with the
    // condition names, x0 and t0, the start state at the lagged start time,
    // its first record and the saved state.
    std::cout << "WARNING: The simulation core is not available in this build of tarvo: this "
                 "instance holds no mooring system and cannot be solved."
              << std::endl;
}

std::vector<double>& tarvo::solve(double, const std::vector<double>&) {
    coreNotAvailable("no line forces can be computed.");
}

std::vector<double>& tarvo::solve(double, double t, const std::vector<double>& X) {
    return solve(t, X);
}

int tarvo::numberOfPoints() const {
    return 0;
}

void tarvo::getPositions(double*) const {}

void tarvo::setFlow(double, const double*, const double*, const double*) {}

void tarvo::close() {
    // The coupling history and the system's result files are closed and
    // cleaned here once they exist; nothing is open before.
}
