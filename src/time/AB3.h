#pragma once
// Third-order Adams-Bashforth method on three derivative blocks: derivative
// stage 0 holds L at the current time, stages 1 and 2 those of the previous
// and the last-but-one step. The first two steps, which have no history yet,
// are taken with the three-stage Runge-Kutta method (in stage block 2), so no
// step uses a derivative that was never computed and the method stays third
// order. The coefficients assume equal steps.

#include "time/timeStepScheme.h"

class AB3 : public timeStepScheme {
public:
    AB3();
    explicit AB3(reader& in);
    using timeStepScheme::solve;
    double solve(mooringSystem& system) override;

    /// Coefficients of L(t_n), L(t_n-1), L(t_n-2): 23/12, -4/3, 5/12.
    double m_c0;
    double m_c1;
    double m_c2;
    /// Steps taken so far (the history of older derivatives grows over the first two).
    int m_steps;

    /// Name of the file in the results directory that keeps the derivative
    /// history at the end of a stand-alone run.
    static const char* const historyFile;
    /// Writes the step count and derivative stages 1 and 2 of every staged object
    /// at time t to path, so that a restart at t steps on as the run would have.
    /// False when the file cannot be written.
    bool saveHistory(const mooringSystem& system, double t, const std::string& path) const;
    /// Reads a history written by saveHistory when it belongs to time t and fits
    /// the staged objects; false (and nothing changed) otherwise.
    bool loadHistory(mooringSystem& system, double t, const std::string& path);

protected:
    void stages(mooringSystem& system, const double& t, const double& dt) override;
};
