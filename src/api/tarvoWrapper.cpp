#include "api/tarvoWrapper.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "api/tarvo.h"
#include "io/reader.h"

std::vector<tarvo*> globalTarvoPtr;
std::vector<bool> globalTarvosOpen;
std::vector<std::vector<double>> globalInVals;
std::vector<std::vector<double>> globalForces;

extern "C" {
TARVO_EXPORT bool globalIsInitialised = false;
}

namespace {

void warnNotAvailable(int index) {
    std::cout << "WARNING: No tarvo index " << index << " available. Nothing to be done. "
              << std::endl;
}

// A null array where values are to be read or written would crash the caller's
// process without a word.
void requireArray(const void* array, std::size_t count, const char* function, const char* what) {
    if (array || count == 0) return;
    std::cout << "FATAL ERROR in " << function << ": The array of " << what << " is a null "
              << "pointer, but " << count << " values are exchanged through it." << std::endl;
    std::exit(1);
}

} // namespace

std::vector<std::string> tarvoApiOptions(const std::string& inputFile,
                                         std::vector<std::string>& names) {
    std::vector<std::string> options{"-f", inputFile};
    // A directory, FIFO or device is refused before it is read.
    reader::requireRegularFile(inputFile, "input file");
    // A file that cannot be opened reads every key as absent; the driver's
    // set-up then reports the missing input file.
    std::ifstream in(inputFile, std::ios::in | std::ios::binary);
    reader::read(in, "API.bcNames", names);
    std::string output;
    if (reader::read(in, "API.output", output)) {
        options.push_back("-o");
        options.push_back(output);
    }
    std::string reboot = "yes";
    reader::read(in, "API.reboot", reboot);
    if (reboot == "yes") {
        options.push_back("-startState");
    } else if (reboot != "no") {
        options.push_back("-startState");
        options.push_back(reboot);
    }
    return options;
}

extern "C" {

bool globalTarvoTestIndex(int index) {
    return static_cast<unsigned>(index) < globalTarvosOpen.size() && globalTarvosOpen[index];
}

int tarvoInit(const char* inputFile, int n, const double* x0, double t0) {
    if (!inputFile) {
        std::cout << "FATAL ERROR in tarvoInit: No input file name given." << std::endl;
        std::exit(1);
    }
    if (n < 0 || (n > 0 && !x0)) {
        std::cout << "FATAL ERROR in tarvoInit: Expected " << n
                  << " initial input values, but the count is negative or the values are "
                     "missing."
                  << std::endl;
        std::exit(1);
    }
    const int index = static_cast<int>(globalTarvosOpen.size());
    globalIsInitialised = true;
    globalInVals.resize(index + 1);
    globalForces.resize(index + 1);
    globalInVals[index].assign(n, 0.0);

    std::vector<std::string> names;
    std::vector<std::string> options = tarvoApiOptions(inputFile, names);
    for (int k = 0; k < n; ++k)
        globalInVals[index][k] = x0[k];

    double start = t0;
    tarvo* driver = new tarvo(options, names, start, globalInVals[index], 3);
    globalTarvoPtr.push_back(driver);
    globalTarvosOpen.push_back(true);
    return index;
}

void tarvoSolveIndex(const double* X, double* F, double tPrev, double t, int index) {
    if (!globalTarvoTestIndex(index)) {
        std::cout << " FATAL ERROR: Tarvo is not initialised properly. You requested a Tarvo "
                     "instance of "
                  << index << " but it is not available.\n There are " << globalTarvosOpen.size()
                  << "Tarvos available. \n Exiting." << std::endl;
        std::exit(1);
    }
    std::vector<double>& in = globalInVals[index];
    requireArray(X, in.size(), "tarvoSolve", "input values X");
    requireArray(F, globalTarvoPtr[index]->map().m_nOut, "tarvoSolve", "output values F");
    for (size_t k = 0; k < in.size(); ++k)
        in[k] = X[k];
    globalForces[index] = globalTarvoPtr[index]->solve(tPrev, t, in);
    const std::vector<double>& out = globalForces[index];
    for (size_t k = 0; k < out.size(); ++k)
        F[k] = out[k];
}

void tarvoSolve(const double* X, double* F, double tPrev, double t) {
    tarvoSolveIndex(X, F, tPrev, t, 0);
}

void tarvoCloseIndex(int index) {
    if (globalTarvoTestIndex(index)) {
        globalTarvosOpen[index] = false;
        delete globalTarvoPtr[index];
    } else if (static_cast<unsigned>(index) < globalTarvosOpen.size()) {
        std::cout << " WARNING: Tarvo instance number " << index << " has already been closed."
                  << std::endl;
    } else {
        std::cout << "WARNING: No Tarvo of number " << index
                  << "was started. Thus, it cannot be closed." << std::endl;
    }
}

void tarvoClose(void) {
    tarvoCloseIndex(0);
}

int tarvoGetNumberOfPointsIndex(int index) {
    if (!globalTarvoTestIndex(index)) {
        warnNotAvailable(index);
        return -1;
    }
    return globalTarvoPtr[index]->numberOfPoints();
}

int tarvoGetNumberOfPoints(void) {
    return tarvoGetNumberOfPointsIndex(0);
}

void tarvoGetPositionsIndex(int n, double* positions, int index) {
    if (!globalTarvoTestIndex(index)) {
        warnNotAvailable(index);
        return;
    }
    const int count = globalTarvoPtr[index]->numberOfPoints();
    if (n != count) {
        std::cout << "FATAL ERROR IN TARVOGETPOSITIONS: The number of points assigned in "
                     "external solver does not match the points in taarvo. "
                  << std::endl
                  << " External point count was : " << n << " and tarvo count was: " << count
                  << std::endl;
        std::exit(1);
    }
    requireArray(positions, 3 * static_cast<std::size_t>(count), "tarvoGetPositions", "positions");
    globalTarvoPtr[index]->getPositions(positions);
}

void tarvoGetPositions(int n, double* positions) {
    tarvoGetPositionsIndex(n, positions, 0);
}

void tarvoSetFlowIndex(int n, const double* velocity, const double* acceleration,
                       const double* density, double t, int index) {
    if (!globalTarvoTestIndex(index)) {
        warnNotAvailable(index);
        return;
    }
    const int count = globalTarvoPtr[index]->numberOfPoints();
    if (n != count) {
        std::cout << "FATAL ERROR IN TARVOSETFLOW: The number of points assigned in external "
                     "solver does not match the points in taarvo. "
                  << std::endl
                  << " external point count was : " << n << " and tarvo count was: " << count
                  << std::endl;
        std::exit(1);
    }
    const std::size_t values = 3 * static_cast<std::size_t>(count);
    requireArray(velocity, values, "tarvoSetFlow", "flow velocities");
    requireArray(acceleration, values, "tarvoSetFlow", "flow accelerations");
    requireArray(density, static_cast<std::size_t>(count), "tarvoSetFlow", "densities");
    globalTarvoPtr[index]->setFlow(t, velocity, acceleration, density);
}

void tarvoSetFlow(int n, const double* velocity, const double* acceleration, const double* density,
                  double t) {
    tarvoSetFlowIndex(n, velocity, acceleration, density, t, 0);
}

} // extern "C"
