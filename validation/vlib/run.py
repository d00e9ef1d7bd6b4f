"""Running the stand-alone driver on a case's input file.

A case keeps one input file that runs as it stands; variants (mesh, time step,
scheme, end time) are passed as command-line assignments ("-addInput key value
..."), which stand before the file's text and so override its keys."""

import os
import pathlib
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def find_tarvo(explicit=None):
    """The driver: the explicit path, else $TARVO_BIN, else build/tarvo."""
    for candidate in (explicit, os.environ.get("TARVO_BIN"), ROOT / "build" / "tarvo"):
        if candidate and pathlib.Path(candidate).is_file():
            return pathlib.Path(candidate).resolve()
    sys.exit("validation: no tarvo driver found; build it (cmake --build build) "
             "or pass --tarvo PATH")


class Runner:
    """Runs the driver for one case, each run in its own results directory
    below the work directory."""

    def __init__(self, tarvo, work):
        self.tarvo = pathlib.Path(tarvo)
        self.work = pathlib.Path(work).resolve()  # runs may change into it
        self.work.mkdir(parents=True, exist_ok=True)

    def run(self, input_file, name, overrides=None, timeout=1800):
        """Runs input_file with the given key -> value overrides into
        work/name (emptied first); returns the results directory. A run that
        fails stops the case with the end of the driver's output."""
        out = self.work / name
        if out.exists():
            shutil.rmtree(out)
        args = [str(self.tarvo), "-f", str(input_file), "-o", str(out)]
        if overrides:
            args.append("-addInput")
            for key, value in overrides.items():
                args += [key, str(value)]
        proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL, timeout=timeout, text=True,
                              errors="replace")
        (self.work / (name + ".log")).write_text(proc.stdout)
        if proc.returncode != 0:
            tail = "\n".join(proc.stdout.splitlines()[-15:])
            raise RuntimeError("tarvo run %s failed with status %d:\n%s"
                               % (name, proc.returncode, tail))
        return out
