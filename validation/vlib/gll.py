"""Gauss-Lobatto-Legendre points and weights, Legendre polynomials, and the
polynomial of one element through its quadrature-point values.

Written for the validation cases from the textbook definitions: the points are
+-1 and the roots of P'_{Q-1}, the weights 2 / (Q (Q - 1) P_{Q-1}(x)^2)."""

import math


def legendre(n, x):
    """P_n(x) and P'_n(x) by the three-term recurrence."""
    if n == 0:
        return 1.0, 0.0
    p0, p1 = 1.0, x
    for k in range(2, n + 1):
        p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
    if abs(x) == 1.0:
        dp = 0.5 * n * (n + 1) * (x ** (n + 1))
    else:
        dp = n * (x * p1 - p0) / (x * x - 1.0)
    return p1, dp


def gll(q):
    """The q GLL points on [-1, 1] (ascending) and their weights."""
    n = q - 1
    xs = []
    for i in range(q):
        # Chebyshev-Gauss-Lobatto start, Newton on (1 - x^2) P'_n(x) = 0.
        x = -math.cos(math.pi * i / n)
        if 0 < i < n:
            for _ in range(100):
                p, dp = legendre(n, x)
                # d/dx[(1-x^2) P'_n] = -n(n+1) P_n
                f = (1 - x * x) * dp
                step = f / (-n * (n + 1) * p)
                x -= step
                if abs(step) < 1e-16:
                    break
        xs.append(x)
    ws = [2.0 / (q * n * legendre(n, x)[0] ** 2) for x in xs]
    return xs, ws


def lagrange_eval(nodes, values, x):
    """Value at x of the polynomial through (nodes, values)."""
    total = 0.0
    for j, xj in enumerate(nodes):
        lj = 1.0
        for m, xm in enumerate(nodes):
            if m != j:
                lj *= (x - xm) / (xj - xm)
        total += values[j] * lj
    return total


class PiecewisePolynomial:
    """A field given at the quadrature points of a mesh of elements with q
    points each (arc lengths s ascending, element ends repeated), evaluated
    anywhere by the polynomial of the element that holds the point."""

    def __init__(self, s, values, q):
        if len(s) % q or len(s) != len(values):
            raise ValueError("point count %d does not fit %d points per element" % (len(s), q))
        self.q = q
        self.elements = []
        for e in range(len(s) // q):
            se = s[e * q:(e + 1) * q]
            self.elements.append((se[0], se[-1], se, values[e * q:(e + 1) * q]))

    def __call__(self, x):
        for a, b, se, ve in self.elements:
            if x <= b:
                return lagrange_eval(se, ve, x)
        a, b, se, ve = self.elements[-1]
        return lagrange_eval(se, ve, x)

    def integrate(self, f=None):
        """Integral over the line of the field (or of f(value, s)) with the
        GLL rule of the points (exact for the degree-(2q - 3) part)."""
        xs, ws = gll(self.q)
        total = 0.0
        for a, b, se, ve in self.elements:
            half = 0.5 * (b - a)
            for w, v, sv in zip(ws, ve, se):
                total += half * w * (v if f is None else f(v, sv))
        return total
