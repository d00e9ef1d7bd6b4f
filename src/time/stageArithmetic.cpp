#include "time/stageArithmetic.h"

#include "system/mooringSystem.h"
#include "system/tarvoObject.h"

void stageArithmetic::moveBlend(mooringSystem& system, int from, double dt, int d, double a, int j,
                                double b, int to) {
    for (tarvoObject* object : system.m_stagedObjects) {
        const int n = object->m_size;
        const double s = dt / object->m_timeScale;
        double* x = object->m_q[to];
        const double* y = object->m_q[from];
        const double* f = object->m_qDot[d];
        const double* z = object->m_q[j];
        for (int k = 0; k < n; ++k) {
            const double moved = y[k] + s * f[k];
            x[k] = a * moved + b * z[k];
        }
    }
}

void stageArithmetic::blendMove(mooringSystem& system, double a, int i, double b, int j, double dt,
                                int d, int to) {
    for (tarvoObject* object : system.m_stagedObjects) {
        const int n = object->m_size;
        const double s = dt / object->m_timeScale;
        double* x = object->m_q[to];
        const double* y = object->m_q[i];
        const double* z = object->m_q[j];
        const double* f = object->m_qDot[d];
        for (int k = 0; k < n; ++k) {
            const double blended = a * y[k] + b * z[k];
            x[k] = blended + s * f[k];
        }
    }
}

void stageArithmetic::blend3Move2(mooringSystem& system, double a, double b, int i, double c, int j,
                                  double dt1, int d1, double dt2, int d2, int to) {
    for (tarvoObject* object : system.m_stagedObjects) {
        const int n = object->m_size;
        const double s1 = dt1 / object->m_timeScale;
        const double s2 = dt2 / object->m_timeScale;
        double* x = object->m_q[to];
        const double* y = object->m_q[i];
        const double* z = object->m_q[j];
        const double* f1 = object->m_qDot[d1];
        const double* f2 = object->m_qDot[d2];
        for (int k = 0; k < n; ++k) {
            double v = a * x[k] + b * y[k];
            v = v + c * z[k];
            v = v + s1 * f1[k];
            x[k] = v + s2 * f2[k];
        }
    }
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
            double D = c2 * L2[k] + c0 * L0[k];
            D = D + c1 * L1[k];
            u[k] = u[k] + s * D;
            L2[k] = L1[k];
            L1[k] = L0[k];
        }
    }
}
