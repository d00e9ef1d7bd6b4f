"""Axial wave: travel time of a pulse along a taut line at sqrt(EA/gamma0),
its amplitude after reflection at a fixed end, and the first fixed-fixed
axial natural frequency pi c/L from the period of its round trips."""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.case import main  # noqa: E402
from vlib.fit import golden, line  # noqa: E402
from vlib.report import Row  # noqa: E402
from vlib.results import CableResults  # noqa: E402

TITLE = "Axial wave along a taut line"
SUMMARY = """A 100 m line (10 kg/m, EA = 1e6 N, so c = sqrt(EA/gamma0) = 316.23 m/s) is
held straight at strain 0.01. Its far end makes one smooth pull
f(t) = A (1 - cos(2 pi t/Tp)), A = 1 cm, Tp = 25 m / c, and is then held. By
d'Alembert's solution the strain pulse f'(t - (L - s)/c)/c runs to the fixed
end s = 0, where its reflection doubles it: the tension there is
T0 + 2 EA/c f'(t - tau) with the travel time tau = L/c. The pulse keeps its
shape while it runs to and fro (both ends fixed after the pull), so it comes
back to s = 0 every 2L/c, the period of the first fixed-fixed axial mode,
omega_1 = pi c/L. The travel times are fitted (least squares over the whole
pulse) to the tension at s = 0."""

L, GAMMA0, EA, EPS0, A = 100.0, 10.0, 1.0e6, 0.01, 0.01
C = math.sqrt(EA / GAMMA0)
TP = 25.0 / C
OMEGA = 2 * math.pi / TP
T0 = EA * EPS0


def pulse(t, tau):
    """Tension at the fixed end for a pulse arriving with delay tau."""
    u = t - tau
    return T0 + (2 * EA / C * A * OMEGA * math.sin(OMEGA * u) if 0.0 < u < TP else 0.0)


def run(ctx):
    nel = 20
    out = ctx.run("axial_wave.m", "axial_wave", {"cable1.mesh.N": nel})
    res = CableResults(out)
    t, tx = res.series("_tension", 0, 0)
    arrivals, peaks = [], []
    for k in range(4):
        expect = (2 * k + 1) * L / C
        lo, hi = expect - L / C, expect + L / C
        window = [(ti, v) for ti, v in zip(t, tx) if lo <= ti < hi]
        cost = lambda tau: sum((v - pulse(ti, tau)) ** 2 for ti, v in window)  # noqa: E731
        arrivals.append(golden(cost, expect - 0.2 * TP, expect + 0.2 * TP))
        peaks.append(max(v for ti, v in window) - T0)
    period = line(list(range(len(arrivals))), arrivals)[0]
    c = "axial_wave"
    h = L / nel
    # The pulse (25 m, dominant wavelength 25 m) spans 5 elements of order 4:
    # the DG phase error is far below 1e-4 there; RK3 at omega dt = 0.06 adds
    # (omega dt)^4/24 = 5e-7 per radian; the fit places the pulse to a small
    # fraction of the output interval (1/1024 s = 0.3 % of L/c).
    basis = ("phase error of order-4 DG (5 elements per pulse, h = %.0f m) and RK3 "
             "(omega dt = 0.06) both < 1e-4; fit over 1/1024 s samples" % h)
    rows = [
        Row(c, "travel time L/c of the first arrival [s]", L / C, arrivals[0], 1e-3, basis=basis),
        Row(c, "travel time over 7 lengths (4th arrival) [s]", 7 * L / C, arrivals[3], 1e-3,
            basis=basis),
        Row(c, "first axial natural frequency pi c/L [rad/s]", math.pi * C / L,
            2 * math.pi / period, 1e-3, basis=basis),
        Row(c, "reflected pulse amplitude 2 EA A omega/c [N]", 2 * EA / C * A * OMEGA, peaks[0],
            1e-2, basis="peak read from samples 1/1024 s apart (0.1 %) and the slight "
                        "damping of the Lax-Friedrichs flux"),
    ]
    ctx.figure("axial_wave", lambda plt: draw(plt, t, tx, arrivals),
               "Tension at the fixed end s = 0 (tarvo, 20 elements of order 4) and the "
               "d'Alembert pulse arriving at (2k + 1) L/c.")
    return rows


def draw(plt, t, tx, arrivals):
    fig, ax = plt.subplots(figsize=(8, 3.8))
    ax.plot(t, [v / 1e3 for v in tx], lw=1.2, label="tarvo")
    ref = [sum(pulse(ti, (2 * k + 1) * L / C) - T0 for k in range(4)) + T0 for ti in t]
    ax.plot(t, [v / 1e3 for v in ref], "--", lw=0.9, color="k", label="d'Alembert, tau = (2k+1) L/c")
    ax.set_xlabel("t [s]")
    ax.set_ylabel("tension at s = 0 [kN]")
    ax.legend(fontsize=8)
    fig.tight_layout()
    return fig


if __name__ == "__main__":
    main(sys.modules[__name__], __file__)
