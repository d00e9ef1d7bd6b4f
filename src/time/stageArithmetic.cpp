/*
 * Applies combined stage updates: the blends only build a stageOperation for system.apply, while
 * adamsBashforth loops over the staged objects itself and needs derivative stages 0 to 2 filled
 * beforehand.
 */
#include "time/stageArithmetic.h"

#include "system/mooringSystem.h"
#include "system/stageOperation.h"
#include "system/tarvoObject.h"

void stageArithmetic::moveBlend(mooringSystem& system, int from, double dt, int d, double a, int j,
                                double b, int to) {
    system.apply(stageOperation::makeMoveBlend(from, dt, d, a, j, b, to));
}

void stageArithmetic::blendMove(mooringSystem& system, double a, int i, double b, int j, double dt,
                                int d, int to) {
    system.apply(stageOperation::makeBlendMove(a, i, b, j, dt, d, to));
}

void stageArithmetic::blend3Move2(mooringSystem& system, double a, double b, int i, double c, int j,
                                  double dt1, int d1, double dt2, int d2, int to) {
    system.apply(stageOperation::makeBlend3Move2(a, b, i, c, j, dt1, d1, dt2, d2, to));
}

void stageArithmetic::adamsBashforth(mooringSystem& system, double c0, double c1, double c2,
                                     double dt) {
    for (tarvoObject* object : system.m_stagedObjects) {
        const int n = object->m_size;
        const double s = dt / object->m_timeScale;
        double* u = object->m_q[0];
        double* L0 = object->m_qDot[0];
        double* L1 = object->m_qDot[1];
        double* L2 = object->m_qDot[2];
        for (int k = 0; k < n; ++k) {
            // The c1 term comes last on purpose: regrouping the sum can change the rounding of the
            // result.
            double D = c2 * L2[k] + c0 * L0[k];
            D = D + c1 * L1[k];
            u[k] = u[k] + s * D;
            // L2 must take L1 before L1 is overwritten: L0, L1, L2 = 3, 2, 1 become 3, 3, 2,
            // whereas the reverse order would give 3, 3, 3.
            L2[k] = L1[k];
            L1[k] = L0[k];
        }
    }
}
