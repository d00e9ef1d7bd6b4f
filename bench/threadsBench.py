#!/usr/bin/env python3
"""Many lines on threads: N copies of the bench line (examples/catenary.m), side by
side 50 m apart, each between its own anchor and surging fairlead, run with
bench_case at several thread counts (driver option -j). Prints a markdown table of
the time loop's wall time per simulated second, the speed-up over one thread and
the CPU time, and checks that the tension files (or, with channel output, the
channel file) of every count are bitwise those of one thread. The output is a dated section for bench/results.md,
ready to paste: the command, the machine's load before and after, the table and
the speed-up of the largest thread count per case.

    python3 bench/threadsBench.py --build build-bench [--lines 30] [--threads 1,2,4,8,15]
"""
import argparse
import filecmp
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

HEAD = """dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
waterLevel = 0.0;
ground.type = springDampGround;
ground.level = -100.0;
ground.stiffness = 3.0e6;
ground.dampingCoeff = 3.09;
ground.keepGravity = 1;
time.scheme = {scheme};
time.start = 0.0;
time.end = {end};
time.cfl = {cfl};
print.dt = {print_dt};
print.format = binary;
cableType1.gamma0 = 110.0;
cableType1.diameter = 0.14;
cableType1.CDn = 1.2;
cableType1.CDt = 0.2;
cableType1.CMn = 1.0;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 5.0e8;
cableType1.materialModel.xi = 2.0e5;
"""

LINE = """bc{a}.mode = fixed;
bc{a}.vertex = {a};
bc{f}.mode = sine;
bc{f}.vertex = {f};
bc{f}.amplitude = [5.0 0.0 0.0];
bc{f}.frequency = 0.1;
cable{i}.typeNumber = 1;
cable{i}.startVertex = {a};
cable{i}.endVertex = {f};
cable{i}.length = 350.0;
cable{i}.mesh.N = {nel};
cable{i}.IC.type = catenary;
"""


def deck(lines, nel, scheme, cfl, end, print_dt, mode="full"):
    text = HEAD.format(scheme=scheme, cfl=cfl, end=end, print_dt=print_dt)
    if mode == "channels":
        # Line-end forces of every line in one file, instants by dense output.
        text += "print.mode = channels;\nprint.interpolate = 1;\n"
    vertices = []
    for i in range(1, lines + 1):
        a, f = 2 * i - 1, 2 * i
        y = 50.0 * (i - 1)
        vertices.append("%d 0.0 %.1f -100.0  %d 320.0 %.1f -10.0" % (a, y, f, y))
        text += LINE.format(a=a, f=f, i=i, nel=nel)
    return text + "vertexLocations = [" + "\n    ".join(vertices) + "];\n"


def run(build, case, out, threads):
    args = [os.path.join(build, "bench_case"), "-f", case, "-o", out, "-j", str(threads)]
    proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if proc.returncode != 0:
        raise RuntimeError("bench_case failed:\n" + proc.stdout[-2000:])
    figures = {}
    for line in proc.stdout.splitlines():
        if " = " in line:
            key, value = line.split(" = ", 1)
            try:
                figures[key.strip()] = float(value)
            except ValueError:
                pass
    return figures


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"))
    p.add_argument("--lines", type=int, default=30)
    p.add_argument("--threads", default="1,2,4,8,15")
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--cases", default="4:RK45:2.3:10:0.01,4:RK45:2.3:10:0.01:channels,"
                   "4:RK45:2.3:10:1,20:RK3:1.1:4:0.01,20:RK3:1.1:4:0.01:channels,20:RK3:1.1:4:1",
                   help="elements:scheme:time.cfl:end:print.dt[:channels], comma-separated "
                        "(channels: the line-end forces in channels.csv with interpolated "
                        "instants instead of every field of every line)")
    args = p.parse_args()
    counts = [int(t) for t in args.threads.split(",")]
    work = os.path.join(args.build, "threadsBench")
    os.makedirs(work, exist_ok=True)
    start = os.getloadavg()
    print("## %d lines against threads (%s)" % (args.lines, time.strftime("%Y-%m-%d", time.gmtime())))
    print()
    print("`python3 bench/threadsBench.py %s`: %d copies of the bench line, each with its own "
          "anchor and surging fairlead, run by bench_case with `-j` %s; %d interleaved "
          "repetitions per count; wall time of the time loop per simulated second, median and "
          "fastest; \"results as 1 thread\": every line's tension file compared byte for byte "
          "with the one-thread run." % (" ".join(sys.argv[1:]), args.lines, args.threads,
                                        args.repeat))
    print()
    print("Load average (1, 5, 15 min) at the start: %.1f, %.1f, %.1f on %d logical CPUs" %
          (start[0], start[1], start[2], os.cpu_count()))
    print()
    print("| elements | scheme, time.cfl | output | print.dt [s] | threads | wall per simulated s [s] "
          "| fastest [s] | speed-up (median) | caller's CPU per simulated s [s] | results as 1 thread |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    speedups = []
    for case_text in args.cases.split(","):
        fields = case_text.split(":")
        nel, scheme, cfl, end, print_dt = fields[:5]
        mode = fields[5] if len(fields) > 5 else "full"
        tag = "%s_%s_%s" % (nel, print_dt, mode)
        case = os.path.join(work, "lines%d_%s_%s.m" % (args.lines, scheme, tag))
        with open(case, "w") as f:
            f.write(deck(args.lines, int(nel), scheme, cfl, end, print_dt, mode))
        walls = {t: [] for t in counts}
        cpus = {t: [] for t in counts}
        same = {}
        # Interleaved repetitions, so that a change of load spreads over every count.
        for r in range(args.repeat):
            for t in counts:
                out = os.path.join(work, "out_%s_%d" % (tag, t))
                fig = run(args.build, case, out, t)
                walls[t].append(fig["loop_s"] / float(end))
                cpus[t].append(fig["loop_cpu_s"] / float(end))
        ref = os.path.join(work, "out_%s_%d" % (tag, counts[0]))
        files = (["channels.csv"] if mode == "channels" else
                 ["cable%d_tension.dat" % i for i in range(1, args.lines + 1)])
        for t in counts:
            out = os.path.join(work, "out_%s_%d" % (tag, t))
            same[t] = all(filecmp.cmp(os.path.join(ref, name), os.path.join(out, name),
                                      shallow=False)
                          for name in files) if print_dt != "1" else None
        base = statistics.median(walls[counts[0]])
        top = counts[-1]
        speedups.append("%s elements, %s output, print.dt %s: %.2f at %d threads" %
                        (nel, mode, print_dt, base / statistics.median(walls[top]), top))
        for t in counts:
            m = statistics.median(walls[t])
            print("| %s | %s %s | %s | %s | %d | %.3f | %.3f | %.2f | %.3f | %s |" %
                  (nel, scheme, cfl, mode, print_dt, t, m, min(walls[t]), base / m,
                   statistics.median(cpus[t]),
                   "-" if same[t] is None else ("bitwise" if same[t] else "DIFFERENT")))
    end = os.getloadavg()
    print()
    print("Speed-up over one thread (median): " + "; ".join(speedups) + ".")
    print()
    print("Load average (1, 5, 15 min) at the end: %.1f, %.1f, %.1f; %s" %
          (end[0], end[1], end[2], time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())))


if __name__ == "__main__":
    main()
