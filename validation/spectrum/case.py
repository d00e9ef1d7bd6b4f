"""Irregular sea: statistics of a JONSWAP sea sampled through the library's
wave model against the spectrum written out here, and the velocity under it
against linear theory's transfer function, component by component."""

import cmath
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.case import main  # noqa: E402
from vlib.report import Row  # noqa: E402
from vlib.spectral import fft, wave_number, welch  # noqa: E402

TITLE = "Irregular sea: JONSWAP statistics and kinematics"
SUMMARY = """A long-crested JONSWAP sea (Hs = 6 m, Tp = 10 s, gamma = 3.3) in
1000 m of water, 4608 random-phase components (spectrum.m). The program
waveProbe builds the wave model of the input file as a run does and samples
the elevation at x = 0 and x = 50 m and the horizontal velocity 10 m and 40 m
below the still water level for 10240 s (2.8 h) every 0.625 s. The components
are placed on whole multiples of 1/10240 Hz, so that this record holds the sea
exactly. The record's variance, the peak period of its Welch periodogram and
its zero-crossing period are compared with the moments of the JONSWAP
spectrum written out in this case; its discrete Fourier transform gives every
component's elevation and velocity, whose ratio is compared with linear
theory's omega cosh(k (z + h)) / sinh(k h), and the elevation's phase lag
over 50 m with k x, k from omega^2 = g k tanh(k h) solved here. The quick
variant samples 1280 s with 576 components."""

HS, TP, GAMMA, DEPTH, G = 6.0, 10.0, 3.3, 1000.0, 9.81
DT = 0.625
X2 = 50.0
DEPTHS = (-10.0, -40.0)


def pierson_moskowitz(w, wp):
    return 5.0 / 16.0 * HS * HS * wp ** 4 / w ** 5 * math.exp(-1.25 * (wp / w) ** 4)


def jonswap_shape(w, wp):
    sigma = 0.07 if w <= wp else 0.09
    return pierson_moskowitz(w, wp) * GAMMA ** math.exp(-(w - wp) ** 2 / (2 * sigma ** 2 * wp ** 2))


def simpson(f, a, b, n=20000):
    h = (b - a) / n
    total = f(a) + f(b)
    for i in range(1, n):
        total += (4 if i % 2 else 2) * f(a + i * h)
    return total * h / 3


class Jonswap:
    """S(omega) [m^2 s] scaled so that its variance over all frequencies is
    Hs^2 / 16, and its moments m_n = int omega^n S d omega over a band."""

    def __init__(self):
        self.wp = 2 * math.pi / TP
        # The spectrum is negligible below 0.2 wp (exp(-781)); above 40 wp the
        # omega^-5 tail holds 1/(4 40^4) of the PM variance, less than 1e-7.
        lo, hi = 0.2 * self.wp, 40 * self.wp
        self.c = HS * HS / 16 / simpson(lambda w: jonswap_shape(w, self.wp), lo, hi, 200000)

    def __call__(self, w):
        return self.c * jonswap_shape(w, self.wp)

    def moment(self, n, w0, w1):
        return simpson(lambda w: w ** n * self(w), w0, w1, 100000)


def sample(ctx, record, components):
    """Runs waveProbe on the case's input; returns the times and, per probe,
    the elevation and the horizontal velocity."""
    probe = ctx.runner.tarvo.parent / "waveProbe"
    if not probe.is_file():
        raise RuntimeError("no waveProbe beside the driver (%s): build the test suite" % probe)
    n0 = int(round(0.05 * record))  # first component at n0 / record Hz
    f0, f1 = (n0 - 0.5) / record, (n0 + components - 0.5) / record
    # The probe reads the input file itself: the variant's keys go in front,
    # where the first assignment wins, as the driver's -addInput does.
    text = ("wave.components = %d;\nwave.frequencyRange = (%.17g, %.17g);\n"
            % (components, f0, f1)) + ctx.input("spectrum.m").read_text()
    work = ctx.runner.work
    work.mkdir(parents=True, exist_ok=True)
    variant = work / "spectrum_variant.m"
    variant.write_text(text)
    out = work / "probe.txt"
    samples = int(round(record / DT))
    points = [(0.0, DEPTHS[0]), (0.0, DEPTHS[1]), (X2, DEPTHS[0])]
    args = [str(probe), str(variant), str(out), repr(DT), str(samples)]
    for x, z in points:
        args += [repr(x), repr(z)]
    proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          stdin=subprocess.DEVNULL, errors="replace")
    (work / "probe.log").write_text(proc.stdout)
    if proc.returncode != 0:
        raise RuntimeError("waveProbe failed:\n" + "\n".join(proc.stdout.splitlines()[-15:]))
    rows = [[float(v) for v in line.split()] for line in out.read_text().splitlines()]
    t = [r[0] for r in rows]
    eta = [[r[1 + 2 * i] for r in rows] for i in range(len(points))]
    u = [[r[2 + 2 * i] for r in rows] for i in range(len(points))]
    return t, eta, u, n0, (f0, f1)


def upcrossings(x):
    return sum(1 for a, b in zip(x, x[1:]) if a < 0.0 <= b)


def run(ctx):
    record, components, segment = (1280.0, 576, 256) if ctx.quick else (10240.0, 4608, 2048)
    t, eta, u, n0, (f0, f1) = sample(ctx, record, components)
    S = Jonswap()
    w0, w1 = 2 * math.pi * f0, 2 * math.pi * f1
    m0_band, m2_band = S.moment(0, w0, w1), S.moment(2, w0, w1)
    m0_all = HS * HS / 16
    c = "spectrum"
    rows = []
    x = eta[0]
    m = len(x)
    mean = sum(x) / m
    m0 = sum((v - mean) ** 2 for v in x) / m
    tail = 1 - m0_band / m0_all
    rows.append(Row(c, "variance of the elevation, against Hs^2/16 [m^2]", m0_all, m0, 0.01,
                    basis="1 %%: the components' range leaves out %.2f %% of the spectrum's "
                          "variance" % (100 * tail)))
    rows.append(Row(c, "variance of the elevation, against the spectrum over the "
                       "components' range [m^2]", m0_band, m0, 1e-4,
                    basis="the record holds the sea exactly; 1e-4 for the midpoint rule of the "
                          "component amplitudes over bins of %.2g Hz" % (1 / record)))
    rows.append(Row(c, "significant wave height 4 sqrt(m0) [m]", HS, 4 * math.sqrt(m0), 0.005,
                    basis="half the variance's 1 %"))

    # Welch periodogram: peak period and zero-crossing period.
    freqs, psd, segments = welch(x, DT, segment)
    k = max(range(1, len(psd) - 1), key=lambda i: psd[i])
    a, b, cc = psd[k - 1], psd[k], psd[k + 1]
    shift = 0.5 * (a - cc) / (a - 2 * b + cc)
    df = freqs[1]
    fp = freqs[k] + shift * df
    # Scatter of a Welch estimate ~ 1/sqrt(K) (K = segments); at the peak's
    # curvature kappa (log S ~ -kappa/2 (f - fp)^2) that moves the apparent
    # peak by sqrt(2 / (sqrt(K) kappa)); plus half a bin of the estimate.
    sigma = 0.07
    kappa = math.log(GAMMA) / (sigma / TP) ** 2 + 20 * TP ** 2
    tol_fp = (math.sqrt(2 / (math.sqrt(segments) * kappa)) + 0.5 * df) * TP
    rows.append(Row(c, "peak period of the Welch periodogram [s]", TP, 1 / fp, tol_fp,
                    basis="Welch estimate of %d Hann segments of %g s: scatter 1/sqrt(K) at the "
                          "peak's curvature, plus half a bin" % (segments, segment * DT)))
    m0w = sum(p * df for p in psd)
    m2w = sum((2 * math.pi * f) ** 2 * p * df for f, p in zip(freqs, psd))
    tz_ref = 2 * math.pi * math.sqrt(m0_band / m2_band)
    tz_all = 2 * math.pi * math.sqrt(m0_all / S.moment(2, 0.2 * S.wp, 40 * S.wp))
    rows.append(Row(c, "zero-crossing period 2 pi sqrt(m0/m2) of the periodogram [s]", tz_ref,
                    2 * math.pi * math.sqrt(m0w / m2w), 0.01,
                    basis="1 %: Hann leakage and scatter of the moments over the whole periodogram"))
    crossings = upcrossings([v - mean for v in x])
    tz_count = (t[-1] - t[0]) / crossings
    rows.append(Row(c, "mean zero up-crossing period of the record [s]", tz_ref, tz_count,
                    3 / math.sqrt(crossings),
                    basis="Rice's formula; 3/sqrt(N) for the count of N = %d crossings (and "
                          "crossings missed between samples %g s apart)" % (crossings, DT)))

    # Components: the record's Fourier coefficients at the components'
    # frequencies n0 .. n0 + N - 1 (in units of 1/record).
    E0 = fft(eta[0])
    E2 = fft(eta[2])
    U = [fft(u[0]), fft(u[1])]
    largest = max(abs(E0[n]) for n in range(n0, n0 + components))
    largest_u = [max(abs(Ui[n]) for n in range(n0, n0 + components)) for Ui in U]
    worst_u, worst_k, used = [0.0, 0.0], 0.0, [0, 0]
    transfer = []
    for n in range(n0, n0 + components):
        if abs(E0[n]) < 1e-3 * largest:
            continue
        w = 2 * math.pi * n / record
        kw = wave_number(w, DEPTH, G)
        for i, z in enumerate(DEPTHS):
            # cosh(k (z + h)) / sinh(k h), written to stay finite at large k h
            ref = w * math.exp(kw * z) * (1 + math.exp(-2 * kw * (z + DEPTH))) / (
                1 - math.exp(-2 * kw * DEPTH))
            # Velocities below 1e-6 of the largest are lost in the round-off
            # of the transform (exp(k z) falls to 1e-18 at 0.5 Hz, 40 m down).
            if ref * abs(E0[n]) < 1e-6 * largest_u[i]:
                continue
            used[i] += 1
            h = U[i][n] / E0[n]
            worst_u[i] = max(worst_u[i], abs(h - ref) / ref)
            if i == 0:
                transfer.append((n / record, ref, h.real))
        worst_k = max(worst_k, abs(E2[n] / E0[n] - cmath.exp(-1j * kw * X2)))
    basis_u = ("exact identities of the sampled sea (components whose elevation is above 1e-3 "
               "and velocity above 1e-6 of the largest); 1e-6 for the deep-water profiles "
               "exp(k z), which differ from cosh/sinh by 2 exp(-2 k h) < 1e-8 here, and "
               "round-off of the transforms")
    for i, z in enumerate(DEPTHS):
        rows.append(Row(c, "velocity/elevation transfer at z = %g m: largest relative error "
                           "over %d components" % (z, used[i]), 0.0, worst_u[i], 1e-6,
                        absolute=True, basis=basis_u))
    rows.append(Row(c, "elevation at x = %g m over x = 0: largest error of exp(-i k x)" % X2,
                    0.0, worst_k, 1e-5, absolute=True,
                    basis="k x within 2 exp(-2 k h) k x < 1e-6 of the finite-depth value, plus "
                          "round-off"))
    ctx.note("The zero-crossing period over the whole spectrum is %.3f s; over the components' "
             "range %.3f s." % (tz_all, tz_ref))
    ctx.figure("spectrum", lambda plt: draw(plt, freqs, psd, S, segments, segment, transfer),
               "Left: Welch periodogram of the sampled elevation (%d segments of %g s) and the "
               "JONSWAP spectrum S(f) = 2 pi S(omega). Right: velocity over elevation per "
               "component 10 m below the still water level, and linear theory."
               % (segments, segment * DT))
    return rows


def draw(plt, freqs, psd, S, segments, segment, transfer):
    fig, (left, right) = plt.subplots(1, 2, figsize=(10, 4))
    left.plot(freqs, psd, "C0", lw=1, label="tarvo's sea, Welch")
    fs = [0.02 + i * 0.0005 for i in range(1000)]
    left.plot(fs, [2 * math.pi * S(2 * math.pi * f) for f in fs], "k--", lw=1,
              label="JONSWAP, Hs 6 m, Tp 10 s, gamma 3.3")
    left.set_xlim(0, 0.35)
    left.set_xlabel("f [Hz]")
    left.set_ylabel("S(f) [m^2/Hz]")
    left.legend(fontsize=8)
    right.plot([r[0] for r in transfer], [r[2] for r in transfer], ".", ms=2, label="tarvo")
    right.plot([r[0] for r in transfer], [r[1] for r in transfer], "k-", lw=0.8,
               label="omega cosh(k(z+h))/sinh(kh)")
    right.set_xlabel("f [Hz]")
    right.set_ylabel("u / eta at z = -10 m [1/s]")
    right.legend(fontsize=8)
    fig.tight_layout()
    return fig


if __name__ == "__main__":
    main(sys.modules[__name__], __file__)
