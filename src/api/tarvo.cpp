#include "api/tarvo.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "io/printer.h"
#include "io/reader.h"
#include "io/stopSignal.h"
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

// An argument as the shell takes it back: quoted when it holds anything but
// plain characters.
std::string shellWord(const std::string& word) {
    if (!word.empty() &&
        word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                               "_-+=.,/:@%") == std::string::npos)
        return word;
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The console report of a run ended by a signal, with the command that continues
// it in place: the same arguments without a restart source or start time, then
// -startState and the time of the last complete record.
void reportStop(int argc, const char** argv, int signal, double t, double lastRecord) {
    std::ostringstream command;
    command << shellWord(argc > 0 && argv[0] ? argv[0] : "tarvo");
    // A restart without -f keeps the earlier input and so ignores the start time:
    // the default input file is named.
    int f = argc;
    if (!reader::findFlag("-f", argc, argv, f)) command << " -f tarvoInput.m";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        if (a == "-startState") {
            if (i + 1 < argc && argv[i + 1][0] != '-') ++i;
            continue;
        }
        if (a == "-startTime" || a == "-time.start") {
            ++i;
            continue;
        }
        command << " " << shellWord(a);
        if (a != "-addInput") continue;
        // Its pairs stand before the start-time option in setup.txt and would win
        // over it: a start time among them is left out.
        for (; i + 2 < argc && argv[i + 1][0] != '-'; i += 2) {
            const std::string key = argv[i + 1];
            if (key == "time.start" || key == "startTime") continue;
            command << " " << shellWord(key) << " " << shellWord(argv[i + 2]);
        }
    }
    std::ostringstream last;
    last.precision(16); // as in time.dat, which the restart searches
    last << lastRecord;
    command << " -startState -time.start " << last.str();
    std::cout << std::endl // ends a progress bar line
              << "Run stopped by " << (signal == SIGINT ? "SIGINT (Ctrl-C)" : "SIGTERM")
              << " at t = " << t << " s. Every result file is complete and closed; the last "
              << "record is that of t = " << last.str() << " s. Continue the run with:\n  "
              << command.str() << std::endl;
}

// Time of the first record of a time file (the start of the run that wrote it),
// or fallback when there is none.
double firstRecordTime(const std::string& path, double fallback) {
    std::ifstream file(path, std::ios::in | std::ios::binary);
    double t = fallback;
    if (!(file >> t) || !std::isfinite(t)) return fallback;
    return t;
}

// The time window of a stand-alone run. The command-line times set it whatever
// the input's spellings say. An input whose own end lies before its start is
// refused; a start on the command line (or a restart) beyond the end is a run
// that has nothing left to do.
void setTimeWindow(reader& input, timeStepScheme& scheme) {
    if (std::isfinite(input.startTimeOption()))
        scheme.m_startTime = scheme.m_lastPrintTime = input.startTimeOption();
    if (std::isfinite(input.endTimeOption())) scheme.m_endTime = input.endTimeOption();
    if (!(scheme.m_endTime < scheme.m_startTime) || input.oldResults() ||
        std::isfinite(input.startTimeOption()) || std::isfinite(input.endTimeOption()))
        return;
    std::istream& file = input.input();
    double unused = 0.0;
    const char* startKey = reader::read(file, "startTime", unused) ? "startTime" : "time.start";
    const char* endKey = reader::read(file, "endTime", unused) ? "endTime" : "time.end";
    std::ostringstream message;
    message << "The end time " << endKey << " = " << scheme.m_endTime
            << " lies before the start time " << startKey << " = " << scheme.m_startTime << ".";
    printer::fatalError(message.str());
}

} // namespace

tarvo::tarvo() : m_system(0), m_savedSchemeSteps(0), m_savedLastPrintTime(0.0) {}

tarvo::tarvo(int argc, const char** argv)
    : m_system(0), m_savedSchemeSteps(0), m_savedLastPrintTime(0.0) {
    try {
        run(argc, argv);
    } catch (...) {
        closeAfterError();
        throw;
    }
}

void tarvo::run(int argc, const char** argv) {
    raiseOpenFileLimit();
    reader input(argc, argv);
    m_lock = input.takeLock();
    m_outputName = input.outputname();
    // The scheme comes first: it fixes the stage count of every staged object.
    m_scheme = timeStepSchemeFactory::create(input);
    setTimeWindow(input, *m_scheme);
    std::cout << "Initialising mooring system... " << std::endl;
    m_system.setup(input, m_scheme->m_startTime);
    // A restart goes on from the time of the record it read, which its files hold
    // already: writing it again would give that time two records.
    m_scheme->m_startTime = m_system.m_startTime;
    // The output instants of a restart are those of the run it continues: on the grid
    // of that run's start, the first record of its time file.
    m_scheme->setPrintOrigin(input.oldResults()
                                 ? firstRecordTime(m_outputName + "/time.dat", m_system.m_startTime)
                                 : m_system.m_startTime,
                             m_system.m_startTime);
    // The summary's statistics from summary.startTime on (default: the whole run).
    m_system.m_summary.start(m_system, reader::read(input.input(), "summary.startTime", -1e300));
    if (!input.oldResults()) m_system.print(m_scheme->m_startTime);
    // A restart's first instant is a record of the run it continues: the summary
    // still starts there (its start column, and body offsets from where it starts).
    else
        m_system.m_summary.sample(m_scheme->m_startTime);
    AB3* ab = dynamic_cast<AB3*>(m_scheme.get());
    if (ab && input.oldResults() &&
        !ab->loadHistory(m_system, m_scheme->m_startTime,
                         input.sourcename() + "/" + AB3::historyFile))
        std::cout << "AB3 starts its history anew at t = " << m_scheme->m_startTime
                  << " s (the history of " << input.sourcename()
                  << " is kept only for the time its run ended): the continuation agrees with "
                     "an uninterrupted run to the accuracy of the scheme, not to round-off."
                  << std::endl;
    if (!(m_scheme->m_endTime > m_scheme->m_startTime))
        std::cout << "The run starts at t = " << m_scheme->m_startTime
                  << " s, at or after its end time " << m_scheme->m_endTime
                  << " s: no step is taken." << std::endl;
    input.warnUnreadKeys();
    std::cout << "Starting time loop... " << std::endl;
    const double t = m_scheme->solve(m_system);
    // The history belongs to the state at t of this run; one left by an earlier run
    // of another scheme would be read by a later AB3 restart at its time.
    const std::string history = m_outputName + "/" + AB3::historyFile;
    if (!ab || !ab->saveHistory(m_system, t, history)) std::remove(history.c_str());
    if (ab && access(history.c_str(), F_OK) != 0)
        std::cout << "WARNING: Cannot write " << history << ": a restart from t = " << t
                  << " s will start the AB3 history anew." << std::endl;
    if (stopSignal::received() != 0 && t < m_scheme->m_endTime) {
        // The files are finalised first (the destructor then finds them closed), so
        // that the report comes last.
        m_stoppedBy = stopSignal::received();
        close();
        reportStop(argc, argv, m_stoppedBy, t, m_scheme->m_lastPrintTime);
        return;
    }
    std::cout << "simulation ended at t = " << t << " s." << std::endl;
    m_system.m_summary.finish(m_outputName);
}

tarvo::tarvo(std::vector<std::string> options, std::vector<std::string>& names, double& t0,
             std::vector<double>& x0, int unused)
    : m_system(0), m_savedSchemeSteps(0), m_savedLastPrintTime(0.0) {
    try {
        setup(std::move(options), names, t0, x0, unused);
    } catch (...) {
        closeAfterError();
        throw;
    }
}

tarvo::~tarvo() {
    closeAfterError();
}

void tarvo::setup(std::vector<std::string> options, std::vector<std::string>& names, double& t0,
                  std::vector<double>& x0, int) {
    raiseOpenFileLimit();
    reader input(options);
    m_lock = input.takeLock();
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
    // The output file's first line: the values the conditions hold at the start.
    m_map.outputValues();
    m_map.printOutput();
    // Output instants of the coupled run are counted from its (lagged) start.
    m_scheme->setPrintOrigin(ts, ts);
    m_scheme->m_coupled = true;
    saveState();
    // tarvoInit reads the API keys from the input file itself.
    input.warnUnreadKeys({"API.bcNames", "API.output", "API.reboot"});
}

namespace {

// The interpolation of the coupled motion divides by the coupling step.
void checkRisingTime(double t, double previous) {
    if (t > previous) return;
    std::ostringstream message;
    message << "The coupling time t = " << t << " s does not lie after the previous coupling "
            << "time " << previous << " s: coupling times must increase.";
    printer::fatalError(message.str());
}

} // namespace

std::vector<double>& tarvo::solve(double t, const std::vector<double>& X) {
    checkRisingTime(t, m_map.m_t2);
    m_map.set(t, X);
    return advance();
}

std::vector<double>& tarvo::solveWithRates(double t, const std::vector<double>& X,
                                           const std::vector<double>& V) {
    checkRisingTime(t, m_map.m_t2);
    m_map.setWithRates(t, X, V);
    return advance();
}

std::vector<double>& tarvo::advance() {
    const double b = m_map.m_staggerFraction;
    const double tA = b * m_map.m_t0 + (1.0 - b) * m_map.m_t1;
    const double tB = (1.0 - b) * m_map.m_t2 + b * m_map.m_t1;
    m_scheme->solve(m_system, tA, tB);
    std::vector<double>& out = m_map.outputValues();
    print();
    return out;
}

void tarvo::saveOrLoad(double tPrev) {
    // Written so that a previous time that is not a number repeats the step.
    if (tPrev >= (m_map.m_t1 + m_map.m_t2) * 0.5)
        saveState();
    else
        loadState();
}

std::vector<double>& tarvo::solve(double tPrev, double t, const std::vector<double>& X) {
    saveOrLoad(tPrev);
    return solve(t, X);
}

std::vector<double>& tarvo::solveWithRates(double tPrev, double t, const std::vector<double>& X,
                                           const std::vector<double>& V) {
    saveOrLoad(tPrev);
    return solveWithRates(t, X, V);
}

void tarvo::saveState() {
    m_map.saveState();
    m_savedLastPrintTime = m_scheme->m_lastPrintTime;
    for (tarvoObject* object : m_system.m_stagedObjects)
        object->saveState();
    // AB3 combines the derivatives of earlier steps: a repeated step must see those
    // of the steps before it, not those of the rejected iterate.
    if (const AB3* ab = dynamic_cast<const AB3*>(m_scheme.get())) {
        m_savedSchemeSteps = ab->m_steps;
        m_savedDerivatives.resize(m_system.m_stagedObjects.size());
        for (std::size_t i = 0; i < m_system.m_stagedObjects.size(); ++i)
            m_savedDerivatives[i] = m_system.m_stagedObjects[i]->m_qDotStore;
    }
}

void tarvo::loadState() {
    m_map.loadState();
    // A repeated step writes the output instants it crosses again.
    m_scheme->m_lastPrintTime = m_savedLastPrintTime;
    for (tarvoObject* object : m_system.m_stagedObjects)
        object->loadState();
    if (AB3* ab = dynamic_cast<AB3*>(m_scheme.get())) {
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
    m_map.printOutput();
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

void tarvo::finish() {
    close();
}

void tarvo::closeAfterError() noexcept {
    try {
        close();
    } catch (const std::exception& error) {
        std::cout << "WARNING: The result files of " << m_outputName
                  << " could not be finalised: " << error.what() << std::endl;
    }
}
