"""Cost against accuracy on the bench case (examples/catenary.m, 60 s): per time
scheme and mesh kind (graded around the touchdown, cableN.mesh.grading =
touchdown, and uniform), a sequence of meshes at the largest stable time.cfl of
each, with the fairlead tension written every 0.01 s as the only output
(print.mode = channels, channels.csv; instants reached by dense output,
print.interpolate = 1, so that output does not cut the steps).

Per accuracy target (first-harmonic amplitude and 0.5 s-average max within 2 %,
0.5 % and 0.1 % of the converged reference) it reports the cheapest run whose
refinements all stay within the target, with its real-time factor. Times are
medians of interleaved repetitions (every repetition runs every case once, in
a shuffled order), with the CPU time beside them. Writes (or replaces) the
section "Cost and accuracy" of bench/results.md, dated, and
bench/costAccuracy.png.

    /usr/bin/python3 bench/costAccuracy.py --build build-bench [--repetitions 5]
"""

import argparse
import concurrent.futures
import csv
import datetime
import math
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runBench  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASE = os.path.join(ROOT, "examples", "catenary.m")
RESULTS = os.path.join(ROOT, "bench", "results.md")
SECTION = "## Cost and accuracy"
PERIOD = 10.0
WINDOW = (40.0, 60.0)
TARGETS = [2.0, 0.5, 0.1]
# time.cfl values searched per scheme, smallest first: the first is the base run
# that the others must match.
CFL_GRIDS = {
    "RK3": [0.5, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3],
    "RK45": [0.5, 1.4, 1.6, 1.8, 2.0, 2.2, 2.3, 2.4, 2.5, 2.6],
    "AB3": [0.1, 0.15, 0.2, 0.25, 0.3],
}
CFL_TOLERANCE = 0.01
GRADINGS = {"graded": "touchdown", "uniform": "uniform"}


def run(build, out, nel, scheme, cfl, grading, end="60"):
    """One bench_case run; (its key = value figures, fairlead |T| series [kN]) or
    None when it stopped."""
    args = [os.path.join(build, "bench_case"), "-f", CASE, "-o", out, "-addInput",
            "cable1.mesh.N", str(nel), "time.scheme", scheme, "time.cfl", str(cfl),
            "time.end", end, "print.dt", "0.01", "print.mode", "channels",
            "print.interpolate", "1", "cable1.mesh.grading", grading]
    proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    figures = runBench.figures_of(proc.stdout, keep_text=False)
    path = os.path.join(out, "channels.csv")
    if proc.returncode != 0 or "loop_s" not in figures or not os.path.exists(path):
        shutil.rmtree(out, ignore_errors=True)
        return None
    with open(path) as f:
        rows = list(csv.reader(f))
    head = rows[0]
    t = np.array([float(r[0]) for r in rows[1:]])
    T = np.array([float(r[head.index("cable1.end.T")]) for r in rows[1:]]) / 1e3
    shutil.rmtree(out, ignore_errors=True)
    if not np.all(np.isfinite(T)):
        return None
    return figures, (t, T)


def accuracy(series):
    """Mean, max, first-harmonic amplitude and 0.5 s-average max over the window."""
    t, y = series
    inside = (t >= WINDOW[0] - 1e-9) & (t <= WINDOW[1] + 1e-9)
    tw, yw = t[inside], y[inside]
    w = 2.0 * math.pi / PERIOD
    A = np.column_stack([np.ones_like(tw), np.cos(w * tw), np.sin(w * tw)])
    c = np.linalg.lstsq(A, yw, rcond=None)[0]
    k = 2 * int(round(0.25 / 0.01)) + 1
    smooth = np.convolve(y, np.ones(k) / k, mode="same")
    return {"mean": float(yw.mean()), "max": float(yw.max()),
            "amplitude": float(math.hypot(c[1], c[2])), "avgMax": float(smooth[inside].max())}


def pct(a, b):
    return 100.0 * (a - b) / b


def find_cfl(build, work, nel, scheme, grading):
    """Largest grid time.cfl whose run and every smaller grid value's is finite and
    within CFL_TOLERANCE of the grid's first value in mean, max and amplitude."""
    grid = CFL_GRIDS[scheme]

    def figures(cfl):
        r = run(build, tempfile.mkdtemp(dir=work), nel, scheme, cfl, grading)
        return accuracy(r[1]) if r else None

    base = figures(grid[0])
    if base is None:
        return None
    best = grid[0]
    for cfl in grid[1:]:
        d = figures(cfl)
        if d is None or not all(abs(d[k] - base[k]) <= CFL_TOLERANCE * abs(base[k])
                                for k in ("mean", "max", "amplitude")):
            break
        best = cfl
    return best


def cheapest(rows, metric, target):
    """The cheapest row whose own error and that of every finer row of the same
    sequence is within target (percent); None when there is none."""
    rows = sorted(rows, key=lambda r: r["nel"])
    ok = []
    for i, r in enumerate(rows):
        if all(abs(x[metric]) <= target for x in rows[i:]):
            ok.append(r)
    return min(ok, key=lambda r: r["loop"]) if ok else None


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--build", required=True)
    p.add_argument("--meshes", default="3,4,5,6,7,8,10,12,14,16,20")
    p.add_argument("--schemes", default="RK3,RK45,AB3")
    p.add_argument("--gradings", default="graded,uniform")
    p.add_argument("--repetitions", type=int, default=5)
    p.add_argument("--reference-elements", type=int, default=40)
    p.add_argument("--jobs", type=int, default=3, help="parallel untimed runs")
    p.add_argument("--no-write", action="store_true", help="print only")
    a = p.parse_args()
    meshes = [int(x) for x in a.meshes.split(",")]
    schemes = a.schemes.split(",")
    gradings = a.gradings.split(",")
    work = tempfile.mkdtemp(prefix="tarvoCostAccuracy.")
    load = [os.getloadavg()[0]]
    try:
        # Reference: graded, RK3 at time.cfl 0.3, the same output path.
        ref_run = run(a.build, os.path.join(work, "ref"), a.reference_elements, "RK3", 0.3,
                      "touchdown")
        ref = accuracy(ref_run[1])
        cases = [(s, g, n) for s in schemes for g in gradings for n in meshes]
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            futures = {c: pool.submit(find_cfl, a.build, work, c[2], c[0], GRADINGS[c[1]])
                       for c in cases}
            cfl = {c: f.result() for c, f in futures.items()}
        cases = [c for c in cases if cfl[c] is not None]
        times = {c: [] for c in cases}
        result = {}
        rng = random.Random(1)
        for rep in range(a.repetitions):
            order = cases[:]
            rng.shuffle(order)
            for c in order:
                s, g, n = c
                r = run(a.build, os.path.join(work, "timed"), n, s, cfl[c], GRADINGS[g])
                if r is None:
                    continue
                times[c].append((r[0]["loop_s"], r[0]["loop_cpu_s"]))
                result[c] = (r[0], accuracy(r[1]))
            print(f"repetition {rep + 1} of {a.repetitions} done", flush=True)
        load.append(os.getloadavg()[0])
    finally:
        shutil.rmtree(work, ignore_errors=True)

    rows = []
    for c in cases:
        if c not in result:
            continue
        s, g, n = c
        fig, acc = result[c]
        loop = statistics.median(x[0] for x in times[c])
        rows.append({"scheme": s, "grading": g, "nel": n, "cfl": cfl[c], "loop": loop,
                     "cpu": statistics.median(x[1] for x in times[c]), "rtf": 60.0 / loop,
                     "steps": fig["steps"], "evals": fig["evaluations"],
                     "amplitude": pct(acc["amplitude"], ref["amplitude"]),
                     "avgMax": pct(acc["avgMax"], ref["avgMax"]),
                     "ampValue": acc["amplitude"], "avgMaxValue": acc["avgMax"]})
    text = report(a, rows, ref, load, meshes, schemes, gradings)
    print(text)
    if a.no_write:
        return
    plot(rows, schemes, gradings, os.path.join(ROOT, "bench", "costAccuracy.png"))
    old = open(RESULTS).read() if os.path.exists(RESULTS) else "# Benchmark results\n\n"
    match = re.search(r"^## Cost and accuracy\n.*?(?=^## |\Z)", old, flags=re.S | re.M)
    new = old[:match.start()] + text + "\n" + old[match.end():] if match else \
        old.rstrip("\n") + "\n\n" + text
    with open(RESULTS, "w") as f:
        f.write(new)


def report(a, rows, ref, load, meshes, schemes, gradings):
    out = [SECTION, ""]
    say = out.append
    say(f"Measured {datetime.date.today().isoformat()} by `bench/costAccuracy.py` "
        f"({a.repetitions} interleaved repetitions; machine shared with other work: load "
        f"average {load[0]:.1f} at the start and {load[-1]:.1f} at the end on "
        f"{os.cpu_count()} logical CPUs, so single wall times scatter; the CPU time is beside "
        "the median). The bench case (examples/catenary.m, 60 s), order 4, the fairlead "
        "tension written every 0.01 s as the only output (`print.mode = channels`, "
        "`channels.csv`, instants by dense output: `print.interpolate = 1`). Each mesh at the "
        "largest time.cfl of its scheme's grid whose run, and every smaller grid value's, stays "
        f"within {100 * CFL_TOLERANCE:.0f} % of the smallest grid value's run in mean, max and "
        "amplitude. Meshes graded around the touchdown (`cable1.mesh.grading = touchdown`) and "
        "uniform.\n")
    say(f"Reference: {a.reference_elements} elements, graded, RK3 at time.cfl 0.3, the same "
        f"output: first-harmonic amplitude {ref['amplitude']:.3f} kN (137.661 in the case "
        f"file), 0.5 s-average max {ref['avgMax']:.2f} kN (404.30), mean {ref['mean']:.2f} kN "
        "(228.70).\n")
    say("### Cheapest run whose refinements stay within the target\n")
    say("Per scheme and mesh kind: the cheapest run of the sequence whose error, and that of "
        f"every finer mesh of the sequence (up to {max(meshes)} elements), is within the "
        "target.\n")
    say("| target | " + " | ".join(f"{s} {g}" for s in schemes for g in gradings) + " |")
    say("|---|" + "---|" * (len(schemes) * len(gradings)))
    for metric, label in (("amplitude", "first-harmonic amplitude"),
                          ("avgMax", "0.5 s-average max")):
        for target in TARGETS:
            cells = []
            for s in schemes:
                for g in gradings:
                    best = cheapest([r for r in rows if r["scheme"] == s and r["grading"] == g],
                                    metric, target)
                    cells.append("none" if best is None else
                                 f"{best['nel']} el, time.cfl {best['cfl']}: "
                                 f"{best['rtf']:.0f}× real time")
            say(f"| {label} {target:g} % | " + " | ".join(cells) + " |")
    say("")
    say("### Every run\n")
    say("| scheme | mesh | elements | time.cfl | steps | 60 s loop [s] | CPU [s] | "
        "real-time factor | amplitude [kN] | amplitude error | 0.5 s-avg max [kN] | "
        "0.5 s-avg max error |")
    say("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for r in sorted(rows, key=lambda r: (r["scheme"], r["grading"], r["nel"])):
        say(f"| {r['scheme']} | {r['grading']} | {r['nel']} | {r['cfl']} | {r['steps']:.0f} | "
            f"{r['loop']:.3f} | {r['cpu']:.3f} | {r['rtf']:.0f} | {r['ampValue']:.3f} | "
            f"{r['amplitude']:+.2f} % | {r['avgMaxValue']:.2f} | {r['avgMax']:+.2f} % |")
    say("")
    say("![cost against accuracy, one curve per scheme and mesh kind](costAccuracy.png)\n")
    return "\n".join(out) + "\n"


def plot(rows, schemes, gradings, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(1, 2, figsize=(11, 4.5))
    colours = dict(zip(schemes, ["C0", "C1", "C2", "C3"]))
    for ax, metric, title in zip(axes, ("amplitude", "avgMax"),
                                 ("first-harmonic amplitude", "0.5 s-average max")):
        for s in schemes:
            for g in gradings:
                rs = sorted([r for r in rows if r["scheme"] == s and r["grading"] == g],
                            key=lambda r: r["nel"])
                if not rs:
                    continue
                x = [r["loop"] for r in rs]
                y = [max(abs(r[metric]), 1e-3) for r in rs]
                ax.loglog(x, y, "o-" if g == "graded" else "x--", color=colours[s],
                          label=f"{s}, {g}")
                for r, xi, yi in zip(rs, x, y):
                    ax.annotate(str(r["nel"]), (xi, yi), fontsize=6, xytext=(2, 2),
                                textcoords="offset points")
        for target in TARGETS:
            ax.axhline(target, color="grey", lw=0.5, ls=":")
        ax.set_xlabel("wall time of the 60 s loop [s] (median)")
        ax.set_ylabel(f"|error| of the {title} [%]")
        ax.set_title(title)
        ax.legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(path, dpi=110)


if __name__ == "__main__":
    main()
