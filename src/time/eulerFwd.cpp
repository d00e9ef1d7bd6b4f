/*
 * Each step is one move along derivative stage 0, which run() has already filled, so stages()
 * evaluates nothing itself.
 */
#include "time/eulerFwd.h"

#include "system/mooringSystem.h"

eulerFwd::eulerFwd() : timeStepScheme() {}

eulerFwd::eulerFwd(reader& in) : timeStepScheme(in) {
    m_nStages = 1;
}

double eulerFwd::solve(mooringSystem& system) {
    return run(system);
}

void eulerFwd::stages(mooringSystem& system, const double&, const double& dt) {
    finishStep(system, stageOperation::makeMove(0, dt, 0, 0), 0);
}
