"""Energy of a freely vibrating line: with drag, damping and seabed off, the
total mechanical energy (kinetic plus strain energy) of a swinging taut line
drifts by less than a stated bound over ten periods."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.case import main  # noqa: E402
from vlib.gll import PiecewisePolynomial  # noqa: E402
from vlib.report import Row  # noqa: E402
from vlib.results import CableResults  # noqa: E402

TITLE = "Energy of a freely vibrating line"
SUMMARY = """The taut line of the string cases (strain 0.01) is released from a 2 m half-sine
deflection and swings for ten periods of its first mode (64 s, RK3 at the
Courant step, 10 elements of order 4). No gravity, drag, internal damping or
seabed, so the mechanical energy E = int 1/2 gamma0 |v|^2 ds +
int 1/2 EA eps^2 ds (the strain stays positive, the line elastic) is a
constant of the motion. E is evaluated from the velocity and strain records
with the GLL rule of the output points (exact for the products of the
order-4 fields). Its drift is measured against the vibration energy
E(0) - E_pre, E_pre = 1/2 EA eps0^2 L being the energy of the straight line
at rest at the same strain."""

L, GAMMA0, EA, EPS0 = 100.0, 10.0, 1.0e6, 0.01
# Stated bound: 1e-3 of the vibration energy over ten periods. The schemes do
# not conserve energy exactly: RK3 damps a mode by (omega dt)^4/24 per step and
# the Lax-Friedrichs penalties damp the jumps at element interfaces, which on
# a resolved solution are as small as its spatial error (convergence case). An
# increase of the energy would mean an instability.
BOUND = 1e-3


def energy(res, k):
    v2 = [sum(res.velocity(k, j)[i] ** 2 for j in range(3)) for i in range(res.n)]
    eps = res.strain(k)
    kinetic = 0.5 * GAMMA0 * PiecewisePolynomial(res.s, v2, res.q).integrate()
    strain = 0.5 * EA * PiecewisePolynomial(res.s, [max(e, 0.0) ** 2 for e in eps], res.q).integrate()
    return kinetic, strain


def run(ctx):
    res = CableResults(ctx.run("energy.m", "energy"))
    times = res.times()
    parts = [energy(res, k) for k in range(len(times))]
    total = [a + b for a, b in parts]
    e_pre = 0.5 * EA * EPS0 ** 2 * L
    vib = total[0] - e_pre
    drift = (total[-1] - total[0]) / vib
    worst = max(abs(e - total[0]) for e in total) / vib
    rise = max(max(total[k + 1] - total[k] for k in range(len(total) - 1)), 0.0) / vib
    c = "energy"
    rows = [
        Row(c, "energy drift over 10 periods / vibration energy", 0.0, drift, BOUND, absolute=True,
            basis="stated bound 1e-3 of the vibration energy (%.0f J)" % vib),
        Row(c, "largest |E(t) - E(0)| / vibration energy", 0.0, worst, BOUND, absolute=True,
            basis="same bound"),
        Row(c, "largest rise of E between records / vibration energy", 0.0, rise, 1e-6,
            absolute=True, basis="the discrete line only loses energy; 1e-6 for the "
                                 "evaluation from 16-digit records"),
    ]
    ctx.figure("energy", lambda plt: draw(plt, times, parts, total, vib),
               "Kinetic and strain energy of the vibration (top) and the change of the total "
               "relative to the vibration energy (bottom), over ten periods of mode 1.")
    return rows


def draw(plt, times, parts, total, vib):
    fig, (a, b) = plt.subplots(2, 1, figsize=(8, 5.5), sharex=True)
    e_pre = 0.5 * EA * EPS0 ** 2 * L
    a.plot(times, [p[0] for p in parts], label="kinetic")
    a.plot(times, [p[1] - e_pre for p in parts], label="strain energy above the straight line's")
    a.plot(times, [e - e_pre for e in total], "k", lw=1, label="total")
    a.set_ylabel("energy [J]")
    a.legend(fontsize=8)
    b.plot(times, [(e - total[0]) / vib for e in total])
    b.set_xlabel("t [s]")
    b.set_ylabel("(E - E(0)) / vibration energy")
    fig.tight_layout()
    return fig


if __name__ == "__main__":
    main(sys.modules[__name__], __file__)
