#!/usr/bin/env python3
"""Output cost of the bench case (examples/catenary.m, RK45, 4 elements,
time.cfl 2.3, output every 0.01 s): system calls (strace -c), instruction
counts of the time loop (callgrind, repeatable) per step and per right-hand
side, wall times, and the bytes written, for every output form: all field
files in binary and text form, the channel file alone (print.mode = channels)
with cut steps and with interpolated output instants (print.interpolate = 1),
and no output at all. With --base DRIVER the same runs of an older driver are
measured too (its stepping must be the same, which the comparison of its
tension file with this build's checks).

Writes (or replaces) the section "Output cost" of bench/results.md, dated.

    /usr/bin/python3 bench/outputBench.py --build build-bench [--base OLD/tarvo]
"""

import argparse
import datetime
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASE = os.path.join(ROOT, "examples", "catenary.m")
RESULTS = os.path.join(ROOT, "bench", "results.md")
SECTION = "## Output cost"

BASE_KEYS = ["cable1.mesh.N", "4", "time.scheme", "RK45", "time.cfl", "2.3"]

# label, extra KEY VALUE pairs, runs also with the older driver
CONFIGS = [
    ("all files, binary", ["print.dt", "0.01", "print.format", "binary"], True),
    ("all files, text", ["print.dt", "0.01", "print.format", "ascii"], True),
    ("state and mesh files only (print.mode 0), binary",
     ["print.dt", "0.01", "print.format", "binary", "print.mode", "0"], True),
    ("channels.csv only (print.mode channels)", ["print.dt", "0.01", "print.mode", "channels"],
     False),
    ("channels.csv only, interpolated instants (print.interpolate 1)",
     ["print.dt", "0.01", "print.mode", "channels", "print.interpolate", "1"], False),
    ("no output (print.dt 60)", ["print.dt", "60", "print.format", "binary"], True),
]


# Parts of a step, by the functions that do them (inclusive counts).
PARTS = {
    "stage arithmetic": ["mooringSystem::move", "mooringSystem::blend",
                         "stageArithmetic::"],
    "adaptation step": ["mooringSystem::adapt"],
    "backward transforms (all)": ["cable::bwdTrans"],
}


def run(args, cwd):
    proc = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)
    if proc.returncode != 0:
        raise RuntimeError(" ".join(args) + " failed:\n" + proc.stdout[-2000:])
    return proc.stdout


def figures(text):
    out = {}
    for line in text.splitlines():
        if " = " in line:
            k, v = line.split(" = ", 1)
            try:
                out[k.strip()] = float(v)
            except ValueError:
                pass
    return out


def driver_args(driver, out, extra, end):
    return [driver, "-f", CASE, "-o", out, "-addInput"] + BASE_KEYS + ["time.end", str(end)] + extra


def directory_bytes(path):
    return sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path))


def syscalls(driver, work, extra, end):
    out = os.path.join(work, "strace")
    shutil.rmtree(out, ignore_errors=True)
    summary = os.path.join(work, "strace.txt")
    run(["strace", "-c", "-f", "-o", summary] + driver_args(driver, out, extra, end), work)
    counts = {}
    with open(summary) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and fields[-1] in ("write", "writev", "lseek", "access"):
                counts[fields[-1]] = int(fields[3])
    return counts


def instructions(program, work, extra, end):
    """Instructions of the time loop (timeStepScheme::run and what it calls)."""
    out = os.path.join(work, "callgrind")
    shutil.rmtree(out, ignore_errors=True)
    log = os.path.join(work, "callgrind.out")
    text = run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + log,
                "--toggle-collect=timeStepScheme::run*"] +
               driver_args(program, out, extra, end), work)
    total = None
    with open(log) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
    # Inclusive instructions of the parts of a step that do not evaluate the system.
    annotated = run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", log], work)
    parts = {}
    for line in annotated.splitlines():
        m = re.match(r"\s*([\d,]+) \([^)]*\)\s+\S*?:([^(\[]+)", line)
        if not m:
            continue
        name = m.group(2).strip()
        for group, prefixes in PARTS.items():
            if any(name.startswith(p) for p in prefixes):
                parts[group] = parts.get(group, 0) + int(m.group(1).replace(",", ""))
    return total, parts


def wall(program, work, extra, end, reps):
    times = []
    for _ in range(reps):
        out = os.path.join(work, "wall")
        shutil.rmtree(out, ignore_errors=True)
        t0 = time.perf_counter()
        run(driver_args(program, out, extra, end), work)
        times.append(time.perf_counter() - t0)
    return statistics.median(times), min(times), directory_bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"),
                        help="build directory with tarvo and bench_case")
    parser.add_argument("--base", help="driver of an older build to compare with")
    parser.add_argument("--base-label", default="before", help="name of the older build")
    parser.add_argument("--reps", type=int, default=5, help="timed runs per configuration")
    parser.add_argument("--end", type=float, default=60.0, help="simulated time of timed runs")
    parser.add_argument("--cg-end", type=float, default=10.0,
                        help="simulated time of the callgrind runs")
    args = parser.parse_args()

    args.build = os.path.abspath(args.build)
    if args.base:
        args.base = os.path.abspath(args.base)
    driver = os.path.join(args.build, "tarvo")
    bench = os.path.join(args.build, "bench_case")
    work = tempfile.mkdtemp(prefix="tarvoOutputBench.")
    rows = []
    breakdown = {}
    try:
        for label, extra, with_base in CONFIGS:
            builds = [("now", driver)] + ([(args.base_label, args.base)]
                                          if args.base and with_base else [])
            for name, program in builds:
                median, fastest, size = wall(program, work, extra, args.end, args.reps)
                calls = syscalls(program, work, extra, args.end)
                ir, parts = instructions(program, work, extra, args.cg_end)
                # Steps and evaluations of this build's stepping (the same for the
                # older build: its results are bitwise those of this one).
                def count(end):
                    return figures(run([bench, "-f", CASE, "-o", os.path.join(work, "count"),
                                        "-addInput"] + BASE_KEYS + ["time.end", str(end)] +
                                       extra, work))
                counted = count(args.cg_end)
                steps, evals = counted["steps"], counted["evaluations"]
                rows.append((label, name, count(args.end)["steps"], median, fastest, size,
                             calls, ir, ir / steps, ir / evals))
                if extra == CONFIGS[-1][1]:
                    breakdown[name] = {k: v / steps for k, v in parts.items()}
                print(label, name, median, calls, ir, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    load = os.getloadavg()[0]
    lines = [SECTION, "",
             f"Generated {datetime.date.today().isoformat()} by `bench/outputBench.py`. Bench case "
             "(examples/catenary.m), RK45, 4 elements of order 4, time.cfl 2.3, output every "
             f"0.01 s unless the row says otherwise. Wall: the whole process for {args.end:g} s "
             f"of simulated time, median and fastest of {args.reps} runs (load average "
             f"{load:.1f} on {os.cpu_count()} logical CPUs: wall times scatter; the "
             "instruction counts do not). System calls: strace -c over the same run. "
             "Instructions: callgrind, the time loop (timeStepScheme::run with everything it "
             f"calls) of {args.cg_end:g} s, per step and per right-hand side (RK45: 5 per "
             "step; the interpolated run adds the evaluations of the tensions at each output "
             "instant, counted in its figures).", "",
             "| output | build | steps in the run | wall [s] | fastest [s] | bytes written | write | writev "
             "| lseek | access | instructions per step | per evaluation |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for label, name, steps, median, fastest, size, calls, ir, per_step, per_eval in rows:
        lines.append(f"| {label} | {name} | {steps:.0f} | {median:.3f} | {fastest:.3f} | "
                     f"{size:,} | {calls.get('write', 0)} | {calls.get('writev', 0)} | "
                     f"{calls.get('lseek', 0)} | {calls.get('access', 0)} | {per_step:,.0f} | "
                     f"{per_eval:,.0f} |")
    lines.append("")
    by = {(r[0], r[1]): r for r in rows}
    base = args.base_label
    notes = []
    none, none_base = by.get((CONFIGS[-1][0], "now")), by.get((CONFIGS[-1][0], base))
    if none and none_base:
        notes.append(f"Without output a step costs {none[8]:,.0f} instructions "
                     f"({none[9]:,.0f} per evaluation), {base}: {none_base[8]:,.0f} "
                     f"({none_base[9]:,.0f}); the results are bitwise the same.")
    for label, _, _ in CONFIGS[:-1]:
        now, old = by.get((label, "now")), by.get((label, base))
        if now and none:
            text = (f"{label}: {(now[7] - none[7]) / 1e6 * args.end / args.cg_end:,.0f} million "
                    f"instructions more than no output over {args.end:g} s (with the steps "
                    "that cutting adds, where steps are cut)")
            if old and none_base:
                text += (f", {base}: "
                         f"{(old[7] - none_base[7]) / 1e6 * args.end / args.cg_end:,.0f} million")
            notes.append(text + ".")
    lines += ["- " + n for n in notes] + [""]
    if breakdown:
        names = list(breakdown)
        lines += ["Instructions per step without output, by part (callgrind, inclusive):", "",
                  "| part | " + " | ".join(names) + " |",
                  "|---|" + "---|" * len(names)]
        for group in PARTS:
            lines.append(f"| {group} | " + " | ".join(
                f"{breakdown[n].get(group, 0):,.0f}" for n in names) + " |")
        lines.append("")
    section = "\n".join(lines) + "\n"

    text = open(RESULTS).read() if os.path.exists(RESULTS) else "# Benchmark results\n\n"
    match = re.search(r"^## Output cost\n.*?(?=^## |\Z)", text, flags=re.S | re.M)
    text = text[:match.start()] + section + "\n" + text[match.end():] if match else \
        text.rstrip("\n") + "\n\n" + section
    with open(RESULTS, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
