#include "time/timeStepScheme.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "cable/cable.h"
#include "io/printer.h"
#include "io/reader.h"
#include "io/stopSignal.h"
#include "system/mooringSystem.h"
#include "system/tarvoObject.h"

namespace {

// A number under either of two keys: the second key, when present, wins over
// the first. key receives the name of the key that gave the value.
double readPair(std::istream& in, const std::string& first, const std::string& second, double def,
                std::string& key) {
    double value = def;
    key = first;
    double found = 0.0;
    if (reader::read(in, first, found)) value = found;
    if (reader::read(in, second, found)) {
        value = found;
        key = second;
    }
    return value;
}

[[noreturn]] void notPositive(const std::string& key, double value, const std::string& what) {
    std::ostringstream message;
    message << "The " << what << " " << key << " = " << value
            << " is not valid: it must be a positive number of seconds.";
    printer::fatalError(message.str());
}

} // namespace

timeStepScheme::timeStepScheme()
    : m_name("RK3"), m_startTime(0.0), m_endTime(1.0), m_dt(0.0001), m_printInterval(0.01),
      m_lastPrintTime(0.0), m_printOrigin(0.0), m_gridDenominator(0.0), m_gridStep(0.0),
      m_gridOrigin(0.0), m_coupled(false), m_syncOutput(true), m_cfl(0.0), m_nStages(1),
      m_progress(0) {}

timeStepScheme::timeStepScheme(reader& in) : timeStepScheme() {
    std::istream& file = in.input();
    std::string key;
    const std::string firstName = reader::read(file, "time.scheme", std::string("RK3"));
    m_name = reader::read(file, "timeStepScheme", firstName);
    // The time window is checked by the stand-alone driver: a coupled run takes its
    // interval from the host at every step.
    m_startTime = readPair(file, "time.start", "startTime", 0.0, key);
    m_endTime = readPair(file, "time.end", "endTime", 1.0, key);
    double given = 0.0;
    const bool dtGiven =
        reader::read(file, "time.dt", given) || reader::read(file, "timeStep", given);
    m_dt = readPair(file, "time.dt", "timeStep", 0.0001, key);
    if (!(m_dt > 0.0) || !std::isfinite(m_dt)) notPositive(key, m_dt, "time step");
    const std::string dtKey = key;
    m_printInterval = readPair(file, "print.dt", "saveInterval", 0.01, key);
    if (!(m_printInterval > 0.0) || !std::isfinite(m_printInterval))
        notPositive(key, m_printInterval, "print interval");
    m_syncOutput = reader::read(file, "API.syncOutput", 1) != 0;
    const double cfl = reader::read(file, "time.cfl", 0.0);
    const double cflAlias = reader::read(file, "CFL", cfl);
    m_cfl = reader::read(file, "courantNo", cflAlias);
    // Zero or less selects the fixed step.
    if (!std::isfinite(m_cfl))
        printer::fatalBadValue("time.cfl (or CFL, courantNo)", m_cfl,
                               "a finite number: 0 or less for the fixed step, or a positive "
                               "Courant factor");
    // A positive Courant factor sets the step; say so when the input also gives a
    // fixed step, which is then not used (a deck with time.cfl, run with time.dt added)
    // (SDIRK2's error control takes time.dt as its first step.)
    const bool firstStep = m_name == "SDIRK2" && reader::read(file, "time.tolerance", 0.0) > 0.0;
    if (dtGiven && m_cfl > 0.0 && !firstStep)
        std::cout << "WARNING: " << dtKey << " = " << m_dt << " s is not used: time.cfl = " << m_cfl
                  << " sets the step. Set time.cfl = 0 for a fixed step of " << dtKey << "."
                  << std::endl;
    checkStepCounts();
    const int interpolate = reader::read(file, "print.interpolate", 0);
    if (interpolate != 0 && interpolate != 1)
        printer::fatalBadValue("print.interpolate", interpolate,
                               "0 (steps cut at output instants) or 1 (instants interpolated)");
    m_interpolate = interpolate == 1;

    setPrintOrigin(m_startTime, m_startTime);
    m_coupled = false;
    m_nStages = 1;
    m_progress = 0;
    // The fixed step divides the print interval; a step longer than the interval
    // becomes the interval itself.
    const long n = std::max(1L, std::lround(m_printInterval / m_dt));
    m_dt = m_printInterval / static_cast<double>(n);
}

void timeStepScheme::checkStepCounts() const {
    // Bounds on what a run can hold: beyond them the run would write without
    // end, or the step would be rounded into the print interval unseen.
    const double maxRecords = 1e8, maxStepsPerRecord = 1e9;
    const double span = m_endTime - m_startTime;
    if (span / m_printInterval > maxRecords) {
        std::ostringstream message;
        message << "The print interval print.dt = " << m_printInterval << " s gives more than "
                << maxRecords << " records from " << m_startTime << " s to " << m_endTime
                << " s. Choose a longer print.dt (saveInterval).";
        printer::fatalError(message.str());
    }
    if (m_printInterval / m_dt > maxStepsPerRecord) {
        std::ostringstream message;
        message << "The time step time.dt = " << m_dt << " s gives more than " << maxStepsPerRecord
                << " steps per print interval print.dt = " << m_printInterval
                << " s. Choose a longer time.dt (timeStep).";
        printer::fatalError(message.str());
    }
}

timeStepScheme::~timeStepScheme() {}

void timeStepScheme::setStageCount(int n) {
    m_nStages = n;
}

void timeStepScheme::setStageCount(reader& in, int n) {
    setStageCount(n);
    in.stageCount() = n;
}

double timeStepScheme::solve(mooringSystem& system, const double& tA, const double& tB) {
    m_startTime = tA;
    // Output instants are counted over the whole coupled run, from the start of
    // the first interval on: print.dt spaces the records as in a stand-alone run,
    // however short the coupling steps.
    if (!m_coupled) setPrintOrigin(tA, tA);
    m_coupled = true;
    m_endTime = tB;
    solve(system);
    return tB;
}

double timeStepScheme::nextInstant() const {
    return instantAfter(m_lastPrintTime);
}

double timeStepScheme::instantAfter(double last) const {
    // Output instants lie on one grid, origin + k print.dt, the same in a run and
    // in its restarts: summed intervals would carry a rounding that depends on
    // where the run began, and a restart would not meet the instants of the run
    // it continues. With decimal values (print.dt = p/q, origin = o/q, q a power
    // of ten) the instant is (o + k p) / q, rounded once: the time as a user
    // types it (7 x 0.1 gives 0.7000000000000001, 7 / 10 gives 0.7), so a run
    // stopped at such a time ends on the instant of the run it continues.
    const double k = std::floor((last - m_printOrigin) / m_printInterval + 0.5) + 1.0;
    if (m_gridDenominator > 0.0) return (m_gridOrigin + k * m_gridStep) / m_gridDenominator;
    return m_printOrigin + k * m_printInterval;
}

void timeStepScheme::setPrintOrigin(double origin, double last) {
    m_printOrigin = origin;
    m_lastPrintTime = last;
    // The smallest power of ten q (up to 1e9) that makes q print.dt and q origin
    // whole numbers; none (0) when there is no such q.
    m_gridDenominator = 0.0;
    for (double q = 1.0; q <= 1e9; q *= 10.0) {
        const double p = std::round(m_printInterval * q), o = std::round(origin * q);
        if (p >= 1.0 && p < 1e12 && std::fabs(o) < 1e12 &&
            std::fabs(p - m_printInterval * q) <= 1e-9 * p &&
            std::fabs(o - origin * q) <= 1e-9 * std::max(1.0, std::fabs(o))) {
            m_gridDenominator = q;
            m_gridStep = p;
            m_gridOrigin = o;
            return;
        }
    }
}

double timeStepScheme::nextStop() const {
    // An output instant within a hair of the end time is the end time, so the
    // run does not end with a step of 1e-15 s and two records of the same time.
    if (interpolating()) return m_endTime; // output instants are interpolated
    const double next = nextInstant();
    return next < m_endTime - 1e-9 * m_printInterval ? next : m_endTime;
}

double timeStepScheme::setTimeStep(const double& t, mooringSystem& system) {
    // Without cables there is no Courant bound: the fixed step is used.
    const double dtMax =
        (m_cfl > 0.0 && system.m_nCables > 0) ? system.cflCondition() * m_cfl : m_dt;
    // A bound this small is no run but an endless loop (an extreme stiffness,
    // strain or Courant factor): stop with the reason instead.
    if (dtMax < 1e-12 * (m_endTime - m_startTime)) {
        std::ostringstream message;
        message << "The stable time step " << dtMax << " s at t = " << t
                << " s would need more than 1e12 steps to reach the end time " << m_endTime
                << " s. Check the cable properties (EA, mass per length, initial strain) and "
                   "time.cfl.";
        printer::fatalError(message.str());
    }
    // A step that would stop a rounding error short of the next stop goes all
    // the way: otherwise a step of 1e-15 s follows, which breaks the equal
    // spacing of the Adams-Bashforth history.
    const double remaining = nextStop() - t;
    return remaining <= dtMax * (1.0 + 1e-8) ? remaining : dtMax;
}

void timeStepScheme::setStage(mooringSystem& system, int k) {
    for (tarvoObject* object : system.m_stagedObjects) {
        object->m_k = k;
        object->m_kDot = k;
    }
}

void timeStepScheme::cleanSubSteps(mooringSystem& system, int k) {
    for (cable* line : system.m_cables)
        line->m_state.cleanupSubSteps(k);
    // The staged objects after the cables are the body states.
    for (std::size_t i = system.m_cables.size(); i < system.m_stagedObjects.size(); ++i)
        system.m_stagedObjects[i]->reset();
}

void timeStepScheme::finishStep(mooringSystem& system, const stageOperation& op, int lagStage) {
    if (m_keepEnd) {
        m_endOp = op;
        m_endLag = lagStage;
        m_endKept = true;
        return;
    }
    system.endStep(op, lagStage);
}

void timeStepScheme::showProgress(const double& t) {
    if (!m_coupled) printer::showProgress(t, m_endTime, m_progress);
}

void timeStepScheme::finalise(double& t, mooringSystem& system) {
    if (m_endTime > m_startTime) {
        t = std::min(m_endTime, t);
        system.updateBoundaryConditions(m_endTime);
        system.limit(m_endTime);
        system.updateTensionValues(m_endTime);
        // An output instant at the end (within the rounding of summed print
        // intervals) is written here: a coupled interval may end on it.
        const bool instant = nextInstant() <= m_endTime + 1e-9 * m_printInterval;
        if (m_syncOutput || instant) system.print(m_endTime);
        if (instant) m_lastPrintTime = m_endTime;
    }
    showProgress(t);
}

void timeStepScheme::printInterpolated(mooringSystem& system, double t, bool beforeEnd) {
    // Instants within a hair of t (a fixed step that divides the interval lands
    // on them up to rounding) take the state at t itself.
    const double tol = 1e-9 * m_printInterval;
    const double last = beforeEnd ? m_endTime - tol : t + tol;
    // Where printing reads nothing of the state but the channel values, the last
    // instant of the step puts the state back in its own hand-out.
    const bool restoreInHandOut = !system.printReadsState();
    for (double tau = nextInstant(); tau <= last; tau = nextInstant()) {
        const bool lastOfStep = !(instantAfter(tau) <= last);
        const objectTask finish =
            restoreInHandOut && lastOfStep ? m_dense.restoreTask() : objectTask();
        if (std::fabs(tau - t) <= tol) {
            // The state of t: its fields are those of the evaluation at t unless an
            // instant before moved it.
            const bool moved = m_dense.moved();
            const objectTask back = moved ? m_dense.restoreTask() : objectTask();
            if (system.instantOnGroups(t, back, moved, objectTask())) {
                m_dense.restored();
                system.printFormatted(t);
            } else {
                if (moved) {
                    m_dense.restore(system);
                    system.updateBoundaryConditions(t);
                    system.updateTensionValues(t);
                }
                system.print(t);
            }
        } else {
            // Interpolation, fields, channel values (and the restore after the last
            // instant) in one hand-out on groups of lines.
            m_dense.prepareInterpolation(t, tau);
            if (system.instantOnGroups(tau, m_dense.interpolateTask(), true, finish)) {
                m_dense.interpolated();
                if (finish) m_dense.restored();
                system.printFormatted(tau);
            } else {
                if (m_dense.moved()) m_dense.restore(system);
                m_dense.interpolate(system, t, tau);
                system.updateFieldValues(tau);
                system.print(tau);
            }
        }
        m_lastPrintTime = tau;
    }
    // Back to the unknowns of the step end. Its fields are not evaluated again:
    // the step size was taken before, the next step evaluates anew and only
    // reads derivative stage 0, which was not touched.
    if (m_dense.moved()) m_dense.restore(system);
}

double timeStepScheme::run(mooringSystem& system) {
    double t = m_startTime;
    const bool adaptStep = system.adaptHasWork();
    const bool dense = interpolating();
    if (dense && system.m_nAdaptiveCables > 0)
        printer::fatalError("print.interpolate = 1 needs lines with a fixed mesh: the state "
                            "of an adaptive line cannot be interpolated across a mesh change. "
                            "Set print.interpolate = 0 or switch adaptivity off.");
    m_dense.reset();
    // Whether derivative stage 0 (and the stable step) already hold the evaluation at t:
    // on groups of lines the end of a step goes with the evaluation at its end time in
    // one hand-out, where no adaptation comes between them.
    bool evaluated = false;
    m_keepEnd = m_endKept = false; // after a step that failed
    while (m_endTime > t) {
        showProgress(t);
        if (adaptStep) system.adapt(t);
        // The evaluation at the step's start also gives the stable step of setTimeStep.
        if (!evaluated) system.solve(t, stageOperation(), m_cfl > 0.0);
        evaluated = false;
        if (!dense && t == nextInstant()) {
            system.print(t);
            m_lastPrintTime = t;
        }
        // Ctrl-C or SIGTERM of a stand-alone run: it ends here, between two steps,
        // with every record written complete (no record of the end time).
        if (!m_coupled && stopSignal::received() != 0) return t;
        const double target = nextStop();
        const double dt = setTimeStep(t, system);
        if (dense) {
            // After the step size, which reads the fields at t that the
            // interpolated instants overwrite.
            if (m_dense.valid()) printInterpolated(system, t, false);
            m_dense.store(system, t);
        }
        if (!(dt > 0.0) || !(t + dt > t)) {
            std::ostringstream message;
            message << "The time step " << dt << " at t = " << t
                    << " s does not advance the run: the stable step of the system is not "
                       "positive (check the cable properties and time.cfl).";
            printer::fatalError(message.str());
        }
        m_keepEnd = !adaptStep && system.grouped();
        // The stages of the step go with its end, in one hand-out.
        if (m_keepEnd && stagesOnGroups()) system.keepStages();
        stages(system, t, dt);
        m_keepEnd = false;
        ++m_stepCount;
        // A step cut to land on an output instant or the end lands there exactly.
        t = (dt == target - t) ? target : t + dt;
        if (m_endKept) {
            m_endKept = false;
            // The dense output's copy of the step end goes with its evaluation.
            const bool copyEnd = dense && m_dense.valid();
            evaluated =
                m_endTime > t && system.endStepAndSolve(m_endOp, m_endLag, t, m_cfl > 0.0,
                                                        copyEnd ? m_dense.endTask() : objectTask());
            if (evaluated && copyEnd) m_dense.endStored(t);
            if (!evaluated) system.endStep(m_endOp, m_endLag);
        }
        system.stopIfNotFinite(t);
    }
    // Instants inside the last step need the derivatives at its end.
    if (dense && m_dense.valid() && nextInstant() < m_endTime - 1e-9 * m_printInterval) {
        system.solve(t);
        printInterpolated(system, t, true);
    }
    finalise(t, system);
    return t;
}
