#include "time/AB3.h"

#include "system/mooringSystem.h"
#include "time/stageArithmetic.h"

AB3::AB3() : timeStepScheme(), m_c0(23.0 / 12.0), m_c1(-4.0 / 3.0), m_c2(5.0 / 12.0), m_steps(0) {
    setStageCount(3);
}

AB3::AB3(reader& in)
    : timeStepScheme(in), m_c0(23.0 / 12.0), m_c1(-4.0 / 3.0), m_c2(5.0 / 12.0), m_steps(0) {
    setStageCount(3);
}

double AB3::solve(mooringSystem& system) {
    return run(system);
}

void AB3::stages(mooringSystem& system, const double& t, const double& dt) {
    if (m_steps < 2) {
        // Start-up: the first two steps by the three-stage Runge-Kutta method in stage
        // block 2, which leaves derivative stage 1 (the history) untouched. Their local
        // error O(dt^4) keeps the method third order; a start with the first- and
        // second-order Adams-Bashforth steps would leave an O(dt^2) error.
        setStage(system, 2);
        system.move(0, dt, 0, 2);
        system.solve(t + dt);
        stageArithmetic::moveBlend(system, 2, dt, 2, 0.25, 0, 0.75, 2);
        system.solve(t + 0.5 * dt);
        setStage(system, 0);
        stageArithmetic::moveBlend(system, 2, dt, 2, 2.0 / 3.0, 0, 1.0 / 3.0, 0);
        // Shift the history: derivative stage 2 <- stage 1 <- stage 0.
        setStage(system, 2);
        system.blendDots(0.0, 1, 1.0);
        setStage(system, 1);
        system.blendDots(0.0, 0, 1.0);
    } else {
        // u += dt ((23/12) L_n - (4/3) L_n-1 + (5/12) L_n-2) and the history
        // shift (derivative stage 2 <- stage 1 <- stage 0) in one pass.
        stageArithmetic::adamsBashforth(system, m_c0, m_c1, m_c2, dt);
    }
    setStage(system, 0);
    cleanSubSteps(system, 2);
    ++m_steps;
}
