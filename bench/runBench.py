"""Runs tarvo's benchmarks and writes bench/results.md.

Called by bench/run.sh after the build. The bench case is examples/catenary.m
(a 350 m chain, fairlead surging 5 m at 0.1 Hz, 60 s), run by build-bench/bench_case
with results every 0.01 s in binary form. The fairlead force is the tension
vector at the last quadrature point of the line (tension file, the nodal values
of the tension modes), which is the force the line exerts on the fairlead.
"""

import argparse
import concurrent.futures
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASE = os.path.join(ROOT, "examples", "catenary.m")

# Exact elastic catenary with seabed contact (bench-case-catenary.md), kN.
EXACT = {"H": 141.280, "V": 174.828, "T": 224.777}
PERIOD = 10.0
WINDOW = (40.0, 60.0)
# The lumped-mass peer's figures as given in the issue (40 segments, largest step).
PEER = {"RK2": 191.0, "RK4": 261.0, "amplitude": 137.9, "start_s": 0.2}
CFL_GRID = [round(0.5 + 0.1 * i, 1) for i in range(26)]  # 0.5 .. 3.0
CFL_BASE = 0.5
CFL_TOLERANCE = 0.01


def figures_of(stdout, keep_text=True):
    """The "key = value" lines that bench_case prints, as a dict: numbers as floats,
    other values as text (or left out when keep_text is false)."""
    figures = {}
    for line in stdout.splitlines():
        if " = " in line:
            key, value = line.split(" = ", 1)
            try:
                figures[key.strip()] = float(value)
            except ValueError:
                if keep_text:
                    figures[key.strip()] = value.strip()
    return figures


def run_case(build, out, nel, scheme, cfl, extra=(), allow_failure=False, print_dt="0.01"):
    """One bench_case run; returns its key = value figures and the fairlead series
    (None for a run that stopped, when allow_failure). extra: more KEY VALUE pairs."""
    args = [os.path.join(build, "bench_case"), "-f", CASE, "-o", out, "-addInput",
            "cable1.mesh.N", str(nel), "time.scheme", scheme, "time.cfl", str(cfl),
            "print.dt", print_dt, "print.format", "binary"] + list(extra)
    proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    figures = figures_of(proc.stdout)
    figures["status"] = proc.returncode
    if proc.returncode != 0 and "loop_s" not in figures:
        # An unstable run stops with a fatal error once its state is not finite.
        if not allow_failure:
            raise RuntimeError("bench_case failed:\n" + proc.stdout[-2000:])
        return None
    figures["series"] = fairlead_series(out) if os.path.exists(
        os.path.join(out, "cable1_tension.dat")) else None
    return figures


def fairlead_series(out):
    """Times and fairlead tension vectors [kN] from the binary tension file."""
    t = np.atleast_1d(np.loadtxt(os.path.join(out, "time.dat")))
    raw = np.fromfile(os.path.join(out, "cable1_tension.dat"), dtype=np.float64)
    width = raw.size // t.size
    nq = (width - 1) // 3
    records = raw[: t.size * width].reshape(t.size, width)
    T = records[:, 1:]
    vector = np.stack([T[:, nq - 1], T[:, 2 * nq - 1], T[:, 3 * nq - 1]], axis=1) / 1e3
    return records[:, 0], vector, nq


def accuracy(series, window=WINDOW):
    """Static H, V, |T| and the dynamic figures of the case file over the window
    (40-60 s)."""
    t, vec, nq = series
    mag = np.sqrt((vec ** 2).sum(axis=1))
    static = {"H": float(np.hypot(vec[0, 0], vec[0, 1])), "V": float(vec[0, 2]),
              "T": float(mag[0])}
    inside = (t >= window[0] - 1e-9) & (t <= window[1] + 1e-9)
    tw, yw = t[inside], mag[inside]
    if yw.size < 10 or not np.all(np.isfinite(mag)):
        return static, None, nq
    w = 2.0 * math.pi / PERIOD
    A = np.column_stack([np.ones_like(tw), np.cos(w * tw), np.sin(w * tw)])
    c = np.linalg.lstsq(A, yw, rcond=None)[0]
    # 0.5 s centred moving average (51 samples at the 0.01 s of the timed runs).
    spacing = float(np.median(np.diff(t))) if t.size > 1 else 0.01
    k = 2 * int(round(0.25 / spacing)) + 1
    smooth = np.convolve(mag, np.ones(k) / k, mode="same")
    sw = smooth[inside]
    dynamic = {"mean": float(yw.mean()), "max": float(yw.max()), "min": float(yw.min()),
               "amplitude": float(math.hypot(c[1], c[2])), "avgMin": float(sw.min()),
               "avgMax": float(sw.max())}
    return static, dynamic, nq


def close(a, b, tol):
    return abs(a - b) <= tol * abs(b)


def find_cfl(build, work, nel, scheme):
    """Largest grid value of time.cfl whose run (and every smaller grid value's)
    is finite and within CFL_TOLERANCE of the time.cfl = 0.5 run in mean, max and
    first-harmonic amplitude. Returns (cfl, runs tried). The search writes results
    every 0.1 s: every step is cut to land on an output instant, and with 0.01 s
    the cut steps of a large time.cfl are shorter than it asks for, so a value
    could pass that is not stable by itself."""
    def figures(cfl):
        out = os.path.join(work, f"cfl_{scheme}_{nel}_{cfl}")
        result = run_case(build, out, nel, scheme, cfl, allow_failure=True, print_dt="0.1")
        dynamic = accuracy(result["series"])[1] if result else None
        shutil.rmtree(out, ignore_errors=True)
        return dynamic

    base = figures(CFL_BASE)
    if base is None:
        raise RuntimeError(f"{scheme} with {nel} elements is not stable at time.cfl {CFL_BASE}")
    best, tried = CFL_BASE, [(CFL_BASE, True)]
    for cfl in CFL_GRID[1:]:
        d = figures(cfl)
        ok = d is not None and all(close(d[k], base[k], CFL_TOLERANCE)
                                   for k in ("mean", "max", "amplitude"))
        tried.append((cfl, ok))
        if not ok:
            break
        best = cfl
    return best, tried


def run_google_benchmark(path, filt=None, repetitions=10):
    """Median and fastest repetition of every benchmark of a Google Benchmark
    executable: {name: (median, fastest)}. The repetitions of all benchmarks are
    interleaved in random order, so that a busy spell of the machine spreads over
    many benchmarks instead of spoiling one. The JSON goes to a file, since the
    systems that bench_system builds write their own messages to standard output."""
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as f:
        out = f.name
    args = [path, f"--benchmark_out={out}", "--benchmark_out_format=json",
            f"--benchmark_repetitions={repetitions}", "--benchmark_min_time=0.2",
            "--benchmark_enable_random_interleaving=true"]
    if filt:
        args.append(f"--benchmark_filter={filt}")
    proc = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        data = json.load(f)
    os.remove(out)
    medians, fastest = {}, {}
    for b in data["benchmarks"]:
        name = b["run_name"]
        if b.get("aggregate_name") == "median":
            medians[name] = b
        elif b.get("run_type") == "iteration":
            if name not in fastest or b["real_time"] < fastest[name]["real_time"]:
                fastest[name] = b
    return {k: (medians[k], fastest.get(k, medians[k])) for k in medians}, proc.returncode


def ns(b, key="real_time"):
    """A Google Benchmark time or counter in nanoseconds."""
    unit = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
    if key in ("real_time", "cpu_time"):
        return b[key] * unit
    return b[key] * 1e9


def pct(a, b):
    return 100.0 * (a - b) / b


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="build directory with the benchmarks")
    parser.add_argument("--meshes", default="2,3,4,6,10,20", help="element counts (order 4)")
    parser.add_argument("--schemes", default="RK3,RK45")
    parser.add_argument("--repetitions", type=int, default=5, help="timed runs per case")
    parser.add_argument("--reference-elements", type=int, default=40)
    parser.add_argument("--reference-cfl", type=float, default=0.3)
    parser.add_argument("--jobs", type=int, default=max(1, min(4, (os.cpu_count() or 2) // 2)),
                        help="parallel untimed runs of the time.cfl search")
    parser.add_argument("--out", default=os.path.join(ROOT, "bench"))
    args = parser.parse_args()

    build = args.build
    meshes = [int(x) for x in args.meshes.split(",")]
    schemes = args.schemes.split(",")
    work = tempfile.mkdtemp(prefix="tarvoBench.")
    try:
        report = run_all(args, build, meshes, schemes, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open(os.path.join(args.out, "results.md"), "w") as f:
        f.write(report)
    print("wrote", os.path.join(args.out, "results.md"))


def run_all(args, build, meshes, schemes, work):
    lines = []
    say = lines.append
    machine = describe_machine()
    load_start = os.getloadavg()[0]

    # ---- micro-benchmarks ----
    print("micro-benchmarks ...", flush=True)
    system, system_status = run_google_benchmark(os.path.join(build, "bench_system"))
    catenary, _ = run_google_benchmark(os.path.join(build, "bench_catenary"))

    # ---- converged reference ----
    print(f"reference run ({args.reference_elements} elements, RK3, time.cfl "
          f"{args.reference_cfl}) ...", flush=True)
    ref_run = run_case(build, os.path.join(work, "reference"), args.reference_elements, "RK3",
                       args.reference_cfl)
    ref_static, ref, ref_nq = accuracy(ref_run["series"])

    # ---- largest stable time.cfl per mesh and scheme (untimed, in parallel) ----
    print("time.cfl search ...", flush=True)
    cfls = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {(s, n): pool.submit(find_cfl, build, work, n, s) for s in schemes
                   for n in meshes}
        for key, fut in futures.items():
            cfls[key] = fut.result()

    # ---- timed runs, one after the other ----
    rows = []
    for s in schemes:
        for n in meshes:
            cfl = cfls[(s, n)][0]
            print(f"timing {s} {n} elements at time.cfl {cfl} ...", flush=True)
            reps = []
            for r in range(args.repetitions):
                out = os.path.join(work, f"run_{s}_{n}_{r}")
                reps.append(run_case(build, out, n, s, cfl))
                if r + 1 < args.repetitions:
                    shutil.rmtree(out, ignore_errors=True)
            static, dynamic, nq = accuracy(reps[-1]["series"])
            shutil.rmtree(os.path.join(work, f"run_{s}_{n}_{args.repetitions - 1}"),
                          ignore_errors=True)
            med = lambda key: statistics.median(x[key] for x in reps)
            loop = med("loop_s")
            evals = reps[-1]["evaluations"]
            h = 350.0 / n
            dt = 60.0 / reps[-1]["steps"]
            rows.append({
                "scheme": s, "nel": n, "nq": nq, "cfl": cfl, "start": med("start_s"),
                "loop": loop, "loopMin": min(x["loop_s"] for x in reps), "cpu": med("loop_cpu_s"),
                "rtf": 60.0 / loop,
                "evals": evals, "evalRate": evals / loop,
                "perPoint": loop / evals / nq * 1e9, "rss": max(x["peak_rss_kb"] for x in reps),
                "alloc": max(x["alloc_later_steps"] for x in reps),
                "allocFirst": max(x["alloc_first_step"] for x in reps),
                "steps": reps[-1]["steps"], "courant": 2132.0 * dt / h,
                "static": static, "dynamic": dynamic})

    # ---- report ----
    say("# Benchmark results\n")
    say("Generated by `bash bench/run.sh` (bench/runBench.py). Machine: " + machine + ".\n")
    load_end = os.getloadavg()[0]
    say("All runs are single-threaded Release builds of the portable default flags. Times "
        "are medians (micro-benchmarks: 10 interleaved repetitions; bench case: "
        f"{args.repetitions} runs), with the fastest run and the CPU time beside them. Load "
        f"average of the machine (1 min) at the start and the end of the benchmarks: "
        f"{load_start:.1f} and {load_end:.1f} on {os.cpu_count()} logical CPUs; on a busy "
        "machine single figures scatter by some tens of percent, so compare within one "
        "file and prefer the fastest runs and the CPU times.\n")

    say("## Bench case\n")
    say("examples/catenary.m (350 m chain, seabed contact, fairlead surging 5 m at 0.1 Hz, "
        "60 s), order 4 (Q = 6 GLL points per element), results every 0.01 s in binary "
        "form. Fairlead force: tension vector at the last quadrature point of the line "
        "(cable1_tension.dat). The time loop includes the output; the start state is "
        "`mooringSystem::setStartState` (catenary solve, projection, result files).\n")
    say(f"Reference (converged): {args.reference_elements} elements (order 4), RK3, "
        f"time.cfl {args.reference_cfl}: mean {ref['mean']:.2f} kN, max {ref['max']:.2f} kN, "
        f"first-harmonic amplitude {ref['amplitude']:.3f} kN, 0.5 s-average min / max "
        f"{ref['avgMin']:.1f} / {ref['avgMax']:.1f} kN, raw min {ref['min']:.1f} kN "
        f"(lumped-mass peer, 80 segments: 228.5, 414.7, 137.9, 99.4 / 405.1 kN). "
        f"Its static fairlead tension: H {ref_static['H']:.3f}, V {ref_static['V']:.3f}, "
        f"|T| {ref_static['T']:.3f} kN. See docs/performance.md for its convergence.\n")

    say("Largest stable time.cfl: the largest value of 0.5, 0.6, ... 3.0 whose run, and "
        "that of every smaller value, is finite and within 1 % of the time.cfl 0.5 run of "
        "the same mesh and scheme in mean, max and first-harmonic amplitude over 40-60 s "
        "(searched with results every 0.1 s, so that the steps are not cut much shorter "
        "than time.cfl asks for). The timed runs write results every 0.01 s, which cuts "
        "their steps further: Courant number c dt / h with c = 2132 m/s, h the element "
        "length and dt the mean step of the timed run.\n")
    say("| scheme | elements | points | time.cfl | Courant c·dt/h | steps | start [ms] | "
        "60 s loop [s] | fastest run [s] | CPU [s] | real-time factor | evaluations/s | ns per "
        "evaluation and point | peak RSS [MB] | allocations after step 1 |")
    say("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        say(f"| {r['scheme']} | {r['nel']} | {r['nq']} | {r['cfl']:.1f} | {r['courant']:.4f} | "
            f"{r['steps']:.0f} | {1e3 * r['start']:.1f} | {r['loop']:.3f} | {r['loopMin']:.3f} | "
            f"{r['cpu']:.3f} | {r['rtf']:.0f} | "
            f"{r['evalRate']:.3g} | {r['perPoint']:.0f} | {r['rss'] / 1024:.1f} | "
            f"{r['alloc']:.0f} |")
    say("")

    say("Accuracy: static fairlead tension against the exact catenary (H 141.280, V 174.828, "
        "|T| 224.777 kN) and the dynamic figures over 40-60 s against the reference.\n")
    say("| scheme | elements | static \\|T\\| [kN] | static error | H error | V error | mean "
        "[kN] | mean error | max [kN] | max error | amplitude [kN] | amplitude error |")
    say("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        st, dy = r["static"], r["dynamic"]
        say(f"| {r['scheme']} | {r['nel']} | {st['T']:.3f} | {pct(st['T'], EXACT['T']):+.3f} % | "
            f"{pct(st['H'], EXACT['H']):+.3f} % | {pct(st['V'], EXACT['V']):+.3f} % | "
            f"{dy['mean']:.2f} | {pct(dy['mean'], ref['mean']):+.2f} % | {dy['max']:.1f} | "
            f"{pct(dy['max'], ref['max']):+.2f} % | {dy['amplitude']:.3f} | "
            f"{pct(dy['amplitude'], ref['amplitude']):+.2f} % |")
    say("")

    # Cheapest run at equal accuracy.
    good = [r for r in rows if abs(pct(r["dynamic"]["amplitude"], ref["amplitude"])) <= 0.5]
    say("## Against the goal\n")
    if good:
        best = min(good, key=lambda r: r["loop"])
        say(f"Cheapest run whose first-harmonic amplitude is within 0.5 % of the reference: "
            f"{best['scheme']} with {best['nel']} elements at time.cfl {best['cfl']:.1f}: "
            f"{best['rtf']:.0f} times faster than real time ({60.0 / best['loopMin']:.0f} in "
            f"its fastest run; goal 780; lumped-mass peer "
            f"{PEER['RK2']:.0f} with RK2 and {PEER['RK4']:.0f} with RK4 at 40 segments), peak "
            f"memory {best['rss'] / 1024:.1f} MB (goal under 10 MB), static |T| error "
            f"{pct(best['static']['T'], EXACT['T']):+.3f} % (goal 0.01 %).\n")
        finer = sorted({r["nel"] for r in rows if r["nel"] > best["nel"]})
        bad = [r for r in rows if r["nel"] in finer and r not in good]
        if bad:
            say("The error does not fall steadily with the mesh: finer runs outside 0.5 %: " +
                ", ".join(f"{r['scheme']} {r['nel']} elements "
                          f"({pct(r['dynamic']['amplitude'], ref['amplitude']):+.2f} %)"
                          for r in bad) + ".\n")
    else:
        say("No run is within 0.5 % of the reference amplitude.\n")

    # ---- output cost of the cheapest run ----
    if good:
        variants = [("results every 0.01 s, all files (as above)", "0.01", ()),
                    ("results every 0.1 s, all files", "0.1", ()),
                    ("results every 0.01 s, state and mesh files only (print.mode 0)", "0.01",
                     ("print.mode", "0"))]
        say(f"Output cost of that run ({best['scheme']}, {best['nel']} elements, time.cfl "
            f"{best['cfl']:.1f}; median of {args.repetitions}). Steps are cut to land on "
            "every output instant, so the interval also changes the step count.\n")
        say("| output | steps | 60 s loop [s] | real-time factor |")
        say("|---|---|---|---|")
        for label, dt_print, extra in variants:
            print(f"output variant: {label} ...", flush=True)
            loops, steps = [], 0
            for r in range(args.repetitions):
                out = os.path.join(work, f"output_{r}")
                f = run_case(build, out, best["nel"], best["scheme"], best["cfl"], extra,
                             print_dt=dt_print)
                loops.append(f["loop_s"])
                steps = f["steps"]
                shutil.rmtree(out, ignore_errors=True)
            loop = statistics.median(loops)
            say(f"| {label} | {steps:.0f} | {loop:.3f} | {60.0 / loop:.0f} |")
        say("")

    # ---- micro-benchmarks ----
    say("## Micro-benchmarks (bench_system, bench_catenary)\n")
    say("`mooringSystem::solve` for the bench case's line, 200 steps after the start (all of one "
        "right-hand side: conditions, vertex exchanges, strain, tension, the three equations "
        "with weight, buoyancy, seabed contact, drag and added mass).\n")
    say("| benchmark | time [µs] | fastest [µs] | per element [ns] | per point [ns] |")
    say("|---|---|---|---|---|")
    for name in ["systemSolve/3", "systemSolve/10", "systemSolve/40", "systemSolve/160",
                 "systemSolveOrder/2", "systemSolveOrder/4", "systemSolveOrder/8",
                 "vertexValues", "vertexForces"]:
        if name in system:
            b, f = system[name]
            say(f"| {name} | {ns(b) / 1e3:.2f} | {ns(f) / 1e3:.2f} | "
                f"{ns(b, 'per_element'):.0f} | {ns(b, 'per_point'):.1f} |")
    say("")
    say("systemSolveOrder/P: 40 elements of order P with Q = P + 2 points. The cable reads "
        "order 4 from its input (other orders are not offered), so the mesh is raised or "
        "lowered to P after the start, the modes carried over; the line then moves 200 steps "
        "at order P before the timing. vertexValues: one exchange of positions, tangents and "
        "velocities at both vertices; vertexForces: one force exchange (a right-hand side "
        "makes two).\n")

    say("Linear scaling: time per element of one right-hand side, 10 to 320 elements "
        "(order 4), from the fastest of the 10 repetitions (the least disturbed on a busy "
        "machine), against the median over the sizes. The last column takes off the part of "
        "an evaluation that does not grow with the mesh (conditions, vertices, calls), "
        "estimated as the intercept of a straight-line fit of time against elements.\n")
    scaling = sorted((int(k.split("/")[1]), f) for k, (b, f) in system.items()
                     if k.startswith("systemScaling/"))
    if scaling:
        sizes = np.array([n for n, _ in scaling], dtype=float)
        times = np.array([ns(f) for _, f in scaling])
        slope, intercept = np.polyfit(sizes, times, 1)
        per = times / sizes
        med = float(np.median(per))
        net = (times - intercept) / sizes
        netMed = float(np.median(net))
        say("| elements | time [µs] | per element [ns] | deviation | per element without the "
            "fixed part [ns] | deviation |")
        say("|---|---|---|---|---|---|")
        for n, t, p, q in zip(sizes, times, per, net):
            say(f"| {n:.0f} | {t / 1e3:.2f} | {p:.0f} | {pct(p, med):+.1f} % | {q:.0f} | "
                f"{pct(q, netMed):+.1f} % |")
        say("")
        say(f"Largest deviation {max(abs(pct(p, med)) for p in per):.1f} % (limit 15 %); "
            f"without the fixed part of {intercept / 1e3:.2f} µs per evaluation "
            f"{max(abs(pct(q, netMed)) for q in net):.1f} %. Fit: {slope:.0f} ns per element "
            f"plus {intercept / 1e3:.2f} µs.\n")

    say("Catenary start of one line (bench_catenary: grid search of 1000 x 1999 points, then "
        "Newton):\n")
    say("| benchmark | time [ms] |")
    say("|---|---|")
    for name in ["catenaryStart", "gridSearch", "newtonFromGrid", "plainGridLoop"]:
        if name in catenary:
            say(f"| {name} | {ns(catenary[name][0]) / 1e6:.3f} |")
    say("")
    say("The pruned grid search picks exactly the plain loop's grid point "
        "(tests/initial, catenaryQuasiStaticState tests).\n")

    say("## Heap allocations\n")
    say("bench_case counts every global operator new: "
        + ", ".join(f"{r['scheme']}/{r['nel']}: {r['allocFirst']:.0f} in the first step, "
                    f"{r['alloc']:.0f} in the {r['steps'] - 1:.0f} later steps"
                    for r in rows[:2]) +
        "; every run of the tables above: "
        f"{sum(r['alloc'] for r in rows):.0f} allocations after the first step. "
        "bench_system counts none inside its timed loops"
        + (" (exit status 0)." if system_status == 0 else " -- it FAILED.") + "\n")

    say("## Cost against accuracy\n")
    say("Every target, graded and uniform meshes, with the tension written through the "
        "channel file: section \"Cost and accuracy\" (bench/costAccuracy.py, run after this "
        "script by bench/run.sh), which also draws bench/costAccuracy.png.\n")
    return "\n".join(lines) + "\n"


def describe_machine():
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} logical CPUs"


if __name__ == "__main__":
    sys.exit(main())
