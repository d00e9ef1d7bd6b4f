"""Static line in a uniform current, the independent reference of the drag
case: a shooting method on the equilibrium equations, integrated with RK4.

Along the unstretched arc length s the tension vector T (magnitude T,
direction t = T/T, strain T/EA) obeys
    dT/ds = -f,   dr/ds = (1 + T/EA) t,
with f the drag per unstretched metre of a line at rest in the current u:
    f = 1/2 rho D sqrt(1 + eps) [CDn |u_n| u_n + CDt |u_t| u_t] + 1/2 D sqrt(1 + eps) CDtLin u_t,
u_t = (u . t) t and u_n = u - u_t (the diameter shrinks with the stretch at
constant volume while the length grows, hence sqrt(1 + eps)). The start
tension T(0) is found by Newton's method so that r(L) hits the far anchor.
Everything lies in the horizontal plane of the two anchors.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.newton import solve2  # noqa: E402


class CurrentLine:
    def __init__(self, L, EA, D, rho, cdn, cdt, cdt_lin, U, span, steps=2000):
        self.L, self.EA, self.D, self.rho = L, EA, D, rho
        self.cdn, self.cdt, self.cdt_lin, self.U = cdn, cdt, cdt_lin, U
        self.steps = steps

        def residual(t0):
            path = self.integrate(t0)
            x, y = path[-1][1], path[-1][2]
            return [x - span, y]

        eps0 = span / L - 1
        self.T0 = solve2(residual, [EA * eps0, 0.5 * self.drag_straight()], tol=1e-10)
        self.path = self.integrate(self.T0)

    def drag_straight(self):
        eps = 0.0
        return 0.5 * self.rho * self.D * math.sqrt(1 + eps) * self.cdn * self.U ** 2 * self.L

    def force(self, tx, ty):
        """Drag per unstretched metre for the tension (tx, ty)."""
        T = math.hypot(tx, ty)
        ex, ey = tx / T, ty / T
        eps = T / self.EA
        ut = self.U * ey                      # u = (0, U)
        utx, uty = ut * ex, ut * ey
        unx, uny = -utx, self.U - uty
        un = math.hypot(unx, uny)
        k = 0.5 * self.D * math.sqrt(1 + eps)
        ct = k * (self.rho * self.cdt * abs(ut) + self.cdt_lin)
        cn = k * self.rho * self.cdn * un
        return cn * unx + ct * utx, cn * uny + ct * uty

    def rhs(self, y):
        x, yy, tx, ty = y
        T = math.hypot(tx, ty)
        stretch = (1 + T / self.EA) / T
        fx, fy = self.force(tx, ty)
        return [stretch * tx, stretch * ty, -fx, -fy]

    def integrate(self, t0):
        """RK4 from s = 0: list of (s, x, y, Tx, Ty)."""
        h = self.L / self.steps
        y = [0.0, 0.0, t0[0], t0[1]]
        out = [(0.0, *y)]
        for i in range(self.steps):
            k1 = self.rhs(y)
            k2 = self.rhs([a + 0.5 * h * b for a, b in zip(y, k1)])
            k3 = self.rhs([a + 0.5 * h * b for a, b in zip(y, k2)])
            k4 = self.rhs([a + h * b for a, b in zip(y, k3)])
            y = [a + h / 6 * (b + 2 * c + 2 * d + e) for a, b, c, d, e in zip(y, k1, k2, k3, k4)]
            out.append(((i + 1) * h, *y))
        return out

    def shape(self, s):
        """(x, y) at arc length s, by linear interpolation of the RK4 path
        (steps of L/2000: the chord error is below 1e-6 m here)."""
        h = self.L / self.steps
        i = min(int(s / h), self.steps - 1)
        a, b = self.path[i], self.path[i + 1]
        f = (s - a[0]) / h
        return a[1] + f * (b[1] - a[1]), a[2] + f * (b[2] - a[2])

    def total_drag(self):
        """Integrated drag (x, y) = T(0) - T(L) from the equilibrium."""
        end = self.path[-1]
        return self.T0[0] - end[3], self.T0[1] - end[4]


if __name__ == "__main__":
    ref = CurrentLine(100.0, 1.0e6, 0.1, 1000.0, 1.2, 0.2, 200.0, 0.5, 101.0)
    print("T(0) = (%.3f, %.3f) N, T(L) = (%.3f, %.3f) N, drag = (%.3f, %.3f) N, straight %.3f N"
          % (ref.T0[0], ref.T0[1], ref.path[-1][3], ref.path[-1][4], *ref.total_drag(),
             ref.drag_straight()))
    print("largest bow %.4f m" % max(p[2] for p in ref.path))
