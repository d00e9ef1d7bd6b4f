"""A small reader of the text result files ("outputFormat = ascii;") of one
cable: every record is one line, the time followed by tab-separated values;
point fields hold all points of component 0, then component 1, ..."""

import pathlib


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


class CableResults:
    """Point-wise results of one cable in a results directory."""

    def __init__(self, directory, name="cable1", dimension=3):
        self.dir = pathlib.Path(directory)
        self.name = name
        self.d = dimension
        line = (self.dir / (name + "_sPlot.dat")).read_text().split()
        self.s = [float(v) for v in line[1:]]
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
