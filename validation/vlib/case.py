"""The frame of one validation case: command line, runs, rows and figures.

A case module defines TITLE, SUMMARY and run(ctx) -> list of Row; run may add
figures with ctx.figure(name, draw, caption), where draw(plt) draws on a fresh
matplotlib figure. Figures are made only when the report is written, so the
checks themselves need nothing beyond the standard library."""

import argparse
import pathlib
import sys

from .report import summarise
from .run import ROOT, Runner, find_tarvo


class Context:
    def __init__(self, case_dir, tarvo, work, quick):
        self.case_dir = pathlib.Path(case_dir)
        self.runner = Runner(tarvo, work)
        self.quick = quick
        self.figures = []
        self.notes = []

    def input(self, name):
        return self.case_dir / name

    def run(self, input_name, name, overrides=None):
        return self.runner.run(self.input(input_name), name, overrides)

    def figure(self, name, draw, caption):
        self.figures.append((name, draw, caption))

    def note(self, text):
        self.notes.append(text)


def main(module, case_file):
    """Command line of a case: runs it and exits 1 when a row fails."""
    case_dir = pathlib.Path(case_file).resolve().parent
    p = argparse.ArgumentParser(description=module.TITLE)
    p.add_argument("--quick", action="store_true", help="the fast variant of the test suite")
    p.add_argument("--tarvo", help="path of the driver (default: $TARVO_BIN or build/tarvo)")
    p.add_argument("--work", help="directory for the runs (default: build/validation/<case>)")
    a = p.parse_args()
    work = a.work or ROOT / "build" / "validation" / case_dir.name
    ctx = Context(case_dir, find_tarvo(a.tarvo), work, a.quick)
    rows = module.run(ctx)
    sys.exit(0 if summarise(rows) else 1)
