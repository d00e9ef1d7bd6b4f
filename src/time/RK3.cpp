#include "time/RK3.h"

#include "system/mooringSystem.h"

RK3::RK3()
    : timeStepScheme(), m_alpha1(1.0), m_alpha2(0.25), m_alpha3(2.0 / 3.0), m_beta1(1.0),
      m_beta2(0.25), m_beta3(2.0 / 3.0) {
    setStageCount(2);
}

RK3::RK3(reader& in)
    : timeStepScheme(in), m_alpha1(1.0), m_alpha2(0.25), m_alpha3(2.0 / 3.0), m_beta1(1.0),
      m_beta2(0.25), m_beta3(2.0 / 3.0) {
    setStageCount(in, 2);
}

double RK3::solve(mooringSystem& system) {
    return run(system);
}

// u1 = u0 + dt L(u0); u2 = 3/4 u0 + 1/4 (u1 + dt L(u1)); u = 1/3 u0 + 2/3 (u2 + dt L(u2)).
// Each combination is one pass over the stores, made by the system just before
// the evaluation that reads it (and at the end of the step with the clean-up).
void RK3::stages(mooringSystem& system, const double& t, const double& dt) {
    setStage(system, 1);
    system.solve(t + dt * m_beta1 / m_alpha1,
                 stageOperation::makeMove(0, dt * m_beta1 / m_alpha1, 0, 1), false);
    system.solve(t + 0.5 * dt,
                 stageOperation::makeMoveBlend(1, dt * m_beta2 / m_alpha2, 1, m_alpha2, 0,
                                               1.0 - m_alpha2, 1),
                 false);
    setStage(system, 0);
    finishStep(system,
               stageOperation::makeMoveBlend(1, dt * m_beta3 / m_alpha3, 1, m_alpha3, 0,
                                             1.0 - m_alpha3, 0),
               1);
}
