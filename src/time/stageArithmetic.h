#pragma once
// Fused stage combinations of the explicit schemes: each operation makes one
// pass over the stores of every staged object where the system's move, blend
// and blendDots would make one pass each (the combinations themselves are the
// kinds of stageOperation, which a scheme can also hand to mooringSystem::solve
// or endStep, so that each worker applies them to its own lines). Each value goes through the same
// operations in the same order as in the sequence it replaces, so the results
// are the same to the bit. s = dt / (the object's time scale) throughout; u_i
// are the unknowns of stage i, L_d the derivatives of stage d.

class mooringSystem;

class stageArithmetic {
public:
    /// u_to = a (u_from + s L_d) + b u_j   (move(from, dt, d, from), then a blend into to).
    static void moveBlend(mooringSystem& system, int from, double dt, int d, double a, int j,
                          double b, int to);
    /// u_to = (a u_i + b u_j) + s L_d      (a blend, then move(to, dt, d, to)).
    static void blendMove(mooringSystem& system, double a, int i, double b, int j, double dt, int d,
                          int to);
    /// u_to = (((a u_to + b u_i) + c u_j) + s1 L_d1) + s2 L_d2   (two blends, two moves).
    static void blend3Move2(mooringSystem& system, double a, double b, int i, double c, int j,
                            double dt1, int d1, double dt2, int d2, int to);
    /// Adams-Bashforth step with history shift, per value:
    /// D = (c2 L_2 + c0 L_0) + c1 L_1; u_0 += s D; L_2 = L_1; L_1 = L_0.
    static void adamsBashforth(mooringSystem& system, double c0, double c1, double c2, double dt);
};
