"""Runs of the tarvo driver from Python: a run, a static run with its
pretension table, and a static offset (restoring-force) curve.

    import tarvo
    res = tarvo.run("case.m", out="results", **{"time.end": 60})   # a Results object
    table = tarvo.static("case.m")                                   # pretension table
    curve = tarvo.offset_curve("case.m", 2, [0, 5, 10], [1, 0, 0])   # restoring force

Overrides are input keys with their values; since Python names cannot hold
".", a "__" in a keyword stands for "." (time__end=60 is time.end = 60). They
are passed as "-addInput key value" pairs, so they win over the input file.

The driver is, in this order: the path given as driver=, the environment
variable TARVO_DRIVER, the driver installed with the package (cmake --install),
the build tree recorded when the package was installed with pip, the build
tree of the source tree the package lies in (<repo>/build/tarvo) and "tarvo"
on PATH.
"""

import concurrent.futures
import csv
import math
import numbers
import os
import pathlib
import re
import shutil
import subprocess
import tempfile

import numpy as np

from .inputfile import InputFile
from .results import read_results

_KEY = re.compile(r"[A-Za-z_][A-Za-z0-9_.]*\Z")
_WORD = re.compile(r"[^\s;%\[\](){}<>,:'\"]+\Z")
_FATAL = re.compile(r"FATAL ERROR|Fatal error|A FATAL ERROR HAS OCCURED")


class RunError(RuntimeError):
    """A run of the driver failed. message: the driver's error message;
    returncode: its exit status; output: its whole console output;
    directory: the results directory."""

    def __init__(self, message, returncode, output, directory):
        super().__init__(message)
        self.message, self.returncode = message, returncode
        self.output, self.directory = output, directory


# ---- locating the driver ---------------------------------------------------

def _driver_candidates():
    here = pathlib.Path(__file__).resolve().parent
    if os.environ.get("TARVO_DRIVER"):
        yield pathlib.Path(os.environ["TARVO_DRIVER"])
    try:
        from . import _install
        yield here / _install.DRIVER_RELATIVE
    except (ImportError, AttributeError):
        pass
    build = recorded_build_dir()
    if build is not None:
        yield build / "tarvo"
    yield here.parents[1] / "build" / "tarvo"
    on_path = shutil.which("tarvo")
    if on_path:
        yield pathlib.Path(on_path)


def recorded_build_dir():
    """The build tree recorded by a pip installation from the source tree, or None."""
    try:
        from . import _build
    except ImportError:
        return None
    return pathlib.Path(_build.BUILD_DIR) if getattr(_build, "BUILD_DIR", "") else None


def find_driver(driver=None):
    """Path of the driver (see the module text); FileNotFoundError if there is none."""
    candidates = [pathlib.Path(driver)] if driver is not None else list(_driver_candidates())
    for path in candidates:
        if path.is_file() and os.access(path, os.X_OK):
            return path.resolve()
    raise FileNotFoundError("no tarvo driver found (tried: "
                            + ", ".join(str(p) for p in candidates)
                            + "); build it, set TARVO_DRIVER or pass driver=")


# ---- overrides --------------------------------------------------------------

def _number(value):
    if isinstance(value, (bool, np.bool_)):
        return "1" if value else "0"
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if not isinstance(value, numbers.Real):
        raise ValueError(f"{value!r} has no form in the input language")
    value = float(value)
    if not math.isfinite(value):
        raise ValueError(f"{value} is not a finite number")
    return repr(value)


def _flat(values):
    for v in values:
        if isinstance(v, (list, tuple, np.ndarray)):
            yield from _flat(v)
        else:
            yield v


def input_text(value):
    """The input-language text of a Python value: numbers as they are (True
    and False as 1 and 0), strings as one word, lists, tuples and arrays of
    them as [a, b, c] (flattened)."""
    if isinstance(value, str):
        if not _WORD.match(value):
            raise ValueError(f"'{value}' is not one word of the input language")
        return value
    if isinstance(value, (list, tuple, np.ndarray)):
        return "[" + ", ".join(input_text(v) for v in _flat(value)) + "]"
    return _number(value)


def override_arguments(overrides):
    """The -addInput arguments of the overrides (empty without overrides)."""
    pairs = []
    for key, value in overrides.items():
        key = key.replace("__", ".")
        if not _KEY.match(key):
            raise ValueError(f"'{key}' is not an input key")
        try:
            pairs += [key, input_text(value)]
        except ValueError as error:
            raise ValueError(f"{key}: {error}") from None
    return ["-addInput", *pairs] if pairs else []


def _effective_input(case, overrides):
    """The case's input with the overrides on top, for key lookups in Python."""
    lines = [f"{k.replace('__', '.')} = {input_text(v)};" for k, v in overrides.items()]
    return InputFile(text="\n".join(lines) + "\n" + pathlib.Path(case).read_text())


# ---- runs ---------------------------------------------------------------------

def _message(output):
    """The driver's error message: from its first fatal-error line on, else its last lines."""
    lines = output.rstrip().splitlines()
    for i, line in enumerate(lines):
        if _FATAL.search(line):
            text = []
            for l in lines[i:]:
                l = l.strip()
                if "A FATAL ERROR HAS OCCURED" in l:
                    l = "FATAL ERROR"
                if l and "Terminating tarvo" not in l and "EXIT TARVO" not in l:
                    text.append(l.strip("* ").strip() if l.startswith("*") else l)
            return "\n".join(t for t in text if t)
    return "\n".join(lines[-10:])


def run(case, out=None, driver=None, timeout=None, **overrides):
    """Runs the driver on the input file case into the results directory out
    (default: a new temporary directory, kept) with the overrides, and
    returns the results (tarvo.read_results). A failed run (exit status not 0,
    or a fatal error on the console) raises RunError with the driver's message.
    The console output is the results' attribute console."""
    args = override_arguments(overrides)
    if not pathlib.Path(case).is_file():
        raise FileNotFoundError(f"input file {case} does not exist")
    out = pathlib.Path(out) if out is not None else pathlib.Path(tempfile.mkdtemp(prefix="tarvo-"))
    command = [str(find_driver(driver)), "-f", str(case), "-o", str(out), *args]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace", timeout=timeout)
    if done.returncode != 0 or _FATAL.search(done.stdout):
        raise RunError(f"tarvo run of {case} failed (exit status {done.returncode}): "
                       + _message(done.stdout), done.returncode, done.stdout, out)
    results = read_results(out)
    results.console = done.stdout
    return results


# ---- static runs ----------------------------------------------------------------

class Table(list):
    """Rows (dicts) with the same keys; column(name) gives one column as an array."""

    def column(self, name):
        return np.array([row[name] for row in self])

    def __str__(self):
        if not self:
            return "(empty table)"
        keys = [k for k in self[0] if not isinstance(self[0][k], np.ndarray)]
        cells = [[_cell(row[k]) for k in keys] for row in self]
        widths = [max(len(k), *(len(c[i]) for c in cells)) for i, k in enumerate(keys)]
        lines = ["  ".join(k.rjust(w) for k, w in zip(keys, widths))]
        lines += ["  ".join(c.rjust(w) for c, w in zip(row, widths)) for row in cells]
        return "\n".join(lines)

    def to_csv(self, path):
        """Writes the table as CSV (vectors as their components)."""
        with open(path, "w", newline="") as f:
            writer = csv.writer(f)
            writer.writerow(list(self[0]) if self else [])
            for row in self:
                writer.writerow([_cell(v) for v in row.values()])


def _cell(value):
    if isinstance(value, float):
        return f"{value:.6g}"
    if isinstance(value, np.ndarray):
        return " ".join(f"{v:.6g}" for v in value)
    return str(value)


def start_time(source):
    """The start time of a run from its input (time.start, else startTime, else 0)."""
    value = source.float("time.start")
    return value if value is not None else source.float("startTime", 0.0)


def pretension_table(results, record=0):
    """Line-end tensions of one record of a results directory: per line and end
    (start at s = 0, end at s = L) the vertex, the tension magnitude [N], and
    force, the force vector [N] of the line on its end vertex (3 components;
    a line pulls its vertex towards itself)."""
    rows = Table()
    for name, line in results.cables.items():
        if not line.has_points:
            raise ValueError(f"{name}: no point-wise results in {results.directory} "
                             "(the pretension table needs print.mode = 1)")
        tension = results.to_3d(line.tension[record:record + 1])[0]
        position = results.to_3d(line.position[record:record + 1])[0]
        last = line.points(record) - 1
        for end, point, sign in (("start", 0, 1.0), ("end", last, -1.0)):
            vertex = results.input.int(f"{name}.{end}Vertex")
            force = sign * tension[:, point]
            rows.append({"line": name, "end": end, "vertex": vertex,
                         "tension": float(np.linalg.norm(force)),
                         "fx": float(force[0]) + 0.0, "fy": float(force[1]) + 0.0,
                         "fz": float(force[2]) + 0.0,
                         "force": force, "position": position[:, point].copy()})
    return rows


def static(case, out=None, driver=None, timeout=None, **overrides):
    """A static-only run (time.end equal to the start time) of the case into out
    (default: a temporary directory, removed afterwards) with the overrides;
    returns the pretension table of the start state (see pretension_table).
    Point-wise results are switched on (print.mode = 1) unless the overrides
    say otherwise."""
    overrides = {k.replace("__", "."): v for k, v in overrides.items()}
    t0 = start_time(_effective_input(case, overrides))
    overrides.setdefault("time.end", t0)
    overrides.setdefault("print.mode", 1)
    if out is not None:
        results = run(case, out, driver, timeout, **overrides)
        return pretension_table(results, _record_at(results, t0))
    with tempfile.TemporaryDirectory(prefix="tarvo-static-") as directory:
        results = run(case, pathlib.Path(directory) / "static", driver, timeout, **overrides)
        return pretension_table(results, _record_at(results, t0))


def _record_at(results, t):
    times = next(iter(results.cables.values())).time if results.cables else np.zeros(0)
    if times.size == 0:
        raise ValueError(f"no line records in {results.directory}")
    return int(np.argmin(np.abs(times - t)))


# ---- offset curves ----------------------------------------------------------------

class OffsetCurve:
    """offsets (n,) [m]; direction (3,) unit vector; position (n, 3) of the vertex [m];
    force (n, 3): sum of the forces of the line ends on the vertex [N];
    restoring (n,): -force . direction, the force that pulls the vertex back [N];
    tables: the pretension table of every offset."""

    def __init__(self, offsets, direction, position, force, tables):
        self.offsets, self.direction = np.asarray(offsets, float), direction
        self.position, self.force = np.asarray(position), np.asarray(force)
        self.restoring = -self.force @ direction
        self.tables = tables

    def __repr__(self):
        return "\n".join(["offset [m]  restoring force [N]"]
                         + [f"{o:10.4g}  {r:.6g}" for o, r in zip(self.offsets, self.restoring)])


def _vertex_locations(source):
    values = source.floats("vertexLocations")
    if not values or len(values) % 4:
        raise ValueError("vertexLocations must hold groups of four numbers (vertex, x, y, z)")
    return [values[i:i + 4] for i in range(0, len(values), 4)]


def offset_curve(case, vertex, offsets, direction, out=None, driver=None, jobs=1,
                 timeout=None, **overrides):
    """For each offset, moves the vertex by offset x direction (normalised)
    from its position in vertexLocations, runs the static case and takes the
    force of the line ends on the vertex. Each offset is one case, "case001",
    "case002", ... in out (default: a temporary directory, removed afterwards),
    beside offsets.csv, the table of the cases' assignments (the overrides of
    each static run) in the form tools/sweep reads. jobs: cases run at a time."""
    direction = np.asarray(direction, dtype=float).reshape(-1)
    if direction.size == 2:  # x and z of a 2-D run
        direction = np.array([direction[0], 0.0, direction[1]])
    norm = np.linalg.norm(direction)
    if direction.size != 3 or not norm > 0:
        raise ValueError("direction must be a non-zero vector of 3 (or 2) components")
    direction = direction / norm
    overrides = {k.replace("__", "."): v for k, v in overrides.items()}
    groups = _vertex_locations(_effective_input(case, overrides))
    listed = [g for g in groups if int(g[0]) == int(vertex)]
    if not listed:
        raise ValueError(f"vertex {vertex} is not in vertexLocations of {case}")
    offsets = [float(o) for o in np.atleast_1d(offsets)]
    cases = []
    for n, offset in enumerate(offsets, start=1):
        moved = [list(g) for g in groups]
        for g in moved:
            if int(g[0]) == int(vertex):
                g[1:] = list(np.asarray(g[1:]) + offset * direction)
        locations = [int(v) if i % 4 == 0 else v for g in moved for i, v in enumerate(g)]
        cases.append((f"case{n:03d}", locations))

    def static_case(directory, name, locations):
        table = static(case, directory / name, driver, timeout,
                       **{**overrides, "vertexLocations": locations})
        ends = [row for row in table if row["vertex"] == int(vertex)]
        if not ends:
            raise ValueError(f"no line ends at vertex {vertex}")
        return table, sum(row["force"] for row in ends), ends[0]["position"]

    def curve(directory):
        directory.mkdir(parents=True, exist_ok=True)
        # The static runs' assignments, one row per case, as tools/sweep reads them.
        source = _effective_input(case, overrides)
        fixed = {**overrides, "time.end": overrides.get("time.end", start_time(source)),
                 "print.mode": overrides.get("print.mode", 1)}
        fixed.pop("vertexLocations", None)
        with open(directory / "offsets.csv", "w", newline="") as f:
            writer = csv.writer(f)
            writer.writerow(["case", *fixed, "vertexLocations"])
            for name, locations in cases:
                writer.writerow([name, *(input_text(v) for v in fixed.values()),
                                 input_text(locations)])
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, int(jobs))) as pool:
            done = list(pool.map(lambda c: static_case(directory, *c), cases))
        return OffsetCurve(offsets, direction, [d[2] for d in done], [d[1] for d in done],
                           [d[0] for d in done])

    if out is not None:
        return curve(pathlib.Path(out))
    with tempfile.TemporaryDirectory(prefix="tarvo-offsets-") as directory:
        return curve(pathlib.Path(directory))
