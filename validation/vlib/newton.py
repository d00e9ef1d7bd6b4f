"""Newton's method for two equations in two unknowns, with a finite-difference
Jacobian and step halving, for the static reference solutions."""

import math


def solve2(residual, x, tol=1e-10, max_iter=200, rel_step=1e-7):
    """Solves residual(x) = (0, 0) from the start x (two values); tol on the
    Euclidean norm of the residual (in the residual's units)."""
    x = list(x)
    r = residual(x)
    norm = math.hypot(*r)
    for _ in range(max_iter):
        if norm < tol:
            return x
        jac = [[0.0, 0.0], [0.0, 0.0]]
        for j in range(2):
            h = rel_step * max(abs(x[j]), 1.0)
            xp = list(x)
            xp[j] += h
            xm = list(x)
            xm[j] -= h
            rp, rm = residual(xp), residual(xm)
            for i in range(2):
                jac[i][j] = (rp[i] - rm[i]) / (2 * h)
        det = jac[0][0] * jac[1][1] - jac[0][1] * jac[1][0]
        dx = [(jac[1][1] * r[0] - jac[0][1] * r[1]) / det,
              (-jac[1][0] * r[0] + jac[0][0] * r[1]) / det]
        step = 1.0
        while True:
            trial = [x[0] - step * dx[0], x[1] - step * dx[1]]
            try:
                rt = residual(trial)
                nt = math.hypot(*rt)
            except (ValueError, OverflowError, ZeroDivisionError):
                nt = float("inf")
            if nt < norm or step < 1e-6:
                break
            step *= 0.5
        x, r, norm = trial, rt, nt
    if norm >= tol:
        raise RuntimeError("Newton did not converge: residual %g at %s" % (norm, x))
    return x
