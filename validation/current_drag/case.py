"""Steady drag in a uniform current: the anchor reactions of a line standing
still in the current equal the integrated drag."""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.case import main  # noqa: E402
from vlib.gll import PiecewisePolynomial  # noqa: E402
from vlib.report import Row  # noqa: E402
from vlib.results import CableResults  # noqa: E402
from current_drag.reference import CurrentLine  # noqa: E402

TITLE = "Steady drag in a uniform current"
SUMMARY = """A neutrally buoyant 100 m line (diameter 0.1 m, EA = 1e6 N) is held between
two anchors 101 m apart (tension 10 kN) in a uniform current of 0.5 m/s
normal to it, with quadratic normal and tangential drag (CDn = 1.2,
CDt = 0.2) and a linear tangential drag (200 N s/m^2 per metre of diameter,
to damp the axial ringing; it also pulls in the steady state). It bows out
and comes to rest in 60 s. The reference (reference.py) solves the static
equilibrium of the elastic line under the same drag law by shooting with
RK4 and Newton's method; its end tensions are the anchor reactions and their
difference is the integrated drag. Independently of that solution, the drag
is also integrated over tarvo's own rest shape with the same law (GLL rule
of the output points) and compared with tarvo's anchor reactions: the
discrete line is in equilibrium with the drag it feels."""

L, D, EA, RHO, CDN, CDT, CDTL, U, SPAN = 100.0, 0.1, 1.0e6, 1000.0, 1.2, 0.2, 200.0, 0.5, 101.0


def drag_on_shape(res, k):
    """Integral of the drag law over tarvo's rest shape: unit tangent and
    strain at the points, line at rest, current U along y."""
    fx, fy = [], []
    tx_, ty_ = res.tangent(k, 0), res.tangent(k, 1)
    eps = res.strain(k)
    for ex, ey, e in zip(tx_, ty_, eps):
        ut = U * ey
        utx, uty = ut * ex, ut * ey
        unx, uny = -utx, U - uty
        un = math.hypot(unx, uny)
        kk = 0.5 * D * math.sqrt(1 + e)
        cn = kk * RHO * CDN * un
        ct = kk * (RHO * CDT * abs(ut) + CDTL)
        fx.append(cn * unx + ct * utx)
        fy.append(cn * uny + ct * uty)
    return (PiecewisePolynomial(res.s, fx, res.q).integrate(),
            PiecewisePolynomial(res.s, fy, res.q).integrate())


def run(ctx):
    out = ctx.run("current_drag.m", "current_drag")
    res = CableResults(out)
    k = len(res.times()) - 1
    ref = CurrentLine(L, EA, D, RHO, CDN, CDT, CDTL, U, SPAN)
    a = [res.tension(k, j)[0] for j in range(3)]
    b = [res.tension(k, j)[-1] for j in range(3)]
    ref_a, ref_b = ref.T0, ref.path[-1][3:5]
    drag = ref.total_drag()
    c = "current_drag"
    # The bow settles overdamped: drag damping rho D CDn U = 60 N s/m^2 per
    # metre against the string stiffness T pi^2/L^2 = 11 N/m^2 gives a time
    # constant of about 6 s, so after 60 s exp(-10) = 5e-5 of the start error
    # is left; the static shape is smooth (order-4 error (h/L)^5 = 1e-5 on 10
    # elements). Tolerance 3e-4.
    basis = "overdamped settling exp(-t/6 s) = 5e-5 at 60 s; smooth shape, (h/L)^5 = 1e-5"
    rows = [
        Row(c, "anchor A reaction, along the current [N]", ref_a[1], a[1], 3e-4, basis=basis),
        Row(c, "anchor B reaction, along the current [N]", -ref_b[1], -b[1], 3e-4, basis=basis),
        Row(c, "anchor A reaction, along the line [N]", ref_a[0], a[0], 3e-4, basis=basis),
        Row(c, "sum of reactions = integrated drag [N]", drag[1], a[1] - b[1], 3e-4, basis=basis),
        Row(c, "largest bow [m]", max(p[2] for p in ref.path), max(res.position(k, 1)), 3e-4,
            basis=basis),
    ]
    fx, fy = drag_on_shape(res, k)
    rows.append(Row(c, "reactions vs drag integrated over tarvo's shape [N]", fy, a[1] - b[1],
                    1e-4, basis="same rest state on both sides; GLL rule exact to degree 9 "
                                "per element"))
    ctx.figure("current_drag", lambda plt: draw(plt, res, ref, k),
               "Left: the line at rest in the current (points: tarvo, 10 elements of order 4; "
               "line: shooting solution). Right: reaction at anchor A along the current "
               "while the line settles.")
    return rows


def draw(plt, res, ref, k):
    fig, (a, b) = plt.subplots(1, 2, figsize=(9, 3.8))
    a.plot([p[1] for p in ref.path], [p[2] for p in ref.path], "-", color="0.3", lw=1,
           label="shooting solution")
    a.plot(res.position(k, 0), res.position(k, 1), ".", ms=4, label="tarvo")
    a.set_xlabel("x [m]")
    a.set_ylabel("y, along the current [m]")
    a.legend(fontsize=8)
    t, ty = res.series("_tension", 0, 1)
    b.plot(t, ty, label="tarvo")
    b.axhline(ref.T0[1], color="0.3", ls="--", lw=0.8, label="reference")
    b.set_xlabel("t [s]")
    b.set_ylabel("anchor A reaction along y [N]")
    b.legend(fontsize=8)
    fig.tight_layout()
    return fig


if __name__ == "__main__":
    main(sys.modules[__name__], __file__)
