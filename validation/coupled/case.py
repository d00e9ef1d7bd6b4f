"""A coupled fairlead: the grounded catenary with its fairlead moved through
the C interface; the force handed back at rest against the elastic catenary."""

import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vlib.case import main  # noqa: E402
from vlib.report import Row  # noqa: E402
from catenary.case import grounded_budget  # noqa: E402

TITLE = "Coupled fairlead"
SUMMARY = """The grounded catenary of the catenary case, its fairlead now an
"externalPoint" condition driven by a coupled program (drive.py, through the
C interface with the Python binding): one coupling step every 0.05 s, the
fairlead moved from (310, 0, -20) m along a half cosine to (320, 0, -10) m in
5 s and held there to 25 s. The force the coupled condition hands back is the
reaction of the attachment on the line, (H, 0, V) at rest; it is compared
with the elastic catenary with the same error budget as the stand-alone
case."""


def run(ctx):
    EA = 5.0e7 if ctx.quick else 5.0e8
    nel = 40
    work = ctx.runner.work
    results = work / "coupled"
    forces = work / "forces.txt"
    library = ctx.runner.tarvo.parent / "libtarvo.so"
    args = [sys.executable, "-B", str(ctx.case_dir / "drive.py"), str(ctx.input("coupled.m")),
            str(results), str(library), str(forces), "cableType1.materialModel.EA=%g" % EA,
            "cable1.mesh.N=%d" % nel]
    proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          stdin=subprocess.DEVNULL, errors="replace", cwd=str(work))
    (work / "drive.log").write_text(proc.stdout)
    if proc.returncode != 0:
        raise RuntimeError("coupled run failed:\n" + "\n".join(proc.stdout.splitlines()[-15:]))
    series = [[float(v) for v in line.split()] for line in forces.read_text().splitlines()]
    t, fx, fy, fz = series[-1]
    ref, tol, basis = grounded_budget(EA, nel)
    c = "coupled"
    rows = [
        Row(c, "coupled fairlead force |F| [kN]", math.hypot(ref.H, ref.V) / 1e3,
            math.sqrt(fx * fx + fy * fy + fz * fz) / 1e3, tol["T"], basis=basis),
        Row(c, "coupled fairlead force, horizontal H [kN]", ref.H / 1e3, fx / 1e3, tol["H"],
            basis=basis),
        Row(c, "coupled fairlead force, vertical V [kN]", ref.V / 1e3, fz / 1e3, tol["V"],
            basis=basis),
    ]
    ctx.figure("coupled", lambda plt: draw(plt, series, ref),
               "Force handed back at every coupling step (0.05 s) while the coupled program "
               "moves the fairlead (0-5 s) and holds it; dashed: the catenary's H and V.")
    return rows


def draw(plt, series, ref):
    fig, ax = plt.subplots(figsize=(8, 3.8))
    t = [r[0] for r in series]
    ax.plot(t, [r[1] / 1e3 for r in series], label="Fx")
    ax.plot(t, [r[3] / 1e3 for r in series], label="Fz")
    ax.axhline(ref.H / 1e3, color="C0", ls="--", lw=0.8)
    ax.axhline(ref.V / 1e3, color="C1", ls="--", lw=0.8)
    ax.set_xlabel("t [s]")
    ax.set_ylabel("force on the line at the fairlead [kN]")
    ax.legend(fontsize=8)
    fig.tight_layout()
    return fig


if __name__ == "__main__":
    main(sys.modules[__name__], __file__)
