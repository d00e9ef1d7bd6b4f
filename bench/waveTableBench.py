#!/usr/bin/env python3
"""Cost and accuracy of the tabulated irregular-sea kinematics on
examples/spread.m (three 600 m chains, JONSWAP Hs 6 m / Tp 10 s, 200
components, RK3): the run with the kinematics summed over the components
(wave.kinematics = direct), the same run with the table (the default) and the
lines without waves (the current alone), each for --end simulated seconds. CPU
time (user + system of the driver) per simulated second, the 3-hour figure it
implies, and the line-end tensions of summary.csv of the two wave runs side by
side, with the largest difference of the fairlead and anchor tensions over
every record of channels.csv. With --long T a table run of T seconds is timed
too.

Writes (or replaces) the section "Irregular sea: tabulated kinematics" of
bench/results.md, dated. The runs go side by side (one core each).

    /usr/bin/python3 bench/waveTableBench.py --build build [--end 60] [--long 600] [--threads 3]
"""

import argparse
import csv
import datetime
import filecmp
import os
import re
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASE = os.path.join(ROOT, "examples", "spread.m")
RESULTS = os.path.join(ROOT, "bench", "results.md")
SECTION = "## Irregular sea: tabulated kinematics"


def no_waves_case(directory):
    """examples/spread.m without its wave keys (the current stays)."""
    path = os.path.join(directory, "spread_nowaves.m")
    keep = []
    wave_keys = re.compile(r"^wave\.(type|spectrum|Hs|Tp|gamma|direction|components|"
                           r"componentMethod|seed|rampTime)\b")
    with open(CASE) as f:
        for line in f:
            if not wave_keys.match(line):
                keep.append(line)
    with open(path, "w") as f:
        f.writelines(keep)
    return path


def start(driver, case, out, end, extra):
    args = [driver, "-f", case, "-o", out, "-addInput", "time.end", str(end)] + extra
    log = open(out + ".log", "w")
    return subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, cwd=ROOT), log


def finish(job):
    process, log = job
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    log.close()
    if process.returncode != 0:
        raise SystemExit("run failed: " + " ".join(process.args))
    return usage.ru_utime + usage.ru_stime


def summary(path):
    with open(os.path.join(path, "summary.csv")) as f:
        return [row for row in csv.DictReader(f)]


def channels(path):
    with open(os.path.join(path, "channels.csv")) as f:
        rows = list(csv.reader(f))
    return rows[0], [[float(v) for v in r] for r in rows[1:]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--end", type=float, default=60.0)
    parser.add_argument("--long", type=float, default=0.0)
    parser.add_argument("--threads", type=int, default=0,
                        help="also time the table run on this many threads (-j), alone")
    args = parser.parse_args()
    driver = os.path.join(os.path.abspath(args.build), "tarvo")
    work = tempfile.mkdtemp(prefix="waveTableBench", dir=os.path.abspath(args.build))

    runs = {
        "direct": (CASE, ["wave.kinematics", "direct"], args.end),
        "table": (CASE, [], args.end),
        "no waves": (no_waves_case(work), [], args.end),
    }
    if args.long > 0:
        runs["table, long"] = (CASE, [], args.long)
    jobs = {}
    for name, (case, extra, end) in runs.items():
        out = os.path.join(work, name.replace(" ", "").replace(",", "_"))
        jobs[name] = (out, start(driver, case, out, end, extra))
    cpu = {name: finish(job) for name, (out, job) in jobs.items()}
    outs = {name: out for name, (out, job) in jobs.items()}
    wall = {}
    if args.threads > 1:
        # Alone on the machine's cores, after the others: wall time counts here.
        for name, j in (("table, 1 thread", 1), ("table, %d threads" % args.threads,
                                                  args.threads)):
            out = os.path.join(work, "threads%d" % j)
            began = time.perf_counter()
            finish(start(driver, CASE, out, args.end, ["-j", str(j)] if j > 1 else []))
            wall[name] = time.perf_counter() - began
            outs[name] = out

    lines = [SECTION + " (%s)" % datetime.date.today().isoformat(), ""]
    lines.append(
        "`python3 bench/waveTableBench.py --build build --end %g%s`: examples/spread.m "
        "(three 600 m chains of 30 elements, JONSWAP Hs 6 m, Tp 10 s, 200 equal-energy "
        "components, 1 m/s current, RK3, channels every 0.5 s), one core per run, the runs "
        "side by side. CPU = user + system time of the driver, set-up included." %
        (args.end, (" --long %g" % args.long if args.long else "") +
         (" --threads %d" % args.threads if args.threads > 1 else "")))
    lines.append("")
    lines.append("| kinematics | simulated [s] | CPU [s] | CPU per simulated second [s] | "
                 "3 hours would take [h] |")
    lines.append("|---|---|---|---|---|")
    for name, (case, extra, end) in runs.items():
        per = cpu[name] / end
        lines.append("| %s | %g | %.1f | %.3f | %.2f |" % (name, end, cpu[name], per,
                                                           per * 10800 / 3600))
    if wall:
        lines.append("")
        lines.append("Wall time, each run alone after the others (`-j`: cables evaluated on "
                     "threads; the table's tiles are built under a lock):")
        lines.append("")
        lines.append("| run | simulated [s] | wall [s] | wall per simulated second [s] | "
                     "3 hours would take [h] | channels.csv as with 1 thread |")
        lines.append("|---|---|---|---|---|---|")
        same = filecmp.cmp(os.path.join(outs[list(wall)[0]], "channels.csv"),
                           os.path.join(outs[list(wall)[1]], "channels.csv"), shallow=False)
        for name, seconds in wall.items():
            per = seconds / args.end
            lines.append("| %s | %g | %.1f | %.3f | %.2f | %s |" %
                         (name, args.end, seconds, per, per * 3, "yes" if same else "NO"))
    lines.append("")
    lines.append("Line-end tensions of summary.csv, direct sum against table (kN), and the "
                 "table's difference relative to the direct value:")
    lines.append("")
    lines.append("| line end | min direct | min table | mean direct | mean table | max direct | "
                 "max table | largest relative difference |")
    lines.append("|---|---|---|---|---|---|---|---|")
    direct, table = summary(outs["direct"]), summary(outs["table"])
    for d, t in zip(direct, table):
        worst = max(abs(float(t[k]) - float(d[k])) / abs(float(d[k]))
                    for k in ("min", "mean", "max"))
        lines.append("| %s %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.1e |" %
                     (d["object"], d["item"], float(d["min"]) / 1e3, float(t["min"]) / 1e3,
                      float(d["mean"]) / 1e3, float(t["mean"]) / 1e3, float(d["max"]) / 1e3,
                      float(t["max"]) / 1e3, worst))
    header, rd = channels(outs["direct"])
    _, rt = channels(outs["table"])
    forces = [i for i, n in enumerate(header) if re.search(r"\.(F[xyz]|T)$", n)]
    places = [i for i, n in enumerate(header) if re.search(r"\.[xyz]$", n)]
    force_diff = max(abs(a[i] - b[i]) for a, b in zip(rd, rt) for i in forces)
    force_scale = max(abs(a[i]) for a in rd for i in forces)
    place_diff = max(abs(a[i] - b[i]) for a, b in zip(rd, rt) for i in places)
    lines.append("")
    lines.append("Over all %d records of channels.csv: the largest difference of any force "
                 "component or tension is %.3g kN (%.1e of the largest tension, %.1f kN); of the "
                 "touchdown points' coordinates %.3g m." %
                 (len(rd), force_diff / 1e3, force_diff / force_scale, force_scale / 1e3,
                  place_diff))
    lines.append("")
    text = "\n".join(lines) + "\n"
    print(text)

    with open(RESULTS) as f:
        old = f.read()
    at = old.find(SECTION)
    if at >= 0:
        following = old.find("\n## ", at + 1)
        old = old[:at] + (old[following + 1:] if following >= 0 else "")
    with open(RESULTS, "w") as f:
        f.write(old.rstrip("\n") + "\n\n" + text)


if __name__ == "__main__":
    main()
