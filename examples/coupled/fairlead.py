#!/usr/bin/env python3
"""Coupling from Python: moves the fairlead of examples/coupled/fairlead.m
through the C interface of libtarvo.so (ctypes binding tarvo.Instance).

The fairlead surges as x = 320 + 5 (1 - cos(2 pi 0.1 t)) m, a sinusoidal
motion that starts at rest (an impulsive start would leave a velocity error
in the coupled motion, see docs/coupling.md); every coupling step of 0.1 s
hands its position to tarvo and takes back the force that the fairlead
exerts on the line (pointing out of the line, see include/tarvo.h), printed
once per second. The results go to ./fairleadResults.

    python3 examples/coupled/fairlead.py [INPUT] [END_TIME]

(tarvo from PYTHONPATH, an installed package or the python/ directory of this
source tree).
"""
import math
import pathlib
import sys

import numpy as np

try:
    import tarvo
except ImportError:
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "python"))
    import tarvo


def fairlead(t):
    return np.array([320.0 + 5.0 * (1.0 - math.cos(2.0 * math.pi * 0.1 * t)), 0.0, -10.0])


def main(argv):
    here = pathlib.Path(__file__).resolve().parent
    input_file = argv[1] if len(argv) > 1 else here / "fairlead.m"
    end = float(argv[2]) if len(argv) > 2 else 20.0
    dt = 0.1
    steps = int(round(end / dt))
    print(f"{'t [s]':>8} {'Fx [kN]':>10} {'Fy [kN]':>10} {'Fz [kN]':>10} {'|F| [kN]':>10}")
    with tarvo.Instance(input_file, fairlead(0.0), t0=0.0) as run:
        for step in range(1, steps + 1):
            t = step * dt
            force = run.solve(fairlead(t), t)
            if step % 10 == 0 or step == steps:
                fx, fy, fz = force / 1e3
                print(f"{t:8.2f} {fx:10.3f} {fy:10.3f} {fz:10.3f} {np.linalg.norm(force) / 1e3:10.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
