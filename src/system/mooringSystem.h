#pragma once
// The whole simulated system: the order library of element bases, the
// environment, the Riemann solver, the boundary conditions, the cables, the
// rigid bodies, the vertices that join them, the numerical settings and the
// list of staged objects that the time schemes advance.
//
// Built empty by the driver, then filled by initialise (everything read and
// connected) and started by setStartState (result files open, start state
// set). After that the lists of conditions, cables and bodies never change;
// m_stagedObjects holds every cable's state, then every body's state, and is
// rebuilt whenever adaptation may have replaced a cable's state. Each listed
// vertex number belongs to exactly one vertex; listed vertices with nothing
// attached are dropped from both vertex lists.
//
// Point arrays are component-major inside the system; getQuadPoints and
// setExternalFlow exchange point-major arrays (x, y, z per point) with the
// caller, cables' points first, then bodies'.

#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "adapt/numericalSettings.h"
#include "cable/riemannSolver.h"
#include "environment/environment.h"
#include "numerics/numLib.h"
#include "system/channelOutput.h"
#include "system/runSummary.h"
#include "system/stageOperation.h"
#include "system/staticRelaxation.h"
#include "system/threadPool.h"
#include "system/vertex.h"

class boundaryCondition;
class cable;
class dynamicRigidBody;
class fluidState;
class globals;
class initialCondition;
class reader;
class tarvoObject;
class vertexMap;

/// A function of one staged object (its position in mooringSystem::m_stagedObjects),
/// run by the worker that owns the object; none when m_function is null.
struct objectTask {
    void (*m_function)(void* context, int object) = nullptr;
    void* m_context = nullptr;
    explicit operator bool() const { return m_function != nullptr; }
    void operator()(int object) const { m_function(m_context, object); }
};

class mooringSystem {
public:
    /// Empty system (the int is not used).
    explicit mooringSystem(int);
    /// Library from the input, then setup(in, t).
    mooringSystem(reader& in, const double& t);
    /// Closes the result files, then destroys every condition, cable and body.
    ~mooringSystem();

    mooringSystem(const mooringSystem&) = delete;
    mooringSystem& operator=(const mooringSystem&) = delete;

    // ---- assembly ----

    /// initialise(in), then setStartState(in, t).
    void setup(reader& in, const double& t);
    /// Reads and builds everything and connects it; no start state yet.
    void initialise(reader& in);
    /// Creates the vertices; drops listed vertices with nothing attached.
    void connectObjects();
    /// Result files open, initial shapes (or the restart state) at time t [s], static
    /// loop and first adaptation where asked.
    void setStartState(reader& in, const double& t);
    /// Offset i d of vertex v's location in m_vertexCoordinates, -1 when not listed.
    int pointFromVertex(int v) const;
    /// Physical positions [m] of all probe points, point-major; returns their number.
    int getQuadPoints(double* out);
    /// External fluid velocity [m/s], acceleration [m/s^2] (point-major, 3 per point)
    /// and density [kg/m^3] (1 per point) at time t for all probe points.
    void setExternalFlow(const double& t, const double* u, const double* a, const double* rho);

    // ---- stepping (stage tarvoObject::m_k read, m_kDot written) ----

    /// Conditions evaluated at t [s], end values exchanged through the vertices.
    void updateBoundaryConditions(const double& t);
    /// Momenta of the cable ends at vertices with a condition set to zero (static loop).
    void holdConditionEnds();
    /// Set while the static loop runs: updateBoundaryConditions holds condition ends still.
    bool m_holdConditions = false;
    void updateVertexValues();
    void updateVertexTension();
    /// Strains and moments, force exchange, tensions at t, force exchange.
    void updateTensionValues(const double& t);
    /// updateBoundaryConditions, limit and updateTensionValues at t (the fields of a
    /// state without its right-hand side, e.g. at an interpolated output instant); on
    /// groups of lines each group on its worker.
    void updateFieldValues(const double& t);
    /// Slope limiting of all cables; true when something was limited.
    bool limit(const double& t);
    /// Right-hand side of every cable and body at t into derivative stage m_kDot.
    void solve(const double& t);
    /// before applied to every staged object, then solve(t). With stableStep the next
    /// cflCondition may take the per-cable steps of this evaluation (on groups of
    /// lines each worker computes them for its own cables right after their fluxes).
    void solve(const double& t, const stageOperation& before, bool stableStep);
    /// Applies op to every staged object.
    void apply(const stageOperation& op);
    /// End of a step: op applied to every staged object, then the cables' sub-steps
    /// cleaned with lag stage lagStage and every body's stage reset (stage 0 holds the
    /// new state). On groups of lines each worker also checks its objects for values
    /// that are not finite, for the stopIfNotFinite that follows.
    void endStep(const stageOperation& op, int lagStage);
    /// On groups of lines: endStep(op, lagStage), then solve(t, none, stableStep) in one
    /// hand-out (groups that are not finite are not evaluated; stopIfNotFinite(t) is
    /// to follow); true. False, with nothing done, where the evaluation is not grouped.
    /// after, when given, runs for every object of a group after its evaluation (a copy of
    /// the new state, say).
    bool endStepAndSolve(const stageOperation& op, int lagStage, const double& t, bool stableStep,
                         const objectTask& after = objectTask());
    /// An output instant t [s] on groups of lines in one hand-out: each worker runs
    /// prepare for every object of its groups (an interpolated state, say), checks them
    /// for values that are not finite (for the print that follows), evaluates the fields
    /// of its finite groups at t when fields holds (as updateFieldValues), formats their
    /// channel values and samples their lines' summary rows for printFormatted, and runs
    /// finish for every object; true.
    /// False, with nothing done, where the evaluation is not grouped.
    bool instantOnGroups(const double& t, const objectTask& prepare, bool fields,
                         const objectTask& finish);
    /// Whether print reads the unknowns of the staged objects beyond the channel values
    /// (field files of the lines, files or summary offsets of bodies); where it does not,
    /// instantOnGroups may put the state back in its finish.
    bool printReadsState() const;
    /// On groups of lines: from now to the next endStep or endStepAndSolve, solve(t, op,
    /// false) keeps its evaluation (with the stage indices set then) instead of handing it
    /// out, and that call runs every kept one in its own hand-out, each worker taking its
    /// groups through them in order: the stages of a step need nothing of other groups.
    /// The conditions at no vertex are evaluated at once. False, with nothing kept, where
    /// evaluations are not grouped.
    bool keepStages();
    /// Unknowns of stage to = stage from + dt [s] / time scale x derivatives of stage d.
    void move(int from, double dt, int d, int to);
    /// Unknowns of stage m_k = a x themselves + b x unknowns of stage j.
    void blend(double a, int j, double b);
    /// Derivatives of stage m_kDot = a x themselves + b x derivatives of stage j.
    void blendDots(double a, int j, double b);
    /// Strain memories, and mesh adaptation of adaptive cables; true when that ran.
    bool adapt(const double& t);
    /// Threads of solve and updateTensionValues (1: everything on the caller's thread,
    /// no pool). Workers beyond the number of cables or bodies are not started. When
    /// the lines fall into at least as many independent groups (objects joined by no
    /// vertex) as there are workers, each worker takes fixed groups through a whole
    /// evaluation, with the stage arithmetic, the stable step and the finiteness check
    /// (grouped()); otherwise the per-cable phases are shared out and the vertex
    /// exchanges stay on the caller's thread. Each cable's arithmetic is the same
    /// whatever the count, so results do not depend on it.
    void setThreads(int threads);
    /// True when evaluations run on independent groups of lines (see setThreads).
    bool grouped() const { return m_grouped; }
    /// f(o) for every staged object o (an index into m_stagedObjects), on the pool
    /// when there is one and parallel holds; f must touch object o and data of its
    /// own only.
    template <class F> void forEachStagedObject(F& f, bool parallel);
    /// Number of independent groups of lines (objects that no vertex joins).
    int groupCount() const { return int(m_groups.size()); }
    /// The thread count asked for (input key "threads" or the command line's -j).
    int threads() const { return m_threads; }
    /// Workers in use, the caller included: 1 without a pool.
    int workers() const;
    /// Stable time step [s]: the minimum over the cables; 1e12 without cables.
    double cflCondition();
    /// False when adapt(t) would change nothing (no adaptive cable, limiter, position
    /// integration or strain memory): the time schemes then skip it.
    bool adaptHasWork() const;
    /// Probe point counts of every cable and body, and their sum.
    void updatePointSize();
    /// Fatal when the unknowns of stage m_k of a cable or body hold a value that is not
    /// finite (the run has blown up at time t [s]): names the object and t, closes every
    /// result file (they hold the records before t) and ends with exit status 1.
    void stopIfNotFinite(const double& t);

    // ---- results ----

    /// One output instant t [s] in "time.dat" and every object's files.
    void print(const double& t);
    /// print(t) after instantOnGroups(t, ...): its finiteness flags and channel texts.
    void printFormatted(const double& t);
    /// Opens "time.dat" and every object's files. A restart reads the state of the
    /// record of time t [s] (its latest complete record, or the last complete record of
    /// the source when that one is not complete), says which on the console and sets
    /// m_startTime to its time.
    void printOpen(reader& in, const double& t);
    void printClose();
    /// Closes every results file; when "time.dat" is not causal rewrites all of them
    /// keeping the latest record of each time, all files or none.
    void printCloseAndClean(const std::string& outputName);
    /// Restores the state of instant t [s] from the results files.
    void reload(const double& t);
    /// Restores the instant after the one restored last; returns its time [s].
    double reloadNext();

    numLib m_lib;
    std::vector<double> m_vertexCoordinates;
    std::vector<double> m_vertexNumbers;
    std::vector<vertex> m_vertices;
    int m_nConditions;
    int m_nCables;
    int m_nBodies;
    environment m_environment;
    riemannSolver m_riemannSolver;
    std::vector<boundaryCondition*> m_conditions;
    std::vector<cable*> m_cables;
    std::vector<dynamicRigidBody*> m_bodies;
    std::vector<tarvoObject*> m_stagedObjects;
    std::vector<int> m_pointCounts;
    int m_nPoints;
    numericalSettings m_settings;
    int m_nAdaptiveCables;
    bool m_integratePosition;
    /// The instance's settings, from the reader of initialise.
    std::shared_ptr<const globals> m_globals;
    std::fstream m_timeFile;
    /// Which result files the run writes ("print.mode") and its channel file.
    printModeSetting m_printMode;
    channelOutput m_channels;
    /// Time [s] of the start state: the start time of a fresh run, the time of the record
    /// read on a restart.
    double m_startTime = 0.0;
    /// Line-end tensions and body offsets over a stand-alone run (started by the driver).
    runSummary m_summary;

private:
    // ---- restart from earlier results ----
    /// The record of the source to restart from (1-based) for the start time t, and its
    /// time; in mode a the incomplete records at the end of the files are cut off.
    int restartRecord(reader& in, char mode, const double& t, double& recordTime);
    /// After the checks of a restart: writes setup.txt, cuts the incomplete records
    /// of a stopped run (in place) and says what the restart does.
    void finishRestart(reader& in, char mode);
    /// What restartRecord found: the last record complete in every file, the bytes
    /// of the time file up to it, whether any file holds more, the message.
    struct restartPlan {
        int complete = 0;
        long timeBytes = 0;
        bool incomplete = false;
        std::string message;
    };
    restartPlan m_restart;
    /// Fatal when the source holds only channels or when this run writes only channels.
    void refuseRestartWithoutState(reader& in) const;
    /// Where reloadNext continues in the time file and in each body's file.
    std::streampos m_timeReadPosition = 0;
    /// The results directory (set by printOpen), for messages about its files.
    std::string m_resultsDirectory;
    /// Its time file's path, built once so that printing allocates nothing.
    std::string m_timeFilePath;
    /// Closes every result file and stops naming file, which refused the record of t.
    [[noreturn]] void stopOnWriteFailure(const std::string& file, const double& t);
    // The arc-length file of a cable, written at close, could not be written.
    [[noreturn]] void stopOnCloseWriteFailure(const std::string& directory,
                                              const std::string& cableName);
    /// Fatal when the open-file limit of the process leaves no room for every result file.
    void checkOpenFileLimit() const;
    std::vector<std::streampos> m_bodyReadPositions;
    /// print(t); the channel values formatted already when formatted holds.
    void printRecords(const double& t, bool formatted);
    /// instantOnGroups has sampled the lines' summary rows for the print that follows.
    bool m_linesSampled = false;

    /// Cable states, then body states.
    /// Prints every line end's tension (magnitude, horizontal and vertical parts).
    void printPretension();
    /// Console report of a static relaxation: converged, not converged or stopped.
    static void reportRelaxation(const staticRelaxation::outcome& r, double tolerance);
    /// Console report of the bodies' static equilibrium and where each free body rests.
    void reportBodyEquilibrium(const staticRelaxation::bodyOutcome& r, double tolerance,
                               double lineTolerance);
    /// Residual of a fresh start state; a start far from balance is relaxed (or
    /// reported, with "staticSolver.autoRelax" = 0).
    void checkStartResidual(reader& in, const double& t);
    /// Warns, naming the element, when a catenary start's element tension is more than
    /// 10 % off the catenary's.
    void checkStartTensions(const std::vector<std::unique_ptr<initialCondition>>& conditions,
                            const double& t);
    void rebuildStagedObjects();
    /// Fatal when two objects (or an object and the run's own files) would write one file.
    void checkResultFileNames() const;
    /// Fatal for a vertex number that is no whole number within +-1e9, a
    /// number listed twice or a coordinate beyond 1e7 m.
    void checkVertexLocations(const std::vector<double>& locations) const;
    /// Fatal for an input that holds control bytes (no text), and for a vertex
    /// held by two bodies (or twice by one); warns when gravity is off.
    void checkObjects(reader& in) const;
    /// Warns about every line whose start state is stretched by more than 5 %.
    void warnLargeStartStrain() const;
    /// The vertex location (d values) of vertex v; fatal naming the object when unlisted.
    const double* vertexLocation(int v, const std::string& namedBy) const;

    /// The bodies as the vertices see them (same order as m_bodies).
    std::vector<vertexMap*> m_bodyMaps;
    /// Fluid states of every cable and body, in point order, for external flow.
    std::vector<fluidState*> m_fluidStates;
    /// Work space of getQuadPoints: 3 x the largest point count.
    std::vector<double> m_pointWork;
    std::vector<double> m_flowWork; // transposed blocks of an external flow

    // The owners of the conditions, cables and bodies; m_conditions, m_cables and
    // m_bodies are non-owning views of them in the same order.
    std::vector<std::unique_ptr<boundaryCondition>> m_conditionStore;
    std::vector<std::unique_ptr<cable>> m_cableStore;
    std::vector<std::unique_ptr<dynamicRigidBody>> m_bodyStore;
    // ---- threads ----
    /// Whether any cable has bending stiffness (then the force exchange runs twice).
    bool anyBending() const;
    /// Strains, moments and tensions of the cables on the pool, with the force exchanges.
    void tensionsInParallel(const double& t);
    /// The Riemann solver of a worker: the system's own for worker 0 (the caller).
    riemannSolver& workerSolver(int worker);
    /// Work arrays of every solver grown for every cable (with a pool).
    void reserveSolvers();
    int m_threads = 1;
    std::unique_ptr<threadPool> m_pool; // none with one thread
    /// Objects that the vertices join into one group (positions in the system's
    /// lists, ascending): nothing one group's evaluation writes is read by another.
    struct lineGroup {
        std::vector<int> m_cables, m_bodies, m_conditions, m_vertices;
        long m_cost = 0; // quadrature points of its cables, plus one per body
    };
    /// Conditions, vertex values, strains, moments and tensions of one group at t: the
    /// field part of its evaluation.
    void groupFieldValues(const lineGroup& g, const double& t, bool bending);
    /// The groups and which of them each worker takes first (contiguous, by cost).
    void buildGroups(int workers);
    /// One whole evaluation of a group at t after the stage operation before.
    void evaluateGroup(const lineGroup& g, const double& t, const stageOperation& before,
                       bool bending, bool stableStep, riemannSolver& solver);
    /// endStep's part for the objects of one group, with their finiteness flags.
    void endGroupStep(const lineGroup& g, const stageOperation& op, int lagStage);
    /// The grouped path applies now: a pool on groups, no limiter, no held ends.
    bool groupedNow() const;
    std::vector<lineGroup> m_groups;
    /// Evaluations kept by keepStages: stage index, stage operation and time of each.
    struct keptStage {
        int m_stage;
        stageOperation m_op;
        double m_t;
    };
    std::vector<keptStage> m_keptStages;
    bool m_keeping = false;
    /// Per group: the first failure of the last hand-out with kept stages (its position:
    /// a kept stage, or m_keptStages.size() for the step's end) and its exception.
    std::vector<int> m_failedAt;
    std::vector<std::exception_ptr> m_failures;
    /// Runs the kept stages of group g; false when one threw (kept in m_failures).
    bool runKeptStages(int g, bool bending, riemannSolver& solver);
    /// Runs the kept stages of group g, then sets its objects to stage `last` and runs
    /// end(g, worker); a failure of end is kept as one in the step's end.
    template <class End>
    void keptStagesThen(int g, int worker, bool bending, int last, const End& end);
    /// The stage indices of a group's objects.
    void setGroupStage(const lineGroup& g, int k);
    /// After a hand-out with kept stages: rethrows the failure that one thread would meet
    /// first (the earliest stage, then the first group); one in the step's end reports
    /// the finiteness of the state at t (when t >= 0) first.
    void rethrowKeptFailure(const double& t);
    /// Hands out the kept stages alone (when something else needs their results).
    void flushKeptStages();
    /// Worker w owns groups [m_workerBegins[w], m_workerBegins[w + 1]).
    std::vector<int> m_workerBegins;
    /// Without groups: the lines (and the lines, then bodies) each worker owns.
    std::vector<int> m_cableBegins, m_objectBegins;
    std::vector<int> m_looseConditions; // conditions at no vertex: evaluated by the caller
    bool m_grouped = false;
    /// Per-cable stable steps of the last grouped evaluation with stableStep, valid
    /// while m_stableStepReady holds (cleared by every later evaluation or change).
    std::vector<double> m_stableSteps;
    bool m_stableStepReady = false;
    /// Per staged object (cables, then bodies): finite after the last grouped endStep,
    /// valid while m_finiteReady holds.
    std::vector<char> m_finite;
    bool m_finiteReady = false;
    /// Solvers of workers 1 to size - 1: their own work arrays and operators.
    std::vector<std::unique_ptr<riemannSolver>> m_workerSolvers;
};

template <class F> void mooringSystem::forEachStagedObject(F& f, bool parallel) {
    const int n = int(m_stagedObjects.size());
    if (!parallel || !m_pool || n < 2) {
        for (int o = 0; o < n; ++o)
            f(o);
    } else if (m_grouped) {
        // Each object on the worker that owns its group in the evaluations.
        auto task = [this, &f](int g, int) {
            for (int c : m_groups[std::size_t(g)].m_cables)
                f(c);
            for (int b : m_groups[std::size_t(g)].m_bodies)
                f(m_nCables + b);
        };
        m_pool->runAffine(m_workerBegins.data(), task);
    } else {
        auto task = [&f](int o, int) { f(o); };
        m_pool->runAffine(m_objectBegins.data(), task);
    }
}
