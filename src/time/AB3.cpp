#include "time/AB3.h"

#include "system/mooringSystem.h"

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

void AB3::stages(mooringSystem& system, const double&, const double& dt) {
    // Start-up: Euler (1) on the first step, AB2 (3/2, -1/2) on the second.
    double c0 = m_c0, c1 = m_c1, c2 = m_c2;
    if (m_steps == 0) {
        c0 = 1.0;
        c1 = 0.0;
        c2 = 0.0;
    } else if (m_steps == 1) {
        c0 = 1.5;
        c1 = -0.5;
        c2 = 0.0;
    }
    setStage(system, 2);
    system.blendDots(c2, 0, c0);
    system.blendDots(1.0, 1, c1);
    system.move(0, dt, 2, 0);
    // Shift the history: stage 2 <- stage 1 <- stage 0.
    system.blendDots(0.0, 1, 1.0);
    setStage(system, 1);
    system.blendDots(0.0, 0, 1.0);
    setStage(system, 0);
    cleanSubSteps(system, 2);
    ++m_steps;
}
