"""Static offset curve of one catenary line (tarvo.offset_curve) against the
elastic catenary solved here (the reference of the catenary case)."""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from vlib.case import main  # noqa: E402
from vlib.report import Row  # noqa: E402
from vlib.run import ROOT  # noqa: E402
from catenary.reference import Grounded, Suspended  # noqa: E402

TITLE = "Static offset curve of a catenary line"
SUMMARY = """The bench chain (L = 350 m, w = 928.09 N/m, EA = 5e8 N) from an
anchor on the seabed (100 m of water) to a fairlead at (320, 0, -10) m
(offset.m). tarvo.offset_curve moves the fairlead along x from 40 m towards
the anchor to 20 m away from it, makes a static run at each offset and sums
the line's force on the fairlead; from 15 m on the line lifts off the seabed
completely and is taut. The restoring force (the horizontal tension H) and
the vertical force V at every offset are compared with the elastic catenary
(the grounded solution on a rigid frictionless seabed, or the suspended one
once no part rests on it), and so is the horizontal stiffness dH/dx between
neighbouring offsets."""

L, GAMMA0, D, RHO, G, EA = 350.0, 110.0, 0.14, 1000.0, 9.81, 5.0e8
W = (GAMMA0 - RHO * math.pi * D * D / 4) * G
X0, Z0 = 320.0, 90.0
OFFSETS = [-40.0, -30.0, -20.0, -10.0, -5.0, 0.0, 5.0, 10.0, 12.0, 14.0, 16.0, 20.0]


def reference(x):
    """(H, V) at the fairlead of the line whose fairlead is x off the anchor."""
    try:
        c = Grounded(L, W, EA, x, Z0)
        return c.H, c.V, "grounded"
    except (ValueError, RuntimeError):
        c = Suspended(L, W, EA, x, Z0)
        if c.V0 < 0:
            raise ValueError("offset %g: the suspended line would leave the anchor downwards" % x)
        return c.H, c.V0 + W * L, "suspended"


def run(ctx):
    sys.path.insert(0, str(ROOT / "python"))
    import tarvo  # needs numpy; the rest of the case does not

    # The static runs take a fraction of a second each: the quick variant is
    # the full case.
    offsets, nel = OFFSETS, 40
    curve = tarvo.offset_curve(str(ctx.input("offset.m")), 2, offsets, [1, 0, 0],
                               out=str(ctx.runner.work / "curve"), driver=str(ctx.runner.tarvo),
                               jobs=4, **{"cable1.mesh.N": nel})
    c = "offset_curve"
    basis = ("the static state is the elastic catenary projected onto %d elements of order 4: "
             "1e-5 for the projection (as the catenary case's start state)" % nel)
    rows, refs = [], []
    worst_h, worst_v = (0.0, None), (0.0, None)
    for off, h, force in zip(offsets, curve.restoring, curve.force):
        H, V, kind = reference(X0 + off)
        refs.append((off, H, V, kind))
        eh, ev = abs(h - H) / H, abs(-force[2] - V) / V
        if eh >= worst_h[0]:
            worst_h = (eh, off, H, h, kind)
        if ev >= worst_v[0]:
            worst_v = (ev, off, V, -force[2], kind)
    for name, (err, off, ref, val, kind) in (("restoring force H", worst_h),
                                             ("vertical force V", worst_v)):
        rows.append(Row(c, "%s, largest error over %d offsets (at %+g m, %s) [kN]"
                        % (name, len(offsets), off, kind), ref / 1e3, val / 1e3, 1e-5,
                        basis=basis))
    for off in (0.0, 10.0, 16.0):
        if off in offsets:
            i = offsets.index(off)
            rows.append(Row(c, "restoring force at %+g m (%s) [kN]" % (off, refs[i][3]),
                            refs[i][1] / 1e3, curve.restoring[i] / 1e3, 1e-5, basis=basis))
    # Stiffness between the neighbouring offsets around the mean position.
    i0, i1 = offsets.index(0.0), offsets.index(5.0)
    dx = offsets[i1] - offsets[i0]
    k_ref = (refs[i1][1] - refs[i0][1]) / dx
    k_val = (curve.restoring[i1] - curve.restoring[i0]) / dx
    rows.append(Row(c, "horizontal stiffness dH/dx between %+g and %+g m [kN/m]"
                    % (offsets[i0], offsets[i1]), k_ref / 1e3, k_val / 1e3, 1e-4,
                    basis="a difference of two forces within 1e-5 each, H growing by a factor "
                          "%.1f between them" % (refs[i1][1] / refs[i0][1])))
    ctx.figure("offset_curve", lambda plt: draw(plt, offsets, curve, refs),
               "Restoring force and vertical force of the line on its fairlead against the "
               "fairlead's offset along x (points: tarvo.offset_curve, %d elements; lines: "
               "elastic catenary; grounded left of the marker, fully suspended right of it)."
               % nel)
    return rows


def draw(plt, offsets, curve, refs):
    fine = [-40 + 0.25 * i for i in range(241)]
    ref = []
    for x in fine:
        try:
            ref.append((x,) + reference(X0 + x)[:2])
        except (ValueError, RuntimeError):
            pass
    fig, ax = plt.subplots(figsize=(7, 4.2))
    ax.semilogy([r[0] for r in ref], [r[1] / 1e3 for r in ref], "C0-", lw=1,
                label="H, elastic catenary")
    ax.semilogy([r[0] for r in ref], [r[2] / 1e3 for r in ref], "C1-", lw=1,
                label="V, elastic catenary")
    ax.semilogy(offsets, [h / 1e3 for h in curve.restoring], "C0o", ms=4,
                label="restoring force, tarvo")
    ax.semilogy(offsets, [-f[2] / 1e3 for f in curve.force], "C1s", ms=4,
                label="vertical force, tarvo")
    lift = next(x for x in fine if reference(X0 + x)[2] == "suspended")
    ax.axvline(lift, color="0.6", lw=0.8, ls=":")
    ax.set_xlabel("fairlead offset along x [m]")
    ax.set_ylabel("force on the fairlead [kN]")
    ax.legend(fontsize=8)
    fig.tight_layout()
    return fig


if __name__ == "__main__":
    main(sys.modules[__name__], __file__)
