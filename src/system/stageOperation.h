#pragma once
// One combination of stage blocks, applied to one staged object at a time, so
// that the system can apply it to every object in one pass or hand each object's
// part to the thread that evaluates the object next. s = dt / (the object's time
// scale); u_i are the unknowns of stage i, L_d the derivatives of stage d. Each
// kind goes through its operations in a fixed order, the same as the separate
// move and blend passes it replaces, so the results are the same to the bit.

#include "system/tarvoObject.h"

struct stageOperation {
    enum kind {
        none,
        move,       ///< u_to = u_from + s L_d
        moveBlend,  ///< u_to = a (u_from + s L_d) + b u_j
        blendMove,  ///< u_to = (a u_i + b u_j) + s L_d
        blend3Move2 ///< u_to = (((a u_to + b u_i) + c u_j) + s1 L_d1) + s2 L_d2
    };
    kind m_kind = none;
    int m_from = 0, m_i = 0, m_j = 0, m_d = 0, m_d2 = 0, m_to = 0;
    double m_dt = 0.0, m_dt2 = 0.0, m_a = 0.0, m_b = 0.0, m_c = 0.0;

    static stageOperation makeMove(int from, double dt, int d, int to) {
        stageOperation op;
        op.m_kind = move;
        op.m_from = from;
        op.m_dt = dt;
        op.m_d = d;
        op.m_to = to;
        return op;
    }
    static stageOperation makeMoveBlend(int from, double dt, int d, double a, int j, double b,
                                        int to) {
        stageOperation op = makeMove(from, dt, d, to);
        op.m_kind = moveBlend;
        op.m_a = a;
        op.m_j = j;
        op.m_b = b;
        return op;
    }
    static stageOperation makeBlendMove(double a, int i, double b, int j, double dt, int d,
                                        int to) {
        stageOperation op = makeMove(0, dt, d, to);
        op.m_kind = blendMove;
        op.m_a = a;
        op.m_i = i;
        op.m_b = b;
        op.m_j = j;
        return op;
    }
    static stageOperation makeBlend3Move2(double a, double b, int i, double c, int j, double dt1,
                                          int d1, double dt2, int d2, int to) {
        stageOperation op = makeBlendMove(a, i, b, j, dt1, d1, to);
        op.m_kind = blend3Move2;
        op.m_c = c;
        op.m_dt2 = dt2;
        op.m_d2 = d2;
        return op;
    }

    /// Applies the combination to the stores of one object (nothing for none).
    void apply(tarvoObject& object) const {
        // Locals, so that the stores through x cannot make the compiler reload them.
        const int n = object.m_size;
        const double a = m_a, b = m_b, c = m_c;
        double* x = object.m_q[m_to];
        switch (m_kind) {
        case none:
            return;
        case move: {
            const double s = m_dt / object.m_timeScale;
            const double* y = object.m_q[m_from];
            const double* f = object.m_qDot[m_d];
            for (int k = 0; k < n; ++k)
                x[k] = y[k] + s * f[k];
            return;
        }
        case moveBlend: {
            const double s = m_dt / object.m_timeScale;
            const double* y = object.m_q[m_from];
            const double* f = object.m_qDot[m_d];
            const double* z = object.m_q[m_j];
            for (int k = 0; k < n; ++k) {
                const double moved = y[k] + s * f[k];
                x[k] = a * moved + b * z[k];
            }
            return;
        }
        case blendMove: {
            const double s = m_dt / object.m_timeScale;
            const double* y = object.m_q[m_i];
            const double* z = object.m_q[m_j];
            const double* f = object.m_qDot[m_d];
            for (int k = 0; k < n; ++k) {
                const double blended = a * y[k] + b * z[k];
                x[k] = blended + s * f[k];
            }
            return;
        }
        case blend3Move2: {
            const double s1 = m_dt / object.m_timeScale;
            const double s2 = m_dt2 / object.m_timeScale;
            const double* y = object.m_q[m_i];
            const double* z = object.m_q[m_j];
            const double* f1 = object.m_qDot[m_d];
            const double* f2 = object.m_qDot[m_d2];
            for (int k = 0; k < n; ++k) {
                double v = a * x[k] + b * y[k];
                v = v + c * z[k];
                v = v + s1 * f1[k];
                x[k] = v + s2 * f2[k];
            }
            return;
        }
        }
    }
};
