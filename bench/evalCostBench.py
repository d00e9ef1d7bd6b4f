#!/usr/bin/env python3
"""Instructions per right-hand side and per step of the small bench lines, and the CPU
time of their time loop, for one or two builds (an old one and a new one).

    python3 bench/evalCostBench.py --new build-bench [--old OLD_BUILD_DIR]
        [--elements 4 6] [--repeat 15] [--work DIR]

Each build directory must hold `tarvo` (the driver) and `bench_case`
(-DTARVO_BUILD_BENCH=ON). The case is examples/catenary.m, order 4, a mesh graded
around the touchdown, RK45 at time.cfl 2.5, the fairlead tension every 0.01 s through
the channel file with dense output.

Instructions: `valgrind --tool=callgrind` on a 10 s run of the driver. Per evaluation:
the inclusive instructions of mooringSystem::solve(t, operation, ...) (the right-hand
side with the stage combination fused into it) over its calls; per step: the rest of
the time loop (timeStepScheme::run) over the steps, with its largest parts. Instruction
counts do not depend on the load of the machine.

CPU time: the loop CPU time bench_case reports for the 60 s run, repetitions of the
old and the new build interleaved; medians and fastest, with the load average.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASE = os.path.join(ROOT, "examples", "catenary.m")


def case_args(elements, end):
    return ["-f", CASE, "-addInput", "time.scheme", "RK45", "time.cfl", "2.5", "time.end",
            str(end), "print.mode", "channels", "print.dt", "0.01", "print.interpolate", "1",
            "cable1.mesh.grading", "touchdown", "cable1.mesh.N", str(elements)]


def callgrind_tree(build, elements, work):
    out = os.path.join(work, f"callgrind_{os.path.basename(os.path.abspath(build))}_{elements}")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                    os.path.join(build, "tarvo"), "-o", out + ".results"] +
                   case_args(elements, 10), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=calling", out],
                          capture_output=True, text=True, check=True).stdout


def callee(tree, caller, name):
    """(inclusive instructions, calls) of name called from caller."""
    inside = False
    for line in tree.splitlines():
        if "*  " in line:
            inside = caller in line
            continue
        if inside and name in line:
            calls = re.search(r"\(([\d,]+)x\)", line).group(1)
            return int(line.split()[0].replace(",", "")), int(calls.replace(",", ""))
    return 0, 0


def total(tree, name):
    for line in tree.splitlines():
        if "*  " in line and name in line:
            return int(line.split()[0].replace(",", ""))
    return 0


def instructions(build, elements, work):
    tree = callgrind_tree(build, elements, work)
    solve = "mooringSystem::solve(double const&, stageOperation const&"
    loop = total(tree, "timeStepScheme::run(mooringSystem&)")
    inStages, evalsInStages = callee(tree, "RK45::stages", solve)
    inLoop, evalsInLoop = callee(tree, "timeStepScheme::run", solve)
    _, steps = callee(tree, "timeStepScheme::run", "RK45::stages")
    evaluations = evalsInStages + evalsInLoop
    rest = loop - inStages - inLoop
    output, _ = callee(tree, "timeStepScheme::run", "printInterpolated")
    _, instants = callee(tree, "timeStepScheme::printInterpolated", "mooringSystem::print(")
    parts = {
        "output": output,
        "stable step": callee(tree, "timeStepScheme::run", "setTimeStep")[0],
        # The step's end is reached through finishStep (or, in older builds, directly).
        "step end (stage arithmetic)": max(callee(tree, "RK45::stages", "finishStep")[0],
                                           callee(tree, "RK45::stages", "endStep")[0]),
        "finite check": callee(tree, "timeStepScheme::run", "stopIfNotFinite")[0],
    }
    return {"loop": loop, "steps": steps, "evaluations": evaluations,
            "per evaluation": (inStages + inLoop) / evaluations, "per step": rest / steps,
            "output per instant": output / max(instants, 1),
            "parts per step": {k: v / steps for k, v in parts.items()}}


def cpu_times(builds, elements, repeat, work):
    times = {(name, n): [] for name in builds for n in elements}
    names = list(builds)
    for r in range(repeat):
        for n in elements:
            for name in (names if r % 2 == 0 else names[::-1]):
                out = subprocess.run(
                    [os.path.join(builds[name], "bench_case"), "-o",
                     os.path.join(work, f"cpu_{name}_{n}")] + case_args(n, 60),
                    capture_output=True, text=True, check=True).stdout
                figures = dict(re.findall(r"^(\w+) = (\S+)$", out, re.M))
                if int(figures["alloc_later_steps"]) != 0:
                    sys.exit(f"{name}: the loop allocated after its first step")
                times[(name, n)].append(float(figures["loop_cpu_s"]))
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--new", required=True, help="build directory of the new code")
    parser.add_argument("--old", help="build directory of the code to compare with")
    parser.add_argument("--elements", type=int, nargs="+", default=[4, 6])
    parser.add_argument("--repeat", type=int, default=15, help="CPU-time repetitions")
    parser.add_argument("--work", default=os.path.join(ROOT, "build-bench", "evalcost"))
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    builds = {"old": args.old, "new": args.new} if args.old else {"new": args.new}

    print("| build | elements | steps | evaluations | instructions per evaluation | per point "
          "| per step besides evaluations | of which output | stable step | step end "
          "| finite check | output per instant |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for n in args.elements:
        for name, build in builds.items():
            f = instructions(build, n, args.work)
            p = f["parts per step"]
            print(f"| {name} | {n} | {f['steps']} | {f['evaluations']} | "
                  f"{f['per evaluation']:.0f} | {f['per evaluation'] / (6 * n):.0f} | "
                  f"{f['per step']:.0f} | {p['output']:.0f} | {p['stable step']:.0f} | "
                  f"{p['step end (stage arithmetic)']:.0f} | {p['finite check']:.0f} | "
                  f"{f['output per instant']:.0f} |")

    load = os.getloadavg()
    times = cpu_times(builds, args.elements, args.repeat, args.work)
    end = os.getloadavg()
    print(f"\nLoad average (1, 5, 15 min): {load[0]:.1f}, {load[1]:.1f}, {load[2]:.1f} at the "
          f"start, {end[0]:.1f}, {end[1]:.1f}, {end[2]:.1f} at the end\n")
    print("| build | elements | loop CPU, median [ms] | fastest [ms] | real-time factor "
          "(median) |")
    print("|---|---|---|---|---|")
    for n in args.elements:
        for name in builds:
            t = times[(name, n)]
            print(f"| {name} | {n} | {statistics.median(t) * 1e3:.1f} | {min(t) * 1e3:.1f} | "
                  f"{60 / statistics.median(t):.0f} |")


if __name__ == "__main__":
    main()
