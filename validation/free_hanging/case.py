"""Free-hanging line: strain profile w/EA (L - s), top tension w L and the
stretch of the line at rest, from a straight unstretched start."""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.case import main  # noqa: E402
from vlib.report import Row  # noqa: E402
from vlib.results import CableResults  # noqa: E402

TITLE = "Free-hanging line"
SUMMARY = """A 100 m rope (10 kg/m, diameter 5 cm, EA = 1e6 N) hangs from a fixed point
with its lower end free (zero prescribed force). It starts straight and
unstretched, so it first drops and rings axially; linear tangential drag
damps the ringing (rate about 1/s) without changing the rest state. At rest
the tension carries the submerged weight below each point: strain
w/EA (L - s), top tension w L, and the line is longer by w L^2/(2 EA).
The reference is this closed form with w = (gamma0 - rho pi D^2/4) g."""

L, GAMMA0, D, EA, RHO, G = 100.0, 10.0, 0.05, 1.0e6, 1000.0, 9.81
W = (GAMMA0 - RHO * math.pi * D * D / 4) * G

# The rest state is linear in strain and quadratic in position, which order-4
# elements hold exactly: what is left is the ringing after 20 s of damping at
# rate D CDtLinear/(4 gamma0) = 1/s, exp(-20) = 2e-9 of the initial strain
# error. 1e-6 leaves room for the slower decay of the higher harmonics'
# phase mix and for round-off.
TOL = 1e-6
BASIS = "rest state exact in order-4 elements; ringing left after 20 s: exp(-20) = 2e-9"


def run(ctx):
    out = ctx.run("free_hanging.m", "free_hanging")
    res = CableResults(out)
    k = len(res.times()) - 1
    c = "free_hanging"
    eps = res.strain(k)
    emax = W * L / EA
    err = max(abs(e - W / EA * (L - s)) for e, s in zip(eps, res.s)) / emax
    top = math.sqrt(sum(res.tension(k, j)[0] ** 2 for j in range(3)))
    bottom = math.sqrt(sum(res.tension(k, j)[-1] ** 2 for j in range(3)))
    zb = res.position(k, 2)[-1]
    rows = [
        Row(c, "top tension w L [N]", W * L, top, TOL, basis=BASIS),
        Row(c, "strain profile: max |eps - w/EA (L - s)| / (w L/EA)", 0.0, err, TOL,
            absolute=True, basis=BASIS),
        Row(c, "bottom tension [N] (free end)", 0.0, bottom, TOL * W * L, absolute=True,
            basis=BASIS),
        Row(c, "stretch of the line w L^2/(2 EA) [m]", W * L * L / (2 * EA), -zb - L, TOL,
            basis=BASIS),
    ]
    ctx.figure("free_hanging", lambda plt: draw(plt, res), "Left: strain at rest (points: "
               "tarvo, 10 elements of order 4; line: w/EA (L - s)). Right: top tension "
               "from the unstretched start.")
    return rows


def draw(plt, res):
    k = len(res.times()) - 1
    fig, (a, b) = plt.subplots(1, 2, figsize=(9, 3.8))
    a.plot([W / EA * (L - s) for s in (0, L)], [0, L], "-", color="0.3", lw=1, label="w/EA (L - s)")
    a.plot(res.strain(k), res.s, ".", ms=4, label="tarvo")
    a.invert_yaxis()
    a.set_xlabel("strain")
    a.set_ylabel("arc length from the top s [m]")
    a.legend(fontsize=8)
    t, tz = res.series("_tension", 0, 2)
    b.plot(t, [-v for v in tz], label="tarvo")
    b.axhline(W * L, color="0.3", ls="--", lw=0.8, label="w L")
    b.set_xlabel("t [s]")
    b.set_ylabel("top tension [N]")
    b.legend(fontsize=8)
    fig.tight_layout()
    return fig


if __name__ == "__main__":
    main(sys.modules[__name__], __file__)
