#!/usr/bin/env python3
"""The implicit scheme against RK3 on the fine-mesh damped line.

    bench/implicitBench.py --build DIR [--case chain|taut|both] [--elements 120] [--end 5]
                           [--steps 0.01,0.005] [--tolerances 1e-3,1e-2]
                           [--taut-steps 0.005,0.002]
    bench/implicitBench.py --build DIR --against OLD_DRIVER [--rounds 3] [--elements 120]
                           [--end 5] [--steps 0.005,0.01] [--taut-steps 0.005,0.002]

chain: the bench chain of examples/catenary.m (internal damping xi = 2e5 N s) on a
fine mesh of order 4, run for the first seconds of its motion: RK3 at time.cfl 0.8 and
RK45 at time.cfl 1.0 (their steps bound by the damping limit), SDIRK2 at fixed steps
and with error-controlled steps (time.tolerance, first step 0.01 s). taut: bench/tautDamped.m
(a taut damped line, no seabed, no slack; 120 elements, 0.2 s) with RK3 at
time.cfl 0.9 and SDIRK2 at fixed steps. Records the wall time of each run, the SDIRK2
counters, and the end tension summary (summary.csv) of each run against the RK3 run;
replaces the section of bench/results.md it wrote before for that case.

--against: the CPU time (user) of SDIRK2 runs of this build against those of an older
driver on the same decks (the chain at --steps, the taut line at --taut-steps), and of
RK3 on the chain, in interleaved rounds (RK3, then old and new for each deck), with the
load average at each start and the fairlead tensions of both; writes the section
"Implicit scheme SDIRK2: block LU against the band LU" after the taut line's.
"""

import argparse
import csv
import datetime
import os
import pathlib
import re
import subprocess
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
TITLE = "## Implicit scheme SDIRK2: the fine-mesh damped line"
TAUT_TITLE = "## Implicit scheme SDIRK2: a taut damped line"
AGAINST_TITLE = "## Implicit scheme SDIRK2: block LU against the band LU"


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
    load = os.getloadavg()[0]
    start = time.perf_counter()
    with open(work / f"{name}.log", "w") as log:
        child = subprocess.Popen([str(driver), "-f", str(case), "-o", str(out)], stdout=log,
                                 stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    wall = time.perf_counter() - start
    done = child
    console = (work / f"{name}.log").read_text()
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
    return {"wall": wall, "cpu": usage.ru_utime, "load": load,
            "counters": counters.groups() if counters else None,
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


def write_section(title, lines, after=None):
    """Replaces the section of that title, or appends it (after the section of the
    title after, when given and present)."""
    section = "\n".join([title, ""] + lines) + "\n"
    print(section)
    results = ROOT / "bench" / "results.md"
    old = results.read_text()
    if title in old:
        head, rest = old.split(title, 1)
        tail = rest.split("\n## ", 1)
        old = head + ("## " + tail[1] if len(tail) > 1 else "")
    if after and after in old:
        head, rest = old.split(after, 1)
        tail = rest.split("\n## ", 1)
        head = head + after + tail[0]
        rest = "## " + tail[1] if len(tail) > 1 else ""
        results.write_text(head.rstrip("\n") + "\n\n" + section + ("\n" + rest if rest else ""))
        return
    results.write_text(old.rstrip("\n") + "\n\n" + section)


def against(args, driver, work, today):
    """Interleaved rounds of this build against an older driver (CPU time)."""
    old = pathlib.Path(args.against)
    chain = (ROOT / "examples" / "catenary.m").read_text()
    taut = (ROOT / "bench" / "tautDamped.m").read_text()
    decks = [(f"chain, time.dt {dt}", deck(chain, "SDIRK2", args.elements, args.end, dt))
             for dt in filter(None, args.steps.split(","))]
    decks += [(f"taut line, time.dt {dt}", taut_deck(taut, "SDIRK2", dt))
              for dt in filter(None, args.taut_steps.split(","))]
    rk3 = deck(chain, "RK3", args.elements, args.end, None)
    rounds = []
    for r in range(args.rounds):
        row = {"RK3": run(driver, work, f"r{r}_rk3", rk3)}
        for k, (label, text) in enumerate(decks):
            row[(label, "old")] = run(old, work, f"r{r}_{k}_old", text)
            row[(label, "new")] = run(driver, work, f"r{r}_{k}_new", text)
        rounds.append(row)
    head = "| round | RK3 chain [s] | " + " | ".join(
        f"{label}: old [s] | new [s]" for label, _ in decks) + " |"
    lines = [f"Measured {today} by `bench/implicitBench.py --against` ({args.rounds} interleaved "
             f"rounds; CPU time (user) of the driver, load average at each start in brackets): "
             f"the chain of examples/catenary.m on {args.elements} elements of order 4 for "
             f"{args.end:g} s, bench/tautDamped.m for 0.2 s; old = the driver given, new = this "
             "build.", "", head, "|---|---|" + "---|---|" * len(decks)]
    for r, row in enumerate(rounds):
        cells = [f"{row['RK3']['cpu']:.2f} ({row['RK3']['load']:.1f})"]
        for label, _ in decks:
            for which in ("old", "new"):
                x = row[(label, which)]
                cells.append(f"{x['cpu']:.2f} ({x['load']:.1f})" if not x["failure"]
                             else x["failure"])
        lines.append(f"| {r + 1} | " + " | ".join(cells) + " |")
    lines += ["", "| deck | new / old CPU | new / RK3 CPU (chain) | factorisations (LU s) old, new "
              "| fairlead mean old, new [kN] | fairlead max old, new [kN] |",
              "|---|---|---|---|---|---|"]
    for label, _ in decks:
        ratios = [row[(label, "new")]["cpu"] / row[(label, "old")]["cpu"] for row in rounds]
        vsRK3 = ([row[(label, "new")]["cpu"] / row["RK3"]["cpu"] for row in rounds]
                 if label.startswith("chain") else [])
        o, n = rounds[-1][(label, "old")], rounds[-1][(label, "new")]
        counts = (f"{o['counters'][5]} ({float(o['counters'][6]):.2f}), "
                  f"{n['counters'][5]} ({float(n['counters'][6]):.2f})"
                  if o["counters"] and n["counters"] else "")
        def pair(key):
            if not (o["tension"] and n["tension"]):
                return ""
            a, b = o["tension"][key], n["tension"][key]
            return f"{a / 1e3:.3f}, {b / 1e3:.3f} ({100 * (b / a - 1):+.4f} %)"
        span = lambda v: f"{min(v):.2f} to {max(v):.2f}" if v else ""
        lines.append(f"| {label} | {span(ratios)} | {span(vsRK3)} | {counts} | {pair('mean')} | "
                     f"{pair('max')} |")
    write_section(AGAINST_TITLE, lines, after=TAUT_TITLE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--case", choices=["chain", "taut", "both"], default="both")
    parser.add_argument("--elements", type=int, default=120)
    parser.add_argument("--end", type=float, default=5.0)
    parser.add_argument("--steps", default="0.01,0.005")
    parser.add_argument("--tolerances", default="1e-3,1e-2")
    parser.add_argument("--taut-steps", default="0.005,0.002")
    parser.add_argument("--against", help="an older driver to compare SDIRK2 with")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    driver = pathlib.Path(args.build) / "tarvo"
    today = datetime.date.today().isoformat()
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        if args.against:
            against(args, driver, work, today)
            return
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
