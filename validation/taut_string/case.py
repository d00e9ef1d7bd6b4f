"""Transverse vibration of a taut string: natural frequencies of the first
three modes against n pi/L sqrt(T0/(gamma0 (1 + eps0)))."""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.case import main  # noqa: E402
from vlib.fit import fit_frequency, sinusoid_residual  # noqa: E402
from vlib.report import Row  # noqa: E402
from vlib.results import CableResults  # noqa: E402

TITLE = "Transverse vibration of a taut string"
SUMMARY = """A 100 m line (10 kg/m, EA = 1e6 N) is held at strain eps0 = 0.01
(T0 = 1e4 N) and released from rest in the shape of mode n, a deflection of
1 cm, z = A sin(n pi s/L), for n = 1, 2, 3 (one run each). Linearised about
the straight line, gamma0 z_tt = T0/(1 + eps0) z_ss in the unstretched arc
length s, so omega_n = n pi/L sqrt(T0/(gamma0 (1 + eps0))). The frequency is
fitted (least squares: offset plus cosine and sine, golden-section search
over omega) to the deflection of the point nearest the antinode s = L/(2n)
over 20 s (three periods of mode 1)."""

L, GAMMA0, EA, EPS0, AMP = 100.0, 10.0, 1.0e6, 0.01, 0.01
T0 = EA * EPS0
CT = math.sqrt(T0 / (GAMMA0 * (1 + EPS0)))


def run(ctx):
    rows, series = [], []
    nel = 10
    for n in (1, 2, 3):
        out = ctx.run("taut_string.m", "mode%d" % n, {"cable1.IC.periods": n / 2.0,
                                                      "cable1.mesh.N": nel})
        res = CableResults(out)
        j = min(range(res.n), key=lambda i: abs(res.s[i] - L / (2 * n)))
        t, z = res.series("_position", j, 2)
        ref = n * math.pi * CT / L
        omega = fit_frequency(t, z, ref)
        # Amplitude: the deflection stretches the line by (n pi A/L)^2/4 on
        # average, which raises the tension by EA times that and the
        # frequency by about half of it: 2e-5 for n = 3. DG dispersion on
        # 10 elements of order 4 for n <= 3 (kh <= 0.94) and RK3 at
        # omega dt = 0.005 are far smaller. Tolerance 1e-4.
        shift = 0.5 * EA * (n * math.pi * AMP / L) ** 2 / 4 / T0
        rows.append(Row("taut_string", "mode %d: natural frequency [rad/s]" % n, ref, omega,
                        1e-4, basis="amplitude shift %.0e, dispersion and time error smaller"
                                    % shift))
        series.append((n, t, z, omega, res.s[j]))
    ctx.figure("taut_string", lambda plt: draw(plt, series),
               "Deflection near the antinode of modes 1-3 (tarvo, 10 elements of order 4) and "
               "the fitted sinusoid; the legend gives the fitted and the exact frequency.")
    return rows


def draw(plt, series):
    fig, axes = plt.subplots(3, 1, figsize=(8, 6.5), sharex=True)
    for ax, (n, t, z, omega, s) in zip(axes, series):
        _, coef = sinusoid_residual(t, z, omega)
        ref = n * math.pi * CT / L
        ax.plot(t, [1e3 * v for v in z], ".", ms=2, label="tarvo, s = %.1f m" % s)
        ax.plot(t, [1e3 * (coef[0] + coef[1] * math.cos(omega * ti) + coef[2] * math.sin(omega * ti))
                    for ti in t], "-", lw=0.8,
                label="fit: %.6f rad/s (exact %.6f)" % (omega, ref))
        ax.set_ylabel("mode %d: z [mm]" % n)
        ax.legend(fontsize=7, loc="upper right")
    axes[-1].set_xlabel("t [s]")
    fig.tight_layout()
    return fig


if __name__ == "__main__":
    main(sys.modules[__name__], __file__)
