#include "time/RK45.h"

#include "system/mooringSystem.h"

RK45::RK45() : timeStepScheme() {
    setCoefficients();
}

RK45::RK45(reader& in) : timeStepScheme(in) {
    setCoefficients();
    setStageCount(in, 3);
}

void RK45::setCoefficients() {
    m_beta10 = 0.39175222657189;
    m_beta21 = 0.368410593050371;
    m_beta32 = 0.251891774271694;
    m_beta43 = 0.544974750228521;
    m_beta53 = 0.06369246866629;
    m_beta54 = 0.226007483236906;
    m_alpha21 = 0.555629506348765;
    m_alpha32 = 0.379898148511597;
    m_alpha43 = 0.821920045606868;
    m_alpha52 = 0.517231671970585;
    m_alpha53 = 0.096059710526147;
    m_alpha54 = 0.386708617503269;
    setStageCount(3);
}

double RK45::solve(mooringSystem& system) {
    return run(system);
}

// u1 (stage 1), u2 (stage 1), u3 (stage 2), u4 (stage 0), then u in stage 0;
// tau is the time of the stage being evaluated. Each combination is one pass
// over the stores, made by the system just before the evaluation that reads
// it (and at the end of the step with the clean-up).
void RK45::stages(mooringSystem& system, const double& t, const double& dt) {
    setStage(system, 1);
    double tau = t + dt * m_beta10;
    system.solve(tau, stageOperation::makeMove(0, dt * m_beta10, 0, 1), false);

    // u2 = (a21 u1 + (1 - a21) u0) + b21 dt L(u1)
    tau = m_alpha21 * tau + (1.0 - m_alpha21) * t + dt * m_beta21;
    system.solve(
        tau, stageOperation::makeBlendMove(m_alpha21, 1, 1.0 - m_alpha21, 0, dt * m_beta21, 1, 1),
        false);

    // u3 = (a32 u2 + (1 - a32) u0) + b32 dt L(u2)
    setStage(system, 2);
    tau = m_alpha32 * tau + (1.0 - m_alpha32) * t + dt * m_beta32;
    system.solve(
        tau, stageOperation::makeBlendMove(m_alpha32, 1, 1.0 - m_alpha32, 0, dt * m_beta32, 1, 2),
        false);

    // u4 = ((1 - a43) u0 + a43 u3) + b43 dt L(u3)
    setStage(system, 0);
    tau = m_alpha43 * tau + (1.0 - m_alpha43) * t + dt * m_beta43;
    system.solve(
        tau, stageOperation::makeBlendMove(1.0 - m_alpha43, 0, m_alpha43, 2, dt * m_beta43, 2, 0),
        false);

    // u = (((a54 u4 + a52 u2) + a53 u3) + b53 dt L(u3)) + b54 dt L(u4)
    finishStep(system,
               stageOperation::makeBlend3Move2(m_alpha54, m_alpha52, 1, m_alpha53, 2, dt * m_beta53,
                                               2, dt * m_beta54, 0, 0),
               0);
}
