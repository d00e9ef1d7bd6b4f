#include "api/tarvoWrapper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "api/tarvo.h"
#include "io/reader.h"
#include "io/tarvoError.h"

std::deque<std::unique_ptr<tarvo>> globalTarvoPtr;
std::deque<bool> globalTarvosOpen;
std::deque<std::vector<double>> globalInVals;
std::deque<std::vector<double>> globalForces;

extern "C" {
TARVO_EXPORT bool globalIsInitialised = false;
}

namespace {

// Guards the four registry lists and globalIsInitialised.
std::mutex registryMutex;

// The message of the latest failed status call of this thread.
thread_local std::string lastError;

bool isOpen(int index) {
    return static_cast<unsigned>(index) < globalTarvosOpen.size() && globalTarvosOpen[index];
}

void warnNotAvailable(int index) {
    std::cout << "WARNING: No tarvo index " << index << " available. Nothing to be done. "
              << std::endl;
}

// Prints text as it stands and throws it (without its frame of blanks and line
// ends) as the error's message.
[[noreturn]] void fail(const std::string& text) {
    std::cout << text << std::endl;
    const std::size_t first = text.find_first_not_of(" \n\t");
    const std::size_t last = text.find_last_not_of(" \n\t");
    throw tarvoError(first == std::string::npos ? text : text.substr(first, last - first + 1));
}

// A null array where values are to be read or written would crash the caller's
// process without a word.
void requireArray(const void* array, std::size_t count, const char* function, const char* what) {
    if (array || count == 0) return;
    std::ostringstream text;
    text << "FATAL ERROR in " << function << ": The array of " << what << " is a null "
         << "pointer, but " << count << " values are exchanged through it.";
    fail(text.str());
}

// A value that is not a number or infinite would reach the lines and show only
// later, as a state that is not finite; it is refused where it comes in, naming
// the entry. Values below minimum (the densities) are refused as well.
void requireFinite(const double* values, std::size_t count, const char* function, const char* what,
                   const char* name, double minimum = -HUGE_VAL) {
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isfinite(values[i]) && values[i] >= minimum) continue;
        std::ostringstream text;
        text << "FATAL ERROR in " << function << ": The " << what << " hold " << name << "[" << i
             << "] = " << values[i]
             << (std::isfinite(values[i]) ? ", which is negative"
                                          : ", which is not a finite number")
             << ". Nothing was computed with it.";
        fail(text.str());
    }
}

// The driver of an open instance, or the warning and null.
tarvo* openDriverOrWarn(int index) {
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        if (isOpen(index)) return globalTarvoPtr[index].get();
    }
    warnNotAvailable(index);
    return nullptr;
}

// Takes the driver out of the registry, then destroys it (its result files are
// finalised) outside the lock: other instances go on meanwhile.
bool closeInstance(int index, bool finish = false) {
    std::unique_ptr<tarvo> driver;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        if (!isOpen(index)) return false;
        globalTarvosOpen[index] = false;
        driver = std::move(globalTarvoPtr[index]);
    }
    // A failure to finish a result file is the caller's error; the driver is
    // destroyed either way.
    if (finish) driver->finish();
    return true;
}

// The process that created each instance (entry i: instance i).
std::deque<pid_t> creators;

// Instances still open when the process ends normally are closed first, while
// everything they use at closing still exists: registered once the library's
// own static objects are all built, the handler runs before any of them is
// destroyed. A forked child (a death test, a host's helper process) shares the
// result files of its parent: the instances it inherited are abandoned, never
// closed, so that its end leaves the parent's files alone.
void closeAllAtExit() {
    const pid_t self = getpid();
    std::vector<int> own;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        // Kept reachable: abandoned on purpose, not leaked.
        static auto* abandoned = new std::deque<std::unique_ptr<tarvo>>();
        for (std::size_t i = 0; i < globalTarvoPtr.size(); ++i) {
            if (creators[i] == self)
                own.push_back(static_cast<int>(i));
            else if (globalTarvoPtr[i])
                abandoned->push_back(std::move(globalTarvoPtr[i]));
        }
    }
    for (int i : own)
        closeInstance(i);
}

// An input that exists but is no regular file (a directory, a FIFO, a device)
// cannot be read as one.
void requireRegularFile(const char* inputFile) {
    struct stat status {};
    if (stat(inputFile, &status) != 0 || S_ISREG(status.st_mode)) return;
    fail(std::string("FATAL ERROR in tarvoInit: The input file ") + inputFile +
         " is not a regular file" + (S_ISDIR(status.st_mode) ? " but a directory." : "."));
}

int initInstance(const char* inputFile, int n, const double* x0, double t0) {
    if (!inputFile) fail("FATAL ERROR in tarvoInit: No input file name given.");
    if (n < 0 || (n > 0 && !x0)) {
        std::ostringstream text;
        text << "FATAL ERROR in tarvoInit: Expected " << n
             << " initial input values, but the count is negative or the values are missing.";
        fail(text.str());
    }
    if (!std::isfinite(t0)) {
        std::ostringstream text;
        text << "FATAL ERROR in tarvoInit: The start time t0 = " << t0
             << " is not a finite number.";
        fail(text.str());
    }
    if (n > 0) requireFinite(x0, std::size_t(n), "tarvoInit", "initial input values", "x0");
    requireRegularFile(inputFile);
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        globalIsInitialised = true;
    }
    static const bool closedAtExit = std::atexit(closeAllAtExit) == 0;
    (void)closedAtExit;
    std::vector<std::string> names;
    std::vector<std::string> options = tarvoApiOptions(inputFile, names);
    std::vector<double> in(x0, x0 + n);
    double start = t0;
    // Built outside the lock: a long set-up does not hold up the other instances.
    auto driver = std::make_unique<tarvo>(options, names, start, in, 3);

    std::lock_guard<std::mutex> lock(registryMutex);
    const int index = static_cast<int>(globalTarvosOpen.size());
    globalTarvoPtr.push_back(std::move(driver));
    creators.push_back(getpid());
    globalTarvosOpen.push_back(true);
    globalInVals.push_back(std::move(in));
    globalForces.emplace_back();
    return index;
}

// One coupling step of instance index; V (the velocities of the inputs) may be
// null for a step from positions alone.
void solveInstance(const double* X, const double* V, double* F, double tPrev, double t, int index) {
    tarvo* driver = nullptr;
    std::vector<double>* in = nullptr;
    std::vector<double>* forces = nullptr;
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        count = globalTarvosOpen.size();
        if (isOpen(index)) {
            driver = globalTarvoPtr[index].get();
            in = &globalInVals[index];
            forces = &globalForces[index];
        }
    }
    if (!driver) {
        std::ostringstream text;
        text << " FATAL ERROR: Tarvo is not initialised properly. You requested a Tarvo "
                "instance of "
             << index << " but it is not available.\n There are " << count
             << "Tarvos available. \n Exiting.";
        fail(text.str());
    }
    const char* function = V ? "tarvoSolveWithVelocities" : "tarvoSolve";
    requireArray(X, in->size(), function, "input values X");
    requireArray(F, driver->map().m_nOut, function, "output values F");
    requireFinite(X, in->size(), function, "input values", "X");
    if (V) requireFinite(V, in->size(), function, "input rates", "V");
    std::copy(X, X + in->size(), in->begin());
    if (V) {
        // Kept between calls: a coupling step allocates nothing once sized.
        static thread_local std::vector<double> rates;
        rates.assign(V, V + in->size());
        *forces = driver->solveWithRates(tPrev, t, *in, rates);
    } else {
        *forces = driver->solve(tPrev, t, *in);
    }
    std::copy(forces->begin(), forces->end(), F);
}

// Fatal unless the caller's point count n is the instance's; name is the call in
// capitals, label the spelling of "external" in its message.
void checkPointCount(int n, int count, const char* name, const char* label) {
    if (n == count) return;
    std::ostringstream text;
    text << "FATAL ERROR IN " << name << ": The number of points assigned in external solver "
         << "does not match the points in taarvo. " << std::endl
         << " " << label << " point count was : " << n << " and tarvo count was: " << count;
    fail(text.str());
}

void positionsOf(tarvo& driver, int n, double* positions) {
    const int count = driver.numberOfPoints();
    checkPointCount(n, count, "TARVOGETPOSITIONS", "External");
    requireArray(positions, 3 * static_cast<std::size_t>(count), "tarvoGetPositions", "positions");
    driver.getPositions(positions);
}

void flowOf(tarvo& driver, int n, const double* velocity, const double* acceleration,
            const double* density, double t) {
    const int count = driver.numberOfPoints();
    checkPointCount(n, count, "TARVOSETFLOW", "external");
    const std::size_t values = 3 * static_cast<std::size_t>(count);
    requireArray(velocity, values, "tarvoSetFlow", "flow velocities");
    requireArray(acceleration, values, "tarvoSetFlow", "flow accelerations");
    requireArray(density, static_cast<std::size_t>(count), "tarvoSetFlow", "densities");
    requireFinite(velocity, values, "tarvoSetFlow", "flow velocities", "velocity");
    requireFinite(acceleration, values, "tarvoSetFlow", "flow accelerations", "acceleration");
    requireFinite(density, static_cast<std::size_t>(count), "tarvoSetFlow", "densities", "density",
                  0.0);
    driver.setFlow(t, velocity, acceleration, density);
}

// The calls of the original interface end the process with status 1 on an
// error (its message is on the console already; the instance was closed).
void exitOnError(int status) {
    if (status != TARVO_OK) std::exit(1);
}

} // namespace

std::vector<std::string> tarvoApiOptions(const std::string& inputFile,
                                         std::vector<std::string>& names) {
    std::vector<std::string> options{"-f", inputFile};
    // A directory, FIFO or device is refused before it is read.
    reader::requireRegularFile(inputFile, "input file");
    // A file that cannot be opened reads every key as absent; the driver's
    // set-up then reports the missing input file.
    std::ifstream file(inputFile, std::ios::in | std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Without the byte-order mark of UTF-8 text, as the run reads it.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::istringstream in(text);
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

int tarvoCallFailed(int index, const char* function, const char* message, bool foreign) {
    if (foreign) {
        lastError = std::string("Error in ") + function + ": " + message;
        std::cout << "FATAL ERROR in " << function << ": " << message << std::endl;
    } else {
        lastError = message;
    }
    closeInstance(index);
    return TARVO_ERROR;
}

extern "C" {

bool globalTarvoTestIndex(int index) {
    std::lock_guard<std::mutex> lock(registryMutex);
    return isOpen(index);
}

int tarvoInit(const char* inputFile, int n, const double* x0, double t0) {
    int index = -1;
    exitOnError(tarvoInitStatus(inputFile, n, x0, t0, &index));
    return index;
}

void tarvoSolveIndex(const double* X, double* F, double tPrev, double t, int index) {
    exitOnError(tarvoSolveStatusIndex(X, F, tPrev, t, index));
}

void tarvoSolve(const double* X, double* F, double tPrev, double t) {
    tarvoSolveIndex(X, F, tPrev, t, 0);
}

void tarvoCloseIndex(int index) {
    // A result file that cannot be finished is fatal, as every error of these calls.
    bool closed = false;
    exitOnError(tarvoGuardedCall(-1, "tarvoClose", [&] { closed = closeInstance(index, true); }));
    if (closed) return;
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        count = globalTarvosOpen.size();
    }
    if (static_cast<unsigned>(index) < count) {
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
    tarvo* driver = openDriverOrWarn(index);
    return driver ? driver->numberOfPoints() : -1;
}

int tarvoGetNumberOfPoints(void) {
    return tarvoGetNumberOfPointsIndex(0);
}

void tarvoGetPositionsIndex(int n, double* positions, int index) {
    if (!globalTarvoTestIndex(index)) {
        warnNotAvailable(index);
        return;
    }
    exitOnError(tarvoGetPositionsStatusIndex(n, positions, index));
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
    exitOnError(tarvoSetFlowStatusIndex(n, velocity, acceleration, density, t, index));
}

void tarvoSetFlow(int n, const double* velocity, const double* acceleration, const double* density,
                  double t) {
    tarvoSetFlowIndex(n, velocity, acceleration, density, t, 0);
}

// ---- status-returning calls ----

int tarvoInitStatus(const char* inputFile, int n, const double* x0, double t0, int* index) {
    if (index) *index = -1;
    return tarvoGuardedCall(-1, "tarvoInit", [&] {
        const int made = initInstance(inputFile, n, x0, t0);
        if (index) *index = made;
    });
}

int tarvoSolveStatusIndex(const double* X, double* F, double tPrev, double t, int index) {
    return tarvoGuardedCall(index, "tarvoSolve",
                            [&] { solveInstance(X, nullptr, F, tPrev, t, index); });
}

int tarvoSolveStatus(const double* X, double* F, double tPrev, double t) {
    return tarvoSolveStatusIndex(X, F, tPrev, t, 0);
}

int tarvoCloseStatusIndex(int index) {
    return tarvoGuardedCall(-1, "tarvoClose", [&] {
        if (closeInstance(index, true)) return;
        std::ostringstream text;
        text << "FATAL ERROR in tarvoClose: Tarvo instance number " << index << " is not open.";
        fail(text.str());
    });
}

int tarvoCloseStatus(void) {
    return tarvoCloseStatusIndex(0);
}

int tarvoGetPositionsStatusIndex(int n, double* positions, int index) {
    return tarvoGuardedCall(index, "tarvoGetPositions", [&] {
        tarvo* driver = nullptr;
        {
            std::lock_guard<std::mutex> lock(registryMutex);
            if (isOpen(index)) driver = globalTarvoPtr[index].get();
        }
        if (!driver)
            fail("FATAL ERROR in tarvoGetPositions: No tarvo index " + std::to_string(index) +
                 " available.");
        positionsOf(*driver, n, positions);
    });
}

int tarvoGetPositionsStatus(int n, double* positions) {
    return tarvoGetPositionsStatusIndex(n, positions, 0);
}

int tarvoSetFlowStatusIndex(int n, const double* velocity, const double* acceleration,
                            const double* density, double t, int index) {
    return tarvoGuardedCall(index, "tarvoSetFlow", [&] {
        tarvo* driver = nullptr;
        {
            std::lock_guard<std::mutex> lock(registryMutex);
            if (isOpen(index)) driver = globalTarvoPtr[index].get();
        }
        if (!driver)
            fail("FATAL ERROR in tarvoSetFlow: No tarvo index " + std::to_string(index) +
                 " available.");
        flowOf(*driver, n, velocity, acceleration, density, t);
    });
}

int tarvoSetFlowStatus(int n, const double* velocity, const double* acceleration,
                       const double* density, double t) {
    return tarvoSetFlowStatusIndex(n, velocity, acceleration, density, t, 0);
}

int tarvoGetLastError(char* buffer, int size) {
    const int length = static_cast<int>(lastError.size());
    if (buffer && size > 0) {
        const int copied = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, lastError.data(), static_cast<std::size_t>(copied));
        buffer[copied] = '\0';
    }
    return length;
}

} // extern "C"

// ---- Coupling with host velocities: status-returning calls ----

extern "C" {

int tarvoSolveWithVelocitiesIndex(const double* X, const double* V, double* F, double tPrev,
                                  double t, int index) {
    return tarvoGuardedCall(index, "tarvoSolveWithVelocities",
                            [&] { solveInstance(X, V, F, tPrev, t, index); });
}

int tarvoSolveWithVelocities(const double* X, const double* V, double* F, double tPrev, double t) {
    return tarvoSolveWithVelocitiesIndex(X, V, F, tPrev, t, 0);
}

} // extern "C"
