"""A buoy on a line: a point body on a rope from an anchor comes to rest
above it, the rope's top tension equal to the buoy's net buoyancy."""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.case import main  # noqa: E402
from vlib.report import Row  # noqa: E402
from vlib.results import CableResults  # noqa: E402

TITLE = "Subsurface buoy on a rope"
SUMMARY = """A point body of 1 m^3 and 200 kg on a 30 m rope (10 kg/m, diameter 5 cm,
EA = 1e6 N) from an anchor 50 m deep is released 3 m to the side with the
rope straight and unstretched. It swings back and settles above the anchor;
linear drag on the rope and quadratic drag on the buoy damp the motion. At
rest the buoy's net buoyancy B = (rho V - m) g = 7848 N is the rope's top
tension, the rope's submerged weight w = (gamma0 - rho pi D^2/4) g takes
w L off it down to the anchor, and the rope is longer by (B L - w L^2/2)/EA,
which places the buoy. The body state is read from its binary results file
(14 doubles per record)."""

RHO, G, V, M = 1000.0, 9.81, 1.0, 200.0
L, GAMMA0, D, EA, Z_ANCHOR = 30.0, 10.0, 0.05, 1.0e6, -50.0
B = (RHO * V - M) * G
W = (GAMMA0 - RHO * math.pi * D * D / 4) * G


def body_records(path):
    data = path.read_bytes()
    n = len(data) // (14 * 8)
    return [struct.unpack("<14d", data[i * 112:(i + 1) * 112]) for i in range(n)]


def run(ctx):
    out = ctx.run("buoy.m", "buoy")
    res = CableResults(out)
    k = len(res.times()) - 1
    body = body_records(out / "rb1.dat")
    top = math.sqrt(sum(res.tension(k, j)[-1] ** 2 for j in range(3)))
    anchor = math.sqrt(sum(res.tension(k, j)[0] ** 2 for j in range(3)))
    x, y, z = body[-1][1:4]
    stretch = (B * L - W * L * L / 2) / EA
    c = "buoy"
    # The swing decays as exp(-t/5.4 s) (rope drag on the pendulum of about
    # 10 s period), 3 m * exp(-90/5.4) = 2e-7 m at the end; the axial bob is
    # damped faster. The rest state (tension linear in s) is exact on order-4
    # elements. Tolerances 1e-4 on forces and 1e-4 m on the position cover
    # what is left of the slow vertical creep.
    basis = "settling exp(-t/5.4 s) from a 3 m offset over 90 s; rest state exact on order-4 elements"
    rows = [
        Row(c, "top tension = net buoyancy (rho V - m) g [N]", B, top, 1e-4, basis=basis),
        Row(c, "anchor tension B - w L [N]", B - W * L, anchor, 1e-4, basis=basis),
        Row(c, "buoy height above the anchor L + (B L - w L^2/2)/EA [m]", L + stretch,
            z - Z_ANCHOR, 1e-4, absolute=True, basis=basis),
        Row(c, "buoy horizontal offset from the anchor [m]", 0.0, math.hypot(x, y), 1e-4,
            absolute=True, basis=basis),
    ]
    ctx.figure("buoy", lambda plt: draw(plt, res, body), "Left: the buoy's path from its "
               "release 3 m to the side. Right: top tension of the rope against the net "
               "buoyancy.")
    return rows


def draw(plt, res, body):
    fig, (a, b) = plt.subplots(1, 2, figsize=(9, 3.8))
    a.plot([r[1] for r in body], [r[3] for r in body], ".-", ms=2, lw=0.6)
    a.plot([0.0], [Z_ANCHOR + L + (B * L - W * L * L / 2) / EA], "k+", ms=10, label="rest point")
    a.set_xlabel("x [m]")
    a.set_ylabel("z [m]")
    a.legend(fontsize=8)
    t = res.times()
    top = [math.sqrt(sum(res.tension(k, j)[-1] ** 2 for j in range(3))) for k in range(len(t))]
    b.plot(t, top, label="tarvo: rope top tension")
    b.axhline(B, color="0.3", ls="--", lw=0.8, label="net buoyancy")
    b.set_xlabel("t [s]")
    b.set_ylabel("tension [N]")
    b.legend(fontsize=8)
    fig.tight_layout()
    return fig


if __name__ == "__main__":
    main(sys.modules[__name__], __file__)
