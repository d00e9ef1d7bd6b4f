"""Elastic catenary, grounded and fully suspended: fairlead and anchor
tension, touchdown point and shape of the line at rest against the elastic
catenary equations (reference.py)."""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.case import main  # noqa: E402
from vlib.report import Row  # noqa: E402
from vlib.results import CableResults  # noqa: E402
from catenary.reference import Grounded, Suspended  # noqa: E402

TITLE = "Elastic catenary with a grounded part and fully suspended"
SUMMARY = """The bench chain (L = 350 m, submerged weight w = 928.09 N/m, EA = 5e8 N)
starts from the catenary of another fairlead position, (310, 0, -20) m; the
fairlead then moves along a half cosine to (320, 0, -10) m in 5 s and stays
there while linear drag (which does not change the equilibrium) damps the
motion. The state at t = 25 s is the discretised line's own equilibrium; it is
compared with the elastic catenary, once with the line partly resting on a
frictionless seabed at the anchor's depth (grounded.m) and once without a
seabed (suspended.m). The start state at t = 0 is also compared with the
catenary of the start position, as a check of the catenary initial state."""

L, GAMMA0, D, RHO, G = 350.0, 110.0, 0.14, 1000.0, 9.81
W = (GAMMA0 - RHO * math.pi * D * D / 4) * G
K_SEABED = 3.0e6
END, START = (320.0, 90.0), (310.0, 80.0)
# Largest error of interpolating x+^2 on [-1, 1] at the 5 GLL points of an
# order-4 element (max over the kink position; computed with vlib.gll): a
# curvature jump k inside an element of length h costs 0.0038 k h^2 in shape.
KINK = 0.0302 / 8


def end_tension(res, record, point):
    tx, tz = res.tension(record, 0)[point], res.tension(record, 2)[point]
    ty = res.tension(record, 1)[point]
    return tx, tz, math.sqrt(tx * tx + ty * ty + tz * tz)


def shape_error(res, record, ref):
    """Largest distance between a point of the line and the reference point
    at the same unstretched arc length (anchor at (0, 0, -100))."""
    worst = 0.0
    x, y, z = (res.position(record, c) for c in range(3))
    for i, s in enumerate(res.s):
        xr, zr = ref.shape(s)
        worst = max(worst, math.sqrt((x[i] - xr) ** 2 + y[i] ** 2 + (z[i] + 100.0 - zr) ** 2))
    return worst


def touchdown(res, record):
    """Touchdown arc length from the suspended part's vertical tension,
    which grows as w per unstretched metre from zero at touchdown: a straight
    line fitted to T_z(s) over the points with T_z above 20 % of its top value,
    extrapolated to zero."""
    tz = res.tension(record, 2)
    pts = [(s, t) for s, t in zip(res.s, tz) if t > 0.2 * tz[-1]]
    ms = sum(p[0] for p in pts) / len(pts)
    mt = sum(p[1] for p in pts) / len(pts)
    slope = sum((p[0] - ms) * (p[1] - mt) for p in pts) / sum((p[0] - ms) ** 2 for p in pts)
    return ms - mt / slope, slope


def run(ctx):
    # The quick variant of the test suite takes a ten times softer line (same
    # geometry and weight; reference solved with the same EA): its axial waves
    # are 3.2 times slower, and so is the Courant step. The full report uses
    # the bench line, and a mesh series of the grounded case for the figure.
    EA = 5.0e7 if ctx.quick else 5.0e8
    rows, series = [], []
    for nel in ([40] if ctx.quick else [20, 40, 80]):
        r, grounded = grounded_case(ctx, EA, nel)
        series.append((nel, grounded))
        if nel >= 40:
            rows += r
    rows_s, suspended = suspended_case(ctx, EA, 20 if ctx.quick else 40)
    rows += rows_s
    nel, grounded = series[-1] if ctx.quick else series[1]
    ctx.figure("catenary_shape", lambda plt: draw_shape(plt, grounded, suspended, EA),
               "Shape at rest (points: tarvo's quadrature points, %d elements of order 4; "
               "lines: elastic catenary). Below: distance to the reference point of the same "
               "arc length." % nel)
    ctx.figure("catenary_tension", lambda plt: draw_tension(plt, grounded, suspended, EA),
               "Fairlead tension while the fairlead moves (0-5 s) and the line settles; "
               "dashed: the catenary's static value.")
    if len(series) > 1:
        ctx.figure("catenary_mesh", lambda plt: draw_mesh(plt, series),
                   "Grounded case: error of the fairlead tension and of the shape against the "
                   "element length. The touchdown kink bounds the order near 2, and the shape "
                   "error cannot fall below the seabed penetration of 2.2 mm; on 20 elements "
                   "the seabed's boundary layer (sqrt(H/kD) = 0.6 m) is far below the point "
                   "spacing and the line creeps towards a slightly different rest state.")
    return rows


def grounded_budget(EA, nel):
    """Reference of the grounded line at rest and the tolerances of its
    quantities on nel elements, with the line on which they rest."""
    h = L / nel
    ref = Grounded(L, W, EA, *END)
    # Sensitivities of the reference to the rise, for the error budget.
    dz = 0.01
    refz = Grounded(L, W, EA, END[0], END[1] + dz)
    dHdZ, dVdZ = (refz.H - ref.H) / dz, (refz.V - ref.V) / dz
    # The soft seabed: the grounded part sinks w/(kD) = 2.2 mm, so the
    # suspended part effectively rises that much more.
    pen = W / (K_SEABED * D)
    # Touchdown kink: curvature w/H jumps to zero at touchdown, which an
    # order-4 element holding it resolves to KINK * (w/H) h^2 in shape.
    ekink = KINK * (W / ref.H) * h * h
    budget_z = pen + ekink
    # Tolerances: twice the budget (penetration plus kink), each mapped to the
    # quantity through the reference's own sensitivity to the rise.
    tol = {
        "shape": 2 * budget_z,
        "H": 2 * abs(dHdZ) * budget_z / ref.H,
        "V": 2 * abs(dVdZ) * budget_z / ref.V,
        "T": 2 * math.hypot(dHdZ, dVdZ) * budget_z / math.hypot(ref.H, ref.V),
        "touchdown": 2 * abs(dVdZ) * budget_z / W,
    }
    basis = ("2 x (seabed penetration w/(kD) = %.1f mm + touchdown kink 0.0038 (w/H) h^2 = %.1f mm),"
             " through dT/dZ of the reference" % (1e3 * pen, 1e3 * ekink))
    return ref, tol, basis


def grounded_case(ctx, EA, nel):
    rows = []
    over = {"cable1.mesh.N": nel, "cableType1.materialModel.EA": EA}
    ref, tol, basis = grounded_budget(EA, nel)
    ref0 = Grounded(L, W, EA, *START)
    tol_shape, tol_H, tol_V, tol_T, tol_td = (tol[k] for k in ("shape", "H", "V", "T", "touchdown"))
    out = ctx.run("grounded.m", "grounded_N%d" % nel, over)
    res = CableResults(out)
    last = len(res.times()) - 1
    c = "catenary"
    tx, tz, tm = end_tension(res, last, res.n - 1)
    ax, az, am = end_tension(res, last, 0)
    rows += [
        Row(c, "grounded: fairlead tension |T| [kN]", math.hypot(ref.H, ref.V) / 1e3, tm / 1e3,
            tol_T, basis=basis),
        Row(c, "grounded: fairlead horizontal tension H [kN]", ref.H / 1e3, tx / 1e3, tol_H,
            basis=basis),
        Row(c, "grounded: fairlead vertical tension V [kN]", ref.V / 1e3, tz / 1e3, tol_V,
            basis=basis),
        Row(c, "grounded: anchor tension [kN]", ref.H / 1e3, am / 1e3, tol_H, basis=basis),
    ]
    s_td, slope = touchdown(res, last)
    rows += [
        Row(c, "grounded: touchdown arc length [m]", ref.s_td, s_td, tol_td, absolute=True,
            basis=basis),
        Row(c, "grounded: dT_z/ds on the suspended part = w [N/m]", W, slope, 1e-4,
            basis="weight per unstretched metre is exact; 1e-4 for the fit over element-wise "
                  "polynomials"),
        Row(c, "grounded: largest shape error [m]", 0.0, shape_error(res, last, ref), tol_shape,
            absolute=True, basis=basis),
    ]
    # Start state: tarvo's catenary initial state against this reference.
    tx0, tz0, tm0 = end_tension(res, 0, res.n - 1)
    rows.append(Row(c, "grounded: start state fairlead tension [kN]",
                    math.hypot(ref0.H, ref0.V) / 1e3, tm0 / 1e3, 1e-5,
                    basis="both solve the same equations; 1e-5 for the projection onto "
                          "order-4 elements"))
    for r in rows:
        r.quantity = r.quantity.replace("grounded:", "grounded, %d elements:" % nel)
    return rows, (res, ref, last)


def suspended_case(ctx, EA, nel):
    rows = []
    c = "catenary"
    h = L / nel
    over = {"cable1.mesh.N": nel, "cableType1.materialModel.EA": EA}
    sref = Suspended(L, W, EA, *END)
    sref0 = Suspended(L, W, EA, *START)
    out = ctx.run("suspended.m", "suspended_N%d" % nel, over)
    sres = CableResults(out)
    slast = len(sres.times()) - 1
    tx, tz, tm = end_tension(sres, slast, sres.n - 1)
    ax, az, am = end_tension(sres, slast, 0)
    vtop = sref.V0 + W * L
    a = sref.H / W
    sbasis = ("smooth shape: spatial error (h/a)^5 = %.0e (a = H/w = %.0f m); the motion left at "
              "the end time (decay exp(-0.5 t)) is below 1e-5" % ((h / a) ** 5, a))
    rows += [
        Row(c, "suspended: fairlead tension |T| [kN]", math.hypot(sref.H, vtop) / 1e3, tm / 1e3,
            1e-4, basis=sbasis),
        Row(c, "suspended: fairlead horizontal tension H [kN]", sref.H / 1e3, tx / 1e3, 1e-4,
            basis=sbasis),
        Row(c, "suspended: fairlead vertical tension V [kN]", vtop / 1e3, tz / 1e3, 1e-4,
            basis=sbasis),
        Row(c, "suspended: anchor tension [kN]", math.hypot(sref.H, sref.V0) / 1e3, am / 1e3,
            1e-4, basis=sbasis),
        Row(c, "suspended: anchor vertical tension V0 [kN]", sref.V0 / 1e3, az / 1e3, 1e-4,
            basis=sbasis),
        Row(c, "suspended: largest shape error [m]", 0.0, shape_error(sres, slast, sref), 2e-3,
            absolute=True, basis="residual motion: velocity below 1e-4 m/s at periods of "
                                 "about 10 s leaves millimetres at most"),
    ]
    tx0, tz0, tm0 = end_tension(sres, 0, sres.n - 1)
    rows.append(Row(c, "suspended: start state fairlead tension [kN]",
                    math.hypot(sref0.H, sref0.V0 + W * L) / 1e3, tm0 / 1e3, 1e-5,
                    basis="both solve the same equations; 1e-5 for the projection onto "
                          "order-4 elements"))
    return rows, (sres, sref, slast)


def draw_shape(plt, grounded, suspended, EA):
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(8, 7), height_ratios=[2, 1])
    for (res, ref, k), label, colour in ((grounded[0:3], "grounded", "C0"),
                                         (suspended[0:3], "suspended", "C1")):
        xs = [ref.shape(i * L / 400)[0] for i in range(401)]
        zs = [ref.shape(i * L / 400)[1] - 100.0 for i in range(401)]
        top.plot(xs, zs, "-", color=colour, lw=1, label=label + ": catenary")
        top.plot(res.position(k, 0), res.position(k, 2), ".", color=colour, ms=3,
                 label=label + ": tarvo")
        x, z = res.position(k, 0), res.position(k, 2)
        err = [math.hypot(x[i] - ref.shape(s)[0], z[i] + 100 - ref.shape(s)[1])
               for i, s in enumerate(res.s)]
        bottom.semilogy(res.s, [max(e, 1e-9) for e in err], ".", color=colour, ms=3, label=label)
    top.axhline(-100.0, color="0.5", lw=0.8)
    top.set_xlabel("x [m]")
    top.set_ylabel("z [m]")
    top.legend(fontsize=8)
    bottom.set_xlabel("unstretched arc length s [m]")
    bottom.set_ylabel("shape error [m]")
    bottom.legend(fontsize=8)
    fig.tight_layout()
    return fig


def draw_tension(plt, grounded, suspended, EA):
    fig, ax = plt.subplots(figsize=(8, 4))
    for (res, ref, k), label, colour, static in (
            (grounded, "grounded", "C0", math.hypot(grounded[1].H, grounded[1].V)),
            (suspended, "suspended", "C1",
             math.hypot(suspended[1].H, suspended[1].V0 + W * L))):
        times = res.times()
        mags = [end_tension(res, r, res.n - 1)[2] / 1e3 for r in range(len(times))]
        ax.plot(times, mags, color=colour, label=label)
        ax.axhline(static / 1e3, color=colour, ls="--", lw=0.8)
    ax.set_xlabel("t [s]")
    ax.set_ylabel("fairlead tension [kN]")
    ax.legend()
    fig.tight_layout()
    return fig


def draw_mesh(plt, series):
    fig, ax = plt.subplots(figsize=(6, 4))
    hs, et, es = [], [], []
    for nel, (res, ref, k) in series:
        hs.append(L / nel)
        et.append(abs(end_tension(res, k, res.n - 1)[2] - math.hypot(ref.H, ref.V))
                  / math.hypot(ref.H, ref.V))
        es.append(shape_error(res, k, ref))
    ax.loglog(hs, et, "o-", label="fairlead tension, relative")
    ax.loglog(hs, es, "s-", label="largest shape error [m]")
    ax.loglog(hs, [es[-1] * (x / hs[-1]) ** 2 for x in hs], "k:", lw=0.8, label="slope 2")
    ax.set_xlabel("element length h [m]")
    ax.set_ylabel("error")
    ax.legend(fontsize=8)
    fig.tight_layout()
    return fig


if __name__ == "__main__":
    main(sys.modules[__name__], __file__)
