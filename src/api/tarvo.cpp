#include "api/tarvo.h"

#include <iostream>

#include "io/printer.h"
#include "io/reader.h"
#include "system/tarvoObject.h"
#include "time/timeStepScheme.h"
#include "time/timeStepSchemeFactory.h"

tarvo::tarvo() : m_system(0), m_scheme(nullptr) {}

tarvo::tarvo(int argc, const char** argv) : m_system(0), m_scheme(nullptr) {
    reader input(argc, argv);
    m_outputName = input.outputname();
    // The scheme comes first: it fixes the stage count of every staged object.
    m_scheme = timeStepSchemeFactory::create(input);
    std::cout << "Initialising mooring system... " << std::endl;
    m_system.setup(input, m_scheme->m_startTime);
    // A restart goes on from the time of the record it read.
    m_scheme->m_startTime = m_scheme->m_lastPrintTime = m_system.m_startTime;
    m_system.print(m_scheme->m_startTime);
    input.warnUnreadKeys();
    std::cout << "Starting time loop... " << std::endl;
    const double t = m_scheme->solve(m_system);
    std::cout << "simulation ended at t = " << t << " s." << std::endl;
}

tarvo::tarvo(std::vector<std::string> options, std::vector<std::string>& names, double& t0,
             std::vector<double>& x0, int unused)
    : m_system(0), m_scheme(nullptr) {
    setup(std::move(options), names, t0, x0, unused);
}

tarvo::~tarvo() {
    close();
    delete m_scheme;
}

void tarvo::setup(std::vector<std::string> options, std::vector<std::string>&, double& t0,
                  std::vector<double>&, int) {
    reader input(options);
    m_outputName = input.outputname();
    std::cout << "output name is: " << m_outputName << std::endl;
    m_scheme = timeStepSchemeFactory::create(input);
    std::cout << "Initialising mooring system" << std::endl;
    m_system.initialise(input);
    // Without the coupling map the lagged start time is the start time itself.
    const double ts = t0;
    m_system.setStartState(input, ts);
    m_system.print(ts);
    saveState();
    // tarvoInit reads the API keys from the input file itself.
    input.warnUnreadKeys({"API.bcNames", "API.output", "API.reboot"});
    std::cout << "WARNING: Coupled stepping is not available in this version of tarvo: this "
                 "instance gives probe point positions but cannot be solved."
              << std::endl;
}

std::vector<double>& tarvo::solve(double, const std::vector<double>&) {
    printer::fatalError("Coupled stepping is not available in this version of tarvo: no line "
                        "forces can be computed for the coupled conditions.");
}

std::vector<double>& tarvo::solve(double, double t, const std::vector<double>& X) {
    return solve(t, X);
}

void tarvo::saveState() {
    for (tarvoObject* object : m_system.m_stagedObjects) object->saveState();
}

void tarvo::loadState() {
    for (tarvoObject* object : m_system.m_stagedObjects) object->loadState();
}

int tarvo::numberOfPoints() const {
    return m_system.m_nPoints;
}

void tarvo::getPositions(double* points) {
    m_system.getQuadPoints(points);
}

void tarvo::setFlow(double t, const double* velocity, const double* acceleration,
                    const double* density) {
    m_system.setExternalFlow(t, velocity, acceleration, density);
}

void tarvo::close() {
    m_system.printCloseAndClean(m_outputName);
}
