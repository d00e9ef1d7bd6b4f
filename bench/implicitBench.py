#!/usr/bin/env python3
"""The implicit scheme against RK3 on the fine-mesh damped line.

    bench/implicitBench.py --build DIR [--case chain|taut|both] [--elements 120] [--end 5]
                           [--steps 0.01,0.005] [--tolerances 1e-3,1e-2]
                           [--taut-steps 0.005,0.002]

chain: the bench chain of examples/catenary.m (internal damping xi = 2e5 N s) on a
fine mesh of order 4, run for the first seconds of its motion: RK3 at time.cfl 0.8 and
RK45 at time.cfl 1.0 (their steps bound by the damping limit), SDIRK2 at fixed steps
and with error-controlled steps (time.tolerance, first step 0.01 s). taut: bench/tautDamped.m
(a taut damped line, no seabed, no slack; 120 elements, 0.2 s) with RK3 at
time.cfl 0.9 and SDIRK2 at fixed steps. Records the wall time of each run, the SDIRK2
counters, and the end tension summary (summary.csv) of each run against the RK3 run;
replaces the section of bench/results.md it wrote before for that case.
"""

import argparse
import csv
import datetime
import pathlib
import re
import subprocess
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
TITLE = "## Implicit scheme SDIRK2: the fine-mesh damped line"
TAUT_TITLE = "## Implicit scheme SDIRK2: a taut damped line"


def taut_deck(text, scheme, dt):
    if scheme == "RK3":
        return text
    text, n = re.subn(r"^time\.scheme = RK3;", f"time.scheme = {scheme};", text, flags=re.M)
    text, m = re.subn(r"^time\.cfl = 0\.9;", f"time.cfl = 0;\ntime.dt = {dt};", text,
                      flags=re.M)
    if n != 1 or m != 1:
        raise SystemExit("bench/tautDamped.m: no time.scheme or time.cfl line")
    return text


def deck(text, scheme, elements, end, dt, tolerance=None, cfl=None):
    swaps = [
        (r"^time\.scheme = RK3;", f"time.scheme = {scheme};"),
        (r"^time\.end = 60\.0;", f"time.end = {end};"),
        (r"^cable1\.mesh\.N = 20;", f"cable1.mesh.N = {elements};"),
        (r"^print\.format = ascii;", "print.format = binary;"),
    ]
    if dt is not None:
        extra = f"\ntime.tolerance = {tolerance};" if tolerance else ""
        swaps.append((r"^time\.cfl = 0\.8;", f"time.cfl = 0;\ntime.dt = {dt};{extra}"))
    elif cfl is not None:
        swaps.append((r"^time\.cfl = 0\.8;", f"time.cfl = {cfl};"))
    for pattern, value in swaps:
        text, n = re.subn(pattern, value, text, flags=re.M)
        if n != 1:
            raise SystemExit(f"examples/catenary.m: no line {pattern}")
    return text


def run(driver, work, name, text):
    case = work / f"{name}.m"
    case.write_text(text)
    out = work / name
    start = time.perf_counter()
    done = subprocess.run([str(driver), "-f", str(case), "-o", str(out)],
                          capture_output=True, text=True)
    wall = time.perf_counter() - start
    console = done.stdout
    counters = re.search(r"SDIRK2: (\d+) steps, (\d+) Newton matrices, (\d+) Newton iterations, "
                         r"(\d+) right-hand sides, (\d+) pieces halved, (\d+) factorisations "
                         r"\(([0-9.e+-]+) s\)", console)
    steps = re.search(r"SDIRK2 steps: ([0-9.e+-]+) to ([0-9.e+-]+) s", console)
    tension = {}
    summary = out / "summary.csv"
    if done.returncode == 0 and summary.exists():
        with open(summary) as f:
            for row in csv.DictReader(f):
                if row["item"].startswith("end"):
                    tension = {k: float(row[k]) for k in ("mean", "max")}
    failure = ""
    if done.returncode != 0:
        lines = [l.strip() for l in console.splitlines() if "converge" in l or "finite" in l]
        failure = lines[0] if lines else f"exit status {done.returncode}"
    return {"wall": wall, "counters": counters.groups() if counters else None,
            "range": f"{float(steps.group(1)):.3g} to {float(steps.group(2)):.3g}" if steps else "",
            "tension": tension, "failure": failure}


def table(rows, ref):
    lines = ["| scheme | step | wall [s] | steps | Newton matrices | Newton iterations | "
             "right-hand sides | pieces halved | factorisations | of which LU [s] | "
             "steps taken [s] | end tension mean [kN] | end tension max [kN] | outcome |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for scheme, step, r in rows:
        c = r["counters"] or ("",) * 7
        t = r["tension"]
        mean = f"{t['mean'] / 1e3:.3f}" if t else ""
        peak = f"{t['max'] / 1e3:.3f}" if t else ""
        if t and ref["tension"] and r is not ref:
            mean += f" ({100 * (t['mean'] / ref['tension']['mean'] - 1):+.2f} %)"
            peak += f" ({100 * (t['max'] / ref['tension']['max'] - 1):+.2f} %)"
        lines.append(f"| {scheme} | {step} | {r['wall']:.2f} | {' | '.join(c)} | {r['range']} | "
                     f"{mean} | {peak} | {r['failure'] or 'completed'} |")
    return lines


def write_section(title, lines):
    section = "\n".join([title, ""] + lines) + "\n"
    print(section)
    results = ROOT / "bench" / "results.md"
    old = results.read_text()
    if title in old:
        head, rest = old.split(title, 1)
        tail = rest.split("\n## ", 1)
        old = head + ("## " + tail[1] if len(tail) > 1 else "")
    results.write_text(old.rstrip("\n") + "\n\n" + section)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--case", choices=["chain", "taut", "both"], default="both")
    parser.add_argument("--elements", type=int, default=120)
    parser.add_argument("--end", type=float, default=5.0)
    parser.add_argument("--steps", default="0.01,0.005")
    parser.add_argument("--tolerances", default="1e-3,1e-2")
    parser.add_argument("--taut-steps", default="0.005,0.002")
    args = parser.parse_args()
    driver = pathlib.Path(args.build) / "tarvo"
    today = datetime.date.today().isoformat()
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        if args.case in ("chain", "both"):
            text = (ROOT / "examples" / "catenary.m").read_text()
            ref = run(driver, work, "rk3", deck(text, "RK3", args.elements, args.end, None))
            rows = [("RK3", "time.cfl 0.8", ref),
                    ("RK45", "time.cfl 1.0",
                     run(driver, work, "rk45",
                         deck(text, "RK45", args.elements, args.end, None, cfl=1.0)))]
            for dt in filter(None, args.steps.split(",")):
                rows.append(("SDIRK2", f"time.dt {dt}",
                             run(driver, work, f"sdirk{dt}",
                                 deck(text, "SDIRK2", args.elements, args.end, dt))))
            for tol in filter(None, args.tolerances.split(",")):
                rows.append(("SDIRK2", f"time.tolerance {tol}",
                             run(driver, work, f"sdirktol{tol}",
                                 deck(text, "SDIRK2", args.elements, args.end, 0.01, tol))))
            write_section(TITLE, [
                f"Measured {today} by `bench/implicitBench.py` (single runs, wall time "
                f"including the start state): examples/catenary.m with {args.elements} "
                f"elements of order 4, {args.end:g} s, results every 0.1 s in binary form. "
                "End tension = fairlead, from summary.csv, against the RK3 run.", ""]
                + table(rows, ref))
        if args.case in ("taut", "both"):
            text = (ROOT / "bench" / "tautDamped.m").read_text()
            ref = run(driver, work, "taut_rk3", taut_deck(text, "RK3", None))
            rows = [("RK3", "time.cfl 0.9", ref)]
            for dt in args.taut_steps.split(","):
                rows.append(("SDIRK2", f"time.dt {dt}",
                             run(driver, work, f"taut{dt}", taut_deck(text, "SDIRK2", dt))))
            write_section(TAUT_TITLE, [
                f"Measured {today} by `bench/implicitBench.py` (single runs): "
                "bench/tautDamped.m, a taut line of 120 elements of order 4 with EA 1e6 N "
                "and xi 1e3 N s, 0.2 s, results every 0.01 s. End tension from summary.csv "
                "against the RK3 run.", ""] + table(rows, ref))


if __name__ == "__main__":
    main()
