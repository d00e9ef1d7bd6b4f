#!/usr/bin/env python3
"""The coupled program of the coupled-fairlead case: opens one instance of
libtarvo.so on an input file, moves its fairlead (an "externalPoint") along a
half cosine from (310, 0, -20) m to (320, 0, -10) m over 5 s and holds it,
one coupling step every 0.05 s up to 25 s, and writes the force handed back
at every step as "t Fx Fy Fz" lines.

    drive.py INPUT RESULTS_DIR LIBRARY OUT [KEY=VALUE ...]

The KEY=VALUE assignments and API.output = RESULTS_DIR are put before the
input's text in a copy of it (the first assignment of a key wins). Runs in its
own process: the library's settings are process-wide and a fatal input error
ends the process."""

import math
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))
import tarvo  # noqa: E402

START, END, MOVE, STEP, T_END = (310.0, 0.0, -20.0), (320.0, 0.0, -10.0), 5.0, 0.05, 25.0


def fairlead(t):
    f = 0.5 * (1.0 - math.cos(math.pi * min(t, MOVE) / MOVE))
    return [a + f * (b - a) for a, b in zip(START, END)]


def main(argv):
    template, results, library, out = (pathlib.Path(a).resolve() for a in argv[1:5])
    head = ["API.output = %s;" % results] + ["%s = %s;" % tuple(kv.split("=", 1))
                                              for kv in argv[5:]]
    run_input = results.parent / (results.name + ".m")
    run_input.write_text("\n".join(head) + "\n" + template.read_text())
    steps = int(round(T_END / STEP))
    lines = []
    with tarvo.Instance(run_input, fairlead(0.0), t0=0.0, library=library) as run:
        for k in range(1, steps + 1):
            t = k * STEP
            force = run.solve(fairlead(t), t)
            lines.append("%.10g %.17g %.17g %.17g" % (t, *force))
    out.write_text("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
