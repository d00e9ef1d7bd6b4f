#pragma once
// The driver of one simulation. Stand-alone, its construction from a command
// line performs the whole run; coupled, its construction from an option list
// sets the run up and stops at the start time, and every solve advances it to
// the next coupling time. Destruction finalises the result files; so does a
// fatal error (tarvoError) that leaves a constructor, before it is passed on.
//
// The mooring system, the time scheme and the coupling map are members of the
// driver (in this order, before the output name) and are created during
// construction; the reader that gives access to the input exists only while
// the driver is constructed.
//
// Coupled stepping: with t0 <= t1 <= t2 the map's three latest coupling times
// and b its stagger fraction, a solve advances the system over the lagged
// interval [b t0 + (1 - b) t1, (1 - b) t2 + b t1]. The saved state (every
// staged object, the map's history and the derivative history of a multistep
// scheme) is the state at the start of the newest step: a call whose previous
// time lies below the midpoint of t1 and t2 repeats that step from it.

#include <memory>
#include <string>
#include <vector>

#include "api/APImap.h"
#include "io/resultsLock.h"
#include "system/mooringSystem.h"

class timeStepScheme;

class tarvo {
public:
    /// Empty driver: nothing read, nothing created.
    tarvo();
    /// Stand-alone run from the command line (argv[0] is the program name).
    tarvo(int argc, const char** argv);
    /// Coupled set-up: options as on the command line, names of the coupled
    /// conditions, start time [s] and the initial input values. The int is unused.
    tarvo(std::vector<std::string> options, std::vector<std::string>& names, double& t0,
          std::vector<double>& x0, int);
    ~tarvo();

    tarvo(const tarvo&) = delete;
    tarvo& operator=(const tarvo&) = delete;

    void setup(std::vector<std::string> options, std::vector<std::string>& names, double& t0,
               std::vector<double>& x0, int);

    /// Advances to coupling time t [s] with the input values X (nIn values); returns
    /// the output values of the coupled conditions (nOut values, at the end of the
    /// lagged interval).
    std::vector<double>& solve(double t, const std::vector<double>& X);
    /// As above, first saving the state (tPrev at or past the midpoint of the
    /// last two coupling times: a new step) or restoring it (a repeated step;
    /// also when tPrev is not a number).
    std::vector<double>& solve(double tPrev, double t, const std::vector<double>& X);
    /// As the two solves above, with the rates V (nIn values) of the input values:
    /// the coupled conditions then move along the Hermite through values and rates.
    std::vector<double>& solveWithRates(double t, const std::vector<double>& X,
                                        const std::vector<double>& V);
    std::vector<double>& solveWithRates(double tPrev, double t, const std::vector<double>& X,
                                        const std::vector<double>& V);

    /// Saves (load: restores) the whole coupled state: the map's history, the
    /// unknowns of every staged object and a multistep scheme's derivative history.
    void saveState();
    void loadState();
    /// One line of the coupling history "APIvalues.dat" and one of the output
    /// file "APIoutput.dat" (the output values as collected last).
    void print();

    /// Number of probe points: quadrature points of all cables, then the probe
    /// points of all rigid bodies.
    int numberOfPoints() const;
    /// Writes the probe point positions [m], point-major (x, y, z per point).
    void getPositions(double* points);
    /// Hands fluid velocity [m/s] and acceleration [m/s^2] (point-major, 3 per
    /// point) and density [kg/m^3] (1 per point) at time t [s] to the system.
    void setFlow(double t, const double* velocity, const double* acceleration,
                 const double* density);

    /// The signal (SIGINT, SIGTERM) that stopped a stand-alone run before its end
    /// time, or 0.
    int stoppedBy() const { return m_stoppedBy; }

    /// Name of the results directory (empty until set-up).
    const std::string& outputName() const { return m_outputName; }
    /// The coupling map (times, counts, stagger fraction).
    const APImap& map() const { return m_map; }
    /// The simulated system.
    /// Finalises (and cleans) the result files now, so that a failure to finish
    /// one ends in its error; the destructor then finds them closed. Without
    /// it the destructor finalises them and only warns about a failure.
    void finish();
    const mooringSystem& system() const { return m_system; }

private:
    // The whole stand-alone run (the body of the command-line constructor).
    void run(int argc, const char** argv);
    // Finalises the result files; called by the destructor only.
    void close();
    // Saves (a new step) or restores (a repeated step) the state before a solve.
    void saveOrLoad(double tPrev);
    // Advances over the lagged interval of the map's latest times, prints and
    // returns the collected output values.
    std::vector<double>& advance();
    // close() for a construction that ends in an error: the files of the failed
    // run are finalised as far as they were opened; an error of its own is
    // dropped so that the first one is the one reported.
    void closeAfterError() noexcept;

    // The exclusive use of the results directory, released after everything else
    // of the run (members are destroyed in reverse order).
    resultsLock m_lock;
    mooringSystem m_system;
    std::unique_ptr<timeStepScheme> m_scheme;
    APImap m_map;
    std::string m_outputName;
    // Derivative stores of every staged object and the step count of a scheme
    // that carries derivatives across steps (AB3), taken by saveState.
    std::vector<std::vector<double>> m_savedDerivatives;
    int m_savedSchemeSteps;
    // The scheme's last output instant, taken by saveState.
    double m_savedLastPrintTime;
    int m_stoppedBy = 0;
};
