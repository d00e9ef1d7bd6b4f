"""Fits used by the dynamic cases: a sinusoid of unknown frequency by least
squares (golden-section search on the frequency, linear least squares for
offset and amplitudes), a straight line, and a log-log slope."""

import math


def golden(f, a, b, tol=1e-12):
    """Minimum of a unimodal f on [a, b]."""
    gr = (math.sqrt(5) - 1) / 2
    c, d = b - gr * (b - a), a + gr * (b - a)
    fc, fd = f(c), f(d)
    while b - a > tol * max(1.0, abs(a) + abs(b)):
        if fc < fd:
            b, d, fd = d, c, fc
            c = b - gr * (b - a)
            fc = f(c)
        else:
            a, c, fc = c, d, fd
            d = a + gr * (b - a)
            fd = f(d)
    return 0.5 * (a + b)


def solve3(m, r):
    """Solves the 3x3 system m x = r by Cramer's rule."""
    def det(a):
        return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1])
                - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    d = det(m)
    out = []
    for j in range(3):
        mj = [[r[i] if k == j else m[i][k] for k in range(3)] for i in range(3)]
        out.append(det(mj) / d)
    return out


def sinusoid_residual(t, y, omega):
    """Least-squares residual and coefficients (c, a, b) of
    y = c + a cos(omega t) + b sin(omega t)."""
    basis = [[1.0, math.cos(omega * ti), math.sin(omega * ti)] for ti in t]
    m = [[sum(b[i] * b[j] for b in basis) for j in range(3)] for i in range(3)]
    r = [sum(b[i] * yi for b, yi in zip(basis, y)) for i in range(3)]
    coef = solve3(m, r)
    res = sum((yi - sum(c * bi for c, bi in zip(coef, b))) ** 2 for b, yi in zip(basis, y))
    return res, coef


def fit_frequency(t, y, omega_guess, rel_window=0.05):
    """Angular frequency of the sinusoid that fits (t, y) best, searched
    within omega_guess * (1 +- rel_window)."""
    return golden(lambda w: sinusoid_residual(t, y, w)[0],
                  omega_guess * (1 - rel_window), omega_guess * (1 + rel_window))


def line(x, y):
    """Slope and intercept of the least-squares line through (x, y)."""
    n = len(x)
    mx, my = sum(x) / n, sum(y) / n
    slope = sum((a - mx) * (b - my) for a, b in zip(x, y)) / sum((a - mx) ** 2 for a in x)
    return slope, my - slope * mx


def loglog_slope(h, err):
    """Order p of err ~ h^p fitted through all points."""
    return line([math.log(v) for v in h], [math.log(v) for v in err])[0]
