"""A small reader of the text result files ("outputFormat = ascii;") of one
cable: every record is one line, the time followed by tab-separated values;
point fields hold all points of component 0, then component 1, ..."""

import pathlib

from .gll import gll


def read_records(path):
    """List of (time, [values]) of a text result file."""
    records = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields:
                values = [float(v) for v in fields]
                records.append((values[0], values[1:]))
    return records


def arc_lengths(mesh_line, q_added=2):
    """Unstretched arc lengths of the quadrature points of a fixed mesh, from
    its mesh line (time, nel, N, base length, then order, global level and
    local level of each element): element e of order P has P + q_added GLL
    points. (The arc-length file "_sPlot.dat" holds the same values, but with
    six significant digits only.)"""
    f = mesh_line.split()
    nel, dx0 = int(f[1]), float(f[3])
    s, start = [], 0.0
    for e in range(nel):
        p, level = int(f[4 + 3 * e]), int(f[5 + 3 * e])
        length = dx0 * 0.5 ** level
        xs, _ = gll(p + q_added)
        s += [start + 0.5 * length * (1.0 + x) for x in xs]
        start += length
    return s


class CableResults:
    """Point-wise results of one cable (fixed mesh) in a results directory."""

    def __init__(self, directory, name="cable1", dimension=3, q_added=2):
        self.dir = pathlib.Path(directory)
        self.name = name
        self.d = dimension
        mesh = (self.dir / (name + "_mesh.dat")).read_text().splitlines()[0]
        self.s = arc_lengths(mesh, q_added)
        self.q = int(mesh.split()[4]) + q_added
        self.n = len(self.s)
        self._cache = {}

    def field(self, suffix):
        """(times, rows) of the file <name><suffix>.dat."""
        if suffix not in self._cache:
            recs = read_records(self.dir / (self.name + suffix + ".dat"))
            self._cache[suffix] = ([t for t, _ in recs], [v for _, v in recs])
        return self._cache[suffix]

    def times(self):
        return self.field("_position")[0]

    def _vector(self, suffix, record, component):
        rows = self.field(suffix)[1]
        row = rows[record]
        return row[component * self.n:(component + 1) * self.n]

    def position(self, record, component):
        return self._vector("_position", record, component)

    def velocity(self, record, component):
        return self._vector("_velocity", record, component)

    def tension(self, record, component):
        return self._vector("_tension", record, component)

    def tangent(self, record, component):
        return self._vector("_tangent", record, component)

    def strain(self, record):
        return self.field("_strain")[1][record]

    def series(self, suffix, point, component=0):
        """Time series of one component of one point of a field."""
        times, rows = self.field(suffix)
        return times, [row[component * self.n + point] for row in rows]
