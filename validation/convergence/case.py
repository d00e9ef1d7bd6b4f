"""Spatial and temporal convergence on a smooth nonlinear solution.

Spatial: the error of the position field at t = 1 s against a run on a much
finer mesh falls as h^p, p about P + 1 = 5 for order-4 elements (fourth order
or better is required). Temporal: on a fixed mesh, the error against a run
with a much smaller step falls as dt^q with q the order of each scheme
(eulerFwd 1, RK3 3, RK45 4, AB3 3)."""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.case import main  # noqa: E402
from vlib.fit import loglog_slope  # noqa: E402
from vlib.gll import PiecewisePolynomial  # noqa: E402
from vlib.report import Row  # noqa: E402
from vlib.results import CableResults  # noqa: E402

TITLE = "Spatial and temporal convergence"
SUMMARY = """A 100 m line held at strain 0.01 is released from a half-sine deflection of
5 m; the deflection stretches it by as much again, so the transverse swing
and the axial waves it sends are coupled (string.m). No damping of any kind.
Spatial study: RK45 with one fixed step (2e-4 s, stable on every mesh, so the
time error is the same for all meshes and far below the spatial one), meshes
of 2 to 32 elements, reference 64 elements; error = RMS over the line of the
distance between the position fields at t = 1 s, each evaluated at 997
sample points from the polynomial of its element. Temporal study: 4 elements,
each scheme with halved steps, reference RK45 with dt = 3.125e-5 s; error =
largest position difference at the output points at t = 1 s."""

SCHEMES = {  # scheme: (nominal order, steps of the full study)
    "eulerFwd": (1, [0.0005, 0.00025, 0.000125]),
    "RK3": (3, [0.004, 0.002, 0.001, 0.0005]),
    "RK45": (4, [0.00625, 0.005, 0.004, 0.0025]),
    "AB3": (3, [0.001, 0.0005, 0.00025]),
}
SAMPLES = [100.0 * (i + 0.5) / 997 for i in range(997)]


def fields(out):
    res = CableResults(out)
    k = len(res.times()) - 1
    return res, [PiecewisePolynomial(res.s, res.position(k, c), res.q) for c in range(3)]


def rms_distance(a, b):
    total = 0.0
    for s in SAMPLES:
        total += sum((a[c](s) - b[c](s)) ** 2 for c in range(3))
    return math.sqrt(total / len(SAMPLES))


def max_distance(a, b):
    ka, kb = len(a.times()) - 1, len(b.times()) - 1
    worst = 0.0
    for i in range(a.n):
        worst = max(worst, math.sqrt(sum((a.position(ka, c)[i] - b.position(kb, c)[i]) ** 2
                                         for c in range(3))))
    return worst


def run(ctx):
    rows = []
    c = "convergence"
    meshes = [4, 8, 16] if ctx.quick else [2, 4, 8, 16, 32]
    fine = 2 * meshes[-1]
    _, ref = fields(ctx.run("string.m", "mesh%d" % fine, {"cable1.mesh.N": fine}))
    errors = [rms_distance(fields(ctx.run("string.m", "mesh%d" % n, {"cable1.mesh.N": n}))[1], ref)
              for n in meshes]
    h = [100.0 / n for n in meshes]
    order = loglog_slope(h, errors)
    rows.append(Row(c, "spatial order, %d-%d elements (P = 4)" % (meshes[0], meshes[-1]), "P + 1 = 5",
                    order, None, minimum=4.0,
                    basis="order-4 elements converge at P + 1 = 5 on smooth solutions; at least "
                          "4 required"))
    temporal = {}
    tref, _ = fields(ctx.run("string.m", "dt_ref", {"cable1.mesh.N": 4, "time.scheme": "RK45",
                                                    "time.dt": 3.125e-5}))
    for scheme, (nominal, steps) in SCHEMES.items():
        if ctx.quick:
            steps = steps[-3:]
        errs = []
        for dt in steps:
            res, _ = fields(ctx.run("string.m", "%s_%g" % (scheme, dt),
                                    {"cable1.mesh.N": 4, "time.scheme": scheme, "time.dt": dt}))
            errs.append(max_distance(res, tref))
        q = loglog_slope(steps, errs)
        temporal[scheme] = (steps, errs, q, nominal)
        # The fitted slope of a scheme in its asymptotic range lies within a
        # few tenths of its order (error constants change slowly with dt);
        # +-0.3 tells orders apart.
        rows.append(Row(c, "temporal order of %s, dt %g-%g s" % (scheme, steps[0], steps[-1]),
                        nominal, q, 0.3, absolute=True,
                        basis="nominal order +- 0.3 over halved steps in the asymptotic range"))
    ctx.figure("convergence_space", lambda plt: draw_space(plt, h, errors, order),
               "RMS position error at t = 1 s against %d elements, for order-4 elements." % fine)
    ctx.figure("convergence_time", lambda plt: draw_time(plt, temporal),
               "Largest position error at t = 1 s on 4 elements against RK45 with "
               "dt = 3.125e-5 s, for each scheme; dotted: slopes of the nominal orders.")
    return rows


def draw_space(plt, h, errors, order):
    fig, ax = plt.subplots(figsize=(6, 4.2))
    ax.loglog(h, errors, "o-", label="tarvo, fitted order %.2f" % order)
    ax.loglog(h, [errors[-1] * (x / h[-1]) ** 5 for x in h], "k:", lw=0.8, label="slope 5")
    ax.set_xlabel("element length h [m]")
    ax.set_ylabel("RMS position error [m]")
    ax.legend(fontsize=8)
    fig.tight_layout()
    return fig


def draw_time(plt, temporal):
    fig, ax = plt.subplots(figsize=(6.5, 4.5))
    for i, (scheme, (steps, errs, q, nominal)) in enumerate(temporal.items()):
        col = "C%d" % i
        ax.loglog(steps, errs, "o-", color=col, label="%s: fitted %.2f (order %d)" % (scheme, q, nominal))
        ax.loglog(steps, [errs[-1] * (s / steps[-1]) ** nominal for s in steps], ":", color=col, lw=0.8)
    ax.set_xlabel("time step [s]")
    ax.set_ylabel("largest position error [m]")
    ax.legend(fontsize=8)
    fig.tight_layout()
    return fig


if __name__ == "__main__":
    main(sys.modules[__name__], __file__)
