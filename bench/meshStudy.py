"""Mesh convergence study of the bench case: first-harmonic amplitude error and
0.5 s-average max error against elements, for variants of the case that each
remove or change one candidate cause of an error that does not fall steadily
with the mesh (touchdown inside an element, seabed stiffness, the slack kink of
the material law, the flux penalty, the start state, the amplitude fit).

Each variant with a changed physics gets its own reference run (40 elements,
RK3, time.cfl 0.5). Prints one markdown table per variant.

    /usr/bin/python3 bench/meshStudy.py --build build-bench [--meshes 4,5,6,7,8]
"""

import argparse
import concurrent.futures
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runBench  # noqa: E402

# name: (extra KEY VALUE pairs, needs its own reference, options: time.cfl, fit window,
# the KEY VALUE pairs of the reference run when they differ from the variant's)
VARIANTS = {
    "uniform (the bench case)": ([], False, {}),
    "graded around the touchdown (cable1.mesh.grading touchdown)":
        (["cable1.mesh.grading", "touchdown"], False, {}),
    "graded, zone reaching 0.25 into the suspended part (cable1.mesh.touchdownZone [0.2 0.25])":
        (["cable1.mesh.grading", "touchdown", "cable1.mesh.touchdownZone", "[0.2 0.25]"], False,
         {}),
    "graded, 340 m line (cable1.length 340)":
        (["cable1.mesh.grading", "touchdown", "cable1.length", "340"], True, {}),
    "graded, 340 m line, zone [0.2 0.25]":
        (["cable1.mesh.grading", "touchdown", "cable1.length", "340",
          "cable1.mesh.touchdownZone", "[0.2 0.25]"], True,
         {"reference": ["cable1.mesh.grading", "touchdown", "cable1.length", "340"]}),
    "graded, 360 m line (cable1.length 360)":
        (["cable1.mesh.grading", "touchdown", "cable1.length", "360"], True, {}),
    "graded, 360 m line, zone [0.2 0.25]":
        (["cable1.mesh.grading", "touchdown", "cable1.length", "360",
          "cable1.mesh.touchdownZone", "[0.2 0.25]"], True, {}),
    "seabed 10x softer": (["ground.stiffness", "3.0e5"], True, {}),
    "seabed 10x stiffer": (["ground.stiffness", "3.0e7"], True, {}),
    "no seabed (ground.level -1e4): line fully suspended": (["ground.level", "-1e4"], True, {}),
    "linear law, elastic in compression too (compressionScale 1)":
        (["cableType1.materialModel.compressionScale", "1"], True, {}),
    "momentum flux penalty 0.5 (betaFactor3)": (["betaFactor3", "0.5"], False, {}),
    "time.cfl 0.3 instead of 0.8": ([], False, {"cfl": 0.3}),
    "fairlead motion ramped over 10 s (bc2.rampTime 10)": (["bc2.rampTime", "10"], True, {}),
    "fit over 100-120 s of a 120 s run": (["time.end", "120"], True, {"window": (100.0, 120.0)}),
    "ramped over 10 s and fit over 100-120 s": (["bc2.rampTime", "10", "time.end", "120"], True,
                                               {"window": (100.0, 120.0)}),
    "seabed without damping (ground.dampingCoeff 0)": (["ground.dampingCoeff", "0"], True, {}),
    "8 quadrature points per element (numLib.qPointsAdded 4)":
        (["numLib.qPointsAdded", "4"], False, {}),
    "contact averaged over 3 points (ground.averageN 1)": (["ground.averageN", "1"], True, {}),
    "graded, zone of zero width: element end at the static touchdown only":
        (["cable1.mesh.grading", "touchdown", "cable1.mesh.touchdownZone", "[0 0]"], False, {}),
}


def figures(build, work, nel, extra, cfl, window):
    out = tempfile.mkdtemp(prefix=f"n{nel}_", dir=work)
    run = runBench.run_case(build, out, nel, "RK3", cfl, extra=extra, allow_failure=True)
    shutil.rmtree(out, ignore_errors=True)
    if run is None or run["series"] is None:
        return None
    return runBench.accuracy(run["series"], window)[1]


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--build", required=True)
    p.add_argument("--meshes", default="4,5,6,7,8,10,12")
    p.add_argument("--cfl", type=float, default=0.8)
    p.add_argument("--reference-elements", type=int, default=40)
    p.add_argument("--variants", default="", help="comma-separated indices (default all)")
    p.add_argument("--jobs", type=int, default=3)
    a = p.parse_args()
    meshes = [int(x) for x in a.meshes.split(",")]
    names = list(VARIANTS)
    if a.variants:
        names = [names[int(i)] for i in a.variants.split(",")]
    work = tempfile.mkdtemp(prefix="tarvoMeshStudy.")
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            jobs = {}
            references = {}
            for name in names:
                extra, own, opt = VARIANTS[name]
                window = opt.get("window", (40.0, 60.0))
                if own:
                    ref_extra = opt.get("reference", extra)
                    key = (tuple(ref_extra), window)
                    if key not in references:  # variants with the same reference share it
                        references[key] = pool.submit(figures, a.build, work,
                                                      a.reference_elements, ref_extra, 0.5,
                                                      window)
                    jobs[(name, "ref")] = references[key]
                for n in meshes:
                    jobs[(name, n)] = pool.submit(figures, a.build, work, n, extra,
                                                  opt.get("cfl", a.cfl), window)
            res = {k: f.result() for k, f in jobs.items()}
    finally:
        shutil.rmtree(work, ignore_errors=True)
    base = {"amplitude": 137.661, "avgMax": 404.30}
    for name in names:
        ref = res.get((name, "ref")) or base
        print(f"\n{name}: reference amplitude {ref['amplitude']:.3f} kN, "
              f"0.5 s-average max {ref['avgMax']:.2f} kN\n")
        print("| elements | amplitude [kN] | error | 0.5 s-avg max [kN] | error |")
        print("|---|---|---|---|---|")
        for n in meshes:
            d = res[(name, n)]
            if d is None:
                print(f"| {n} | failed | | | |")
                continue
            print(f"| {n} | {d['amplitude']:.3f} | {runBench.pct(d['amplitude'], ref['amplitude']):+.2f} % "
                  f"| {d['avgMax']:.2f} | {runBench.pct(d['avgMax'], ref['avgMax']):+.2f} % |")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
