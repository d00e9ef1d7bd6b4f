"""Elastic catenary, the independent reference of the catenary case.

A line of unstretched length L, submerged weight w per unstretched metre and
axial stiffness EA (tension T = EA * strain) hangs in a vertical plane. With
the horizontal tension H constant and the vertical tension growing as w per
unstretched metre, the shape follows from dx/ds = H/EA + H/T and
dz/ds = V/EA + V/T (T = sqrt(H^2 + V^2)), integrated in closed form.

Two configurations, each solved for its two unknowns by Newton's method:
- grounded: the anchor lies on a rigid frictionless seabed; the first
  L - V/w metres rest on it, stretched by H, and the rest is a catenary branch
  with its vertex at touchdown (unknowns H and the fairlead vertical tension V);
- suspended: no seabed; unknowns H and the vertical tension V0 at the anchor
  end (negative when the line leaves the anchor downwards).
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.newton import solve2  # noqa: E402


def branch(sigma, H, V0, w, EA):
    """Horizontal and vertical offset after sigma unstretched metres of a
    branch whose vertical tension is V0 at its start."""
    v1 = V0 + w * sigma
    x = H * sigma / EA + H / w * (math.asinh(v1 / H) - math.asinh(V0 / H))
    z = (V0 * sigma + 0.5 * w * sigma * sigma) / EA + H / w * (
        math.hypot(1.0, v1 / H) - math.hypot(1.0, V0 / H))
    return x, z


class Grounded:
    """Anchor at the origin on the seabed, fairlead at (X, Z) above it."""

    def __init__(self, L, w, EA, X, Z):
        self.L, self.w, self.EA = L, w, EA

        def residual(u):
            H, V = u
            x, z = self.end(H, V)
            return [x - X, z - Z]

        # Start: inextensible line with the touchdown where the straight
        # anchor-fairlead distance is taken up.
        H0 = w * Z
        self.H, self.V = solve2(residual, [H0, w * min(L, 1.2 * Z)], tol=1e-9)
        if not 0.0 < self.V / w < L:
            raise ValueError("no grounded solution: suspended length %g" % (self.V / w))
        self.s_td = L - self.V / w

    def end(self, H, V):
        s_td = self.L - V / self.w
        x, z = branch(V / self.w, H, 0.0, self.w, self.EA)
        return s_td * (1.0 + H / self.EA) + x, z

    def shape(self, s):
        """(x, z) of the point at unstretched arc length s from the anchor."""
        if s <= self.s_td:
            return s * (1.0 + self.H / self.EA), 0.0
        x, z = branch(s - self.s_td, self.H, 0.0, self.w, self.EA)
        return self.s_td * (1.0 + self.H / self.EA) + x, z

    def tension(self, s):
        """(horizontal, vertical) tension at s."""
        return self.H, max(0.0, self.w * (s - self.s_td))


class Suspended:
    """Line from the origin to (X, Z), no seabed."""

    def __init__(self, L, w, EA, X, Z):
        self.L, self.w, self.EA = L, w, EA

        def residual(u):
            x, z = branch(L, u[0], u[1], w, EA)
            return [x - X, z - Z]

        # Start: a parabola-like sag for the horizontal tension and the
        # vertical tension that centres the line weight on the chord.
        chord = math.hypot(X, Z)
        sag = math.sqrt(max(L * L - chord * chord, 1e-6 * L * L)) / 2
        H0 = w * X * X / (8 * sag)
        V00 = H0 * Z / X - 0.5 * w * L
        self.H, self.V0 = solve2(residual, [H0, V00], tol=1e-9)

    def shape(self, s):
        return branch(s, self.H, self.V0, self.w, self.EA)

    def tension(self, s):
        return self.H, self.V0 + self.w * s


if __name__ == "__main__":
    # The bench line: anchor on the seabed, fairlead 320 m off and 90 m up.
    w = (110.0 - 1000.0 * math.pi * 0.14 ** 2 / 4) * 9.81
    c = Grounded(350.0, w, 5.0e8, 320.0, 90.0)
    print("w %.3f N/m  H %.3f kN  V %.3f kN  |T| %.3f kN  suspended %.3f m"
          % (w, c.H / 1e3, c.V / 1e3, math.hypot(c.H, c.V) / 1e3, c.V / w))
