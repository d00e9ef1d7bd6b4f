#!/usr/bin/env python3
"""The implicit scheme against RK3 on the fine-mesh damped line.

    bench/implicitBench.py --build DIR [--elements 120] [--end 5] [--steps 0.01,0.005]

The bench chain of examples/catenary.m (internal damping xi = 2e5 N s) on a fine
mesh of order 4, run for the first seconds of its motion: RK3 at time.cfl 0.8 (its
step bound by the damping limit), SDIRK2 at fixed steps. Records the wall time of
each run, the SDIRK2 counters, and the fairlead tension summary (summary.csv) of each
run against the RK3 run; replaces the section of bench/results.md it wrote before.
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


def deck(text, scheme, elements, end, dt):
    swaps = [
        (r"^time\.scheme = RK3;", f"time.scheme = {scheme};"),
        (r"^time\.end = 60\.0;", f"time.end = {end};"),
        (r"^cable1\.mesh\.N = 20;", f"cable1.mesh.N = {elements};"),
        (r"^print\.format = ascii;", "print.format = binary;"),
    ]
    if dt is not None:
        swaps.append((r"^time\.cfl = 0\.8;", f"time.cfl = 0;\ntime.dt = {dt};"))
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
            "tension": tension, "failure": failure}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--elements", type=int, default=120)
    parser.add_argument("--end", type=float, default=5.0)
    parser.add_argument("--steps", default="0.01,0.005")
    args = parser.parse_args()
    driver = pathlib.Path(args.build) / "tarvo"
    text = (ROOT / "examples" / "catenary.m").read_text()
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        ref = run(driver, work, "rk3", deck(text, "RK3", args.elements, args.end, None))
        rows.append(("RK3", "time.cfl 0.8", ref))
        for dt in args.steps.split(","):
            rows.append(("SDIRK2", f"time.dt {dt}",
                         run(driver, work, f"sdirk{dt}",
                             deck(text, "SDIRK2", args.elements, args.end, dt))))
    lines = [TITLE, "",
             f"Measured {datetime.date.today().isoformat()} by `bench/implicitBench.py` (single "
             f"runs, wall time including the start state): examples/catenary.m with "
             f"{args.elements} elements of order 4, {args.end:g} s, results every 0.1 s in "
             "binary form. Fairlead tension (end of the line) from summary.csv against the "
             "RK3 run.", "",
             "| scheme | step | wall [s] | steps | Newton matrices | Newton iterations | "
             "right-hand sides | pieces halved | factorisations | of which LU [s] | "
             "fairlead mean [kN] | fairlead max [kN] | outcome |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for scheme, step, r in rows:
        c = r["counters"] or ("",) * 7
        t = r["tension"]
        mean = f"{t['mean'] / 1e3:.2f}" if t else ""
        peak = f"{t['max'] / 1e3:.2f}" if t else ""
        if t and ref["tension"] and r is not ref:
            mean += f" ({100 * (t['mean'] / ref['tension']['mean'] - 1):+.2f} %)"
            peak += f" ({100 * (t['max'] / ref['tension']['max'] - 1):+.2f} %)"
        lines.append(f"| {scheme} | {step} | {r['wall']:.2f} | {' | '.join(c)} | {mean} | "
                     f"{peak} | {r['failure'] or 'completed'} |")
    section = "\n".join(lines) + "\n"
    print(section)
    results = ROOT / "bench" / "results.md"
    old = results.read_text()
    if TITLE in old:
        head, rest = old.split(TITLE, 1)
        tail = rest.split("\n## ", 1)
        old = head + ("## " + tail[1] if len(tail) > 1 else "")
    results.write_text(old.rstrip("\n") + "\n\n" + section)


if __name__ == "__main__":
    main()
