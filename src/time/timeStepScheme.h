#pragma once
// The time loop of a mooring system: an explicit scheme that advances the
// system from m_startTime to m_endTime. It picks the step (fixed, or the
// Courant factor times the system's stable step), lands exactly on every
// output instant and on the end time, prints at those instants and selects
// the stage blocks that the system's evaluations read (tarvoObject::m_k) and
// write (tarvoObject::m_kDot) on every staged object of its system. It touches
// cables and bodies only through the system's operations.
//
// Between steps m_k = m_kDot = 0 and the accepted unknowns are in stage 0.
// Times are in seconds. A scheme built from a reader records its stage count
// there, so it must exist before any staged object built from that reader.

#include <istream>
#include <string>

#include "system/stageOperation.h"
#include "time/denseOutput.h"

class mooringSystem;
class reader;

class timeStepScheme {
public:
    /// RK3, interval [0, 1], step 1e-4, print interval 0.01, fixed step, one stage.
    timeStepScheme();
    /// Reads the time and output keys; fatal for a non-positive step or print interval.
    explicit timeStepScheme(reader& in);
    virtual ~timeStepScheme();

    /// Advances the system from m_startTime to m_endTime; returns the time reached.
    virtual double solve(mooringSystem& system) = 0;
    /// Coupled interval [tA, tB]: sets the interval, then solve(system); returns tB.
    /// Output instants continue from the last one of the previous interval (the
    /// first coupled interval counts them from tA).
    double solve(mooringSystem& system, const double& tA, const double& tB);

    /// Step from t: the Courant or fixed bound, cut at the next output instant and the end.
    double setTimeStep(const double& t, mooringSystem& system);
    /// Selects stage k for evaluation (unknowns and derivatives) on every staged object.
    void setStage(mooringSystem& system, int k);
    /// End of step: cable lags from derivative stage k, every state reset to stage 0.
    void cleanSubSteps(mooringSystem& system, int k);
    /// Console progress bar of stand-alone runs.
    void showProgress(const double& t);
    /// After the loop: t clipped to the end time, the system evaluated and printed there.
    void finalise(double& t, mooringSystem& system);

    std::string m_name;
    double m_startTime;
    double m_endTime;
    double m_dt;
    double m_printInterval;
    double m_lastPrintTime;
    /// Output instants are m_printOrigin + k m_printInterval (the start of the run a
    /// restart continues, or of this run).
    double m_printOrigin;
    /// The grid as whole numbers over a power of ten (denominator 0: none), see nextInstant.
    double m_gridDenominator;
    double m_gridStep;
    double m_gridOrigin;
    bool m_coupled;
    bool m_syncOutput;
    double m_cfl;
    int m_nStages;
    int m_progress;
    /// "print.interpolate": stand-alone runs reach output instants by interpolation
    /// between step ends instead of cutting the steps.
    bool m_interpolate = false;
    /// Steps taken by run() so far (all calls).
    long m_stepCount = 0;

protected:
    /// The common frame of every scheme: per step progress, adaptation, evaluation at t
    /// into derivative stage 0, output instant, step size, the scheme's stages.
    double run(mooringSystem& system);
    /// One step of the scheme from t with step dt; derivative stage 0 holds L(u(t)).
    virtual void stages(mooringSystem& system, const double& t, const double& dt) = 0;
    /// The step's last combination and clean-up (mooringSystem::endStep). Inside run()
    /// on groups of lines it is kept for run() to hand out with the evaluation at the
    /// step's end; otherwise it is made at once.
    void finishStep(mooringSystem& system, const stageOperation& op, int lagStage);
    /// Whether stages() uses only setStage, system.solve(t, op, false) and finishStep, so
    /// that on groups of lines a whole step can go in one hand-out (mooringSystem::keepStages).
    virtual bool stagesOnGroups() const { return false; }
    /// Sets m_nStages.
    void setStageCount(int n);
    /// Sets m_nStages and the stage count of the objects built from in.
    void setStageCount(reader& in, int n);
    /// The next output instant, or the end time when that comes first or within
    /// 1e-9 print intervals of it.
    double nextStop() const;
    /// The output instant after m_lastPrintTime on the grid of m_printOrigin.
    double nextInstant() const;
    /// The output instant after last on that grid.
    double instantAfter(double last) const;

public:
    /// Output instants from origin on, the last one written at last.
    void setPrintOrigin(double origin, double last);

protected:
    /// Fatal when print.dt gives more than 1e8 records over the run or time.dt
    /// more than 1e9 steps per print interval.
    void checkStepCounts() const;

private:
    /// Output instants up to t (the current step end, evaluated into derivative stage 0)
    /// by interpolation; the end time itself is left to finalise when beforeEnd. Leaves
    /// the unknowns of t in stage 0 but the fields of the last instant printed.
    void printInterpolated(mooringSystem& system, double t, bool beforeEnd);
    /// Interpolation is in use for this call of run().
    bool interpolating() const { return m_interpolate && !m_coupled; }
    denseOutput m_dense;
    /// finishStep keeps its combination (set by run() around stages()), and the one kept.
    bool m_keepEnd = false;
    bool m_endKept = false;
    stageOperation m_endOp;
    int m_endLag = 0;
};
