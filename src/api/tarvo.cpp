#include "api/tarvo.h"

#include <sys/resource.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "io/printer.h"
#include "io/reader.h"
#include "system/tarvoObject.h"
#include "time/AB3.h"
#include "time/timeStepScheme.h"
#include "time/timeStepSchemeFactory.h"

namespace {

// A system of many lines keeps 8 result files open per line: the soft limit
// on open files (often 1024) is raised to the hard limit before anything is
// opened. Whether that suffices is checked when the result files are opened.
void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

tarvo::tarvo() : m_system(0), m_scheme(nullptr), m_savedSchemeSteps(0) {}

tarvo::tarvo(int argc, const char** argv) : m_system(0), m_scheme(nullptr), m_savedSchemeSteps(0) {
    raiseOpenFileLimit();
    reader input(argc, argv);
    m_outputName = input.outputname();
    // The scheme comes first: it fixes the stage count of every staged object.
    m_scheme = timeStepSchemeFactory::create(input);
    std::cout << "Initialising mooring system... " << std::endl;
    m_system.setup(input, m_scheme->m_startTime);
    // A restart goes on from the time of the record it read.
    m_scheme->m_startTime = m_scheme->m_lastPrintTime = m_system.m_startTime;
    m_system.m_summary.start(m_system);
    m_system.print(m_scheme->m_startTime);
    input.warnUnreadKeys();
    std::cout << "Starting time loop... " << std::endl;
    const double t = m_scheme->solve(m_system);
    std::cout << "simulation ended at t = " << t << " s." << std::endl;
    m_system.m_summary.finish(m_outputName);
}

tarvo::tarvo(std::vector<std::string> options, std::vector<std::string>& names, double& t0,
             std::vector<double>& x0, int unused)
    : m_system(0), m_scheme(nullptr), m_savedSchemeSteps(0) {
    setup(std::move(options), names, t0, x0, unused);
}

tarvo::~tarvo() {
    close();
    delete m_scheme;
}

void tarvo::setup(std::vector<std::string> options, std::vector<std::string>& names, double& t0,
                  std::vector<double>& x0, int) {
    raiseOpenFileLimit();
    reader input(options);
    m_outputName = input.outputname();
    std::cout << "output name is: " << m_outputName << std::endl;
    m_scheme = timeStepSchemeFactory::create(input);
    std::cout << "Initialising mooring system" << std::endl;
    m_system.initialise(input);
    // The conditions' values at the start time come from the map's first coefficients.
    m_map.init(input, m_system.m_conditions, names, x0, t0);
    const double b = m_map.m_staggerFraction;
    const double ts = (1.0 - b) * m_map.m_t2 + b * m_map.m_t1;
    m_system.setStartState(input, ts);
    m_system.print(ts);
    saveState();
    // tarvoInit reads the API keys from the input file itself.
    input.warnUnreadKeys({"API.bcNames", "API.output", "API.reboot"});
}

std::vector<double>& tarvo::solve(double t, const std::vector<double>& X) {
    m_map.set(t, X);
    const double b = m_map.m_staggerFraction;
    const double tA = b * m_map.m_t0 + (1.0 - b) * m_map.m_t1;
    const double tB = (1.0 - b) * m_map.m_t2 + b * m_map.m_t1;
    m_scheme->solve(m_system, tA, tB);
    print();
    return m_map.outputValues();
}

std::vector<double>& tarvo::solve(double tPrev, double t, const std::vector<double>& X) {
    // Written so that a previous time that is not a number repeats the step.
    if (tPrev >= (m_map.m_t1 + m_map.m_t2) * 0.5)
        saveState();
    else
        loadState();
    return solve(t, X);
}

void tarvo::saveState() {
    m_map.saveState();
    for (tarvoObject* object : m_system.m_stagedObjects)
        object->saveState();
    // AB3 combines the derivatives of earlier steps: a repeated step must see those
    // of the steps before it, not those of the rejected iterate.
    if (const AB3* ab = dynamic_cast<const AB3*>(m_scheme)) {
        m_savedSchemeSteps = ab->m_steps;
        m_savedDerivatives.resize(m_system.m_stagedObjects.size());
        for (std::size_t i = 0; i < m_system.m_stagedObjects.size(); ++i)
            m_savedDerivatives[i] = m_system.m_stagedObjects[i]->m_qDotStore;
    }
}

void tarvo::loadState() {
    m_map.loadState();
    for (tarvoObject* object : m_system.m_stagedObjects)
        object->loadState();
    if (AB3* ab = dynamic_cast<AB3*>(m_scheme)) {
        ab->m_steps = m_savedSchemeSteps;
        const std::size_t n = std::min(m_savedDerivatives.size(), m_system.m_stagedObjects.size());
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<double>& store = m_system.m_stagedObjects[i]->m_qDotStore;
            // The store keeps its size (and so its stage pointers) for good.
            if (store.size() == m_savedDerivatives[i].size())
                std::copy(m_savedDerivatives[i].begin(), m_savedDerivatives[i].end(),
                          store.begin());
        }
    }
}

void tarvo::print() {
    m_map.print();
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
    m_map.printClose(m_outputName);
    m_system.printCloseAndClean(m_outputName);
}
