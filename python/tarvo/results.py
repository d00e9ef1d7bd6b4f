"""Reading a tarvo results directory into numpy arrays.

    import tarvo
    res = tarvo.read_results("build/examples/catenary")
    res.time                      # output instants [s], from time.dat
    line = res.cables["cable1"]
    line.s                        # arc length of the quadrature points [m]
    line.tension                  # (records, d, points) tension vector [N]
    line.tension_magnitude        # (records, points) [N]
    res.bodies["rigidBody1"].position

Record layouts: every result record is the time followed by its values. Cable
files are text (one tab-separated line per record) or binary (raw
little-endian doubles, no header) as the run's "outputFormat"/"print.format"
says; a file whose size or content does not fit that form is read in the
other one. The number of values per record follows from the cable's mesh file
"<name>_mesh.dat" (one line for a fixed mesh, one per record for an adaptive
cable: time, nel, N, base length [m], then order, global and local level of
every element): a state record holds 1 + 4*d*N doubles, a vector field record
1 + d*nq and a scalar field record 1 + nq, with nq = (a - 1)*nel + N
quadrature points (a = "numLib.qPointsAdded", default 2). Body files are
always binary, 14 doubles per record.

Arrays of an adaptive cable, whose number of points changes from record to
record, are padded with NaN to the largest count; n_points gives the valid
count of every record.
"""

import functools
import pathlib
import warnings

import numpy as np

from .inputfile import InputFile

#: Units of the arrays (SI).
UNITS = {
    "time": "s",
    "s": "m",
    "position": "m",
    "velocity": "m/s",
    "tangent": "1",
    "tension": "N",
    "tension_magnitude": "N",
    "strain": "1",
    "strain_rate": "1/s",
    "body.position": "m",
    "body.quaternion": "1",
    "body.velocity": "m/s (body frame)",
    "body.omega": "rad/s (body frame)",
    "body.rpy": "deg",
}

# Point-wise cable files: attribute, file suffix, vector (d values per point)?
POINT_FIELDS = [
    ("position", "_position", True),
    ("velocity", "_velocity", True),
    ("tangent", "_tangent", True),
    ("tension", "_tension", True),
    ("strain", "_strain", False),
    ("strain_rate", "_strainRate", False),
]

_TEXT_BYTES = frozenset(b"0123456789+-.eEinfaINFA \t\r\n")


def _looks_like_text(head):
    return all(b in _TEXT_BYTES for b in head)


class MeshRecord:
    """One line of a mesh file."""

    def __init__(self, line):
        fields = line.split()
        self.time = float(fields[0])
        self.nel = int(fields[1])
        self.N = int(fields[2])
        self.base_length = float(fields[3])
        levels = np.array([int(v) for v in fields[4:4 + 3 * self.nel]], dtype=int)
        if levels.size != 3 * self.nel:
            raise ValueError("mesh line announces %d elements but lists %d values"
                             % (self.nel, levels.size))
        #: (nel, 3): polynomial order, global level, local level of every element.
        self.elements = levels.reshape(self.nel, 3)
        # A graded mesh lists the element lengths [m] after the levels.
        rest = fields[4 + 3 * self.nel:4 + 4 * self.nel]
        self.lengths = np.array([float(v) for v in rest]) if len(rest) == self.nel else None

    def element_lengths(self):
        """Unstretched element lengths [m]: those listed by a graded mesh, else base
        length * 0.5**global level."""
        if self.lengths is not None:
            return self.lengths
        return self.base_length * 0.5 ** self.elements[:, 1]

    def quadrature_points(self, q_added):
        return (q_added - 1) * self.nel + self.N


def gll_points(q):
    """The q Gauss-Lobatto-Legendre points on [-1, 1], ascending."""
    if q < 2:
        return np.zeros(max(q, 0))
    inner = np.polynomial.legendre.Legendre.basis(q - 1).deriv().roots()
    return np.concatenate(([-1.0], np.sort(inner.real), [1.0]))


def arc_length_of_mesh(mesh, q_added):
    """Arc length [m] of every quadrature point of a mesh (element ends repeated)."""
    s, start = [], 0.0
    for (order, _, _), length in zip(mesh.elements, mesh.element_lengths()):
        xi = gll_points(int(order) + q_added)
        s.append(start + 0.5 * length * (xi + 1.0))
        start += length
    return np.concatenate(s) if s else np.zeros(0)


def _pad(rows, width):
    out = np.full((len(rows), width), np.nan)
    for i, row in enumerate(rows):
        out[i, :row.size] = row
    return out


def is_binary(path, binary):
    """Form of a result file: binary as expected unless its size or its first
    bytes show the other form (text records hold only number characters)."""
    path = pathlib.Path(path)
    size = path.stat().st_size
    with open(path, "rb") as f:
        head = f.read(4096)
    text_like = bool(head) and _looks_like_text(head)
    if binary:
        return not text_like
    return not text_like and size % 8 == 0 and size > 0


def _complete(total, sizes):
    """Number of whole records of the given sizes within total doubles."""
    if isinstance(sizes, int):
        return total // sizes
    ends = np.cumsum(sizes)
    return int(np.searchsorted(ends, total, side="right"))


def count_records(path, sizes, binary):
    """Number of complete records of a result file, without reading its values.
    sizes: the doubles per record, an int for a fixed size or one per record."""
    path = pathlib.Path(path)
    if is_binary(path, binary):
        return _complete(path.stat().st_size // 8, sizes)
    with open(path, "rb") as f:
        count = sum(1 for line in f if line.strip())
    return count if isinstance(sizes, int) else min(count, len(sizes))


def read_records(path, sizes, binary, count):
    """The first count records of a result file, time first: a (count, size)
    array for a fixed size, else a list of 1-D arrays. sizes as for
    count_records; binary is the expected form (see is_binary)."""
    path = pathlib.Path(path)
    fixed = isinstance(sizes, int)
    if is_binary(path, binary):
        need = count * sizes if fixed else int(np.sum(sizes[:count]))
        values = np.fromfile(path, dtype="<f8", count=need)
        if values.size < need:
            raise ValueError(f"{path}: {values.size} values, expected {need}")
        if fixed:
            return values.reshape(count, sizes)
        return np.split(values, np.cumsum(sizes[:count])[:-1])
    rows = []
    with open(path, encoding="ascii", errors="replace") as f:
        for number, line in enumerate(f):
            if len(rows) >= count:
                break
            if not line.strip():
                continue
            row = np.array(line.split(), dtype=float)
            size = sizes if fixed else sizes[len(rows)]
            if row.size != size:
                raise ValueError(f"{path}, line {number + 1}: {row.size} values, expected {size}")
            rows.append(row)
    if len(rows) < count:
        raise ValueError(f"{path}: {len(rows)} records, expected {count}")
    return np.array(rows).reshape(count, sizes) if fixed else rows


class CableResults:
    """Result files of one cable; arrays are read on first use."""

    def __init__(self, directory, name, dimension, q_added, binary):
        self.directory = pathlib.Path(directory)
        self.name = name
        self.dimension = dimension
        self.q_added = q_added
        self.binary = binary
        mesh_path = self.directory / f"{name}_mesh.dat"
        lines = [l for l in mesh_path.read_text().splitlines() if l.strip()]
        #: Mesh lines: one for a fixed mesh, one per record for an adaptive cable.
        self.meshes = [MeshRecord(l) for l in lines]
        if not self.meshes:
            raise ValueError(f"{mesh_path} is empty")
        self.adaptive = len(self.meshes) > 1

    def mesh(self, record):
        """The mesh of a record (0-based)."""
        return self.meshes[record if self.adaptive else 0]

    def _path(self, suffix):
        return self.directory / f"{self.name}{suffix}.dat"

    def _sizes(self, per_point):
        """Doubles per record of a point-wise file (per_point values per point)."""
        sizes = [1 + per_point * m.quadrature_points(self.q_added) for m in self.meshes]
        return sizes[0] if not self.adaptive else sizes

    @property
    def has_points(self):
        """True when the point-wise files (position, tension, ...) exist."""
        return self._path("_position").exists()

    @functools.cached_property
    def n_records(self):
        """Number of records that every file of the cable holds completely."""
        counts = []
        for _, suffix, vector in POINT_FIELDS:
            path = self._path(suffix)
            if path.exists():
                counts.append(count_records(path, self._sizes(self.dimension if vector else 1),
                                            self.binary))
        if not counts:
            counts.append(count_records(self._path(""), self._state_sizes(), self.binary))
        return min(counts)

    @functools.cached_property
    def n_points(self):
        """Quadrature points of every record."""
        return np.array([self.mesh(r).quadrature_points(self.q_added)
                         for r in range(self.n_records)], dtype=int)

    def _records(self, attr):
        suffix, vector = {a: (s, v) for a, s, v in POINT_FIELDS}[attr]
        path = self._path(suffix)
        if not path.exists():
            raise FileNotFoundError(
                f"{path} does not exist (point-wise results are written only with print.mode = 1)")
        return read_records(path, self._sizes(self.dimension if vector else 1), self.binary,
                            self.n_records)

    def _field(self, attr):
        records = self._records(attr)
        self.__dict__.setdefault("time", np.array([rec[0] for rec in records]))
        vector = {a: v for a, _, v in POINT_FIELDS}[attr]
        d, nq = self.dimension, self.n_points
        if not self.adaptive:
            values = records[:, 1:]
            return values.reshape(len(values), d, -1) if vector else values
        width = int(nq.max()) if nq.size else 0
        if vector:
            out = np.full((len(records), d, width), np.nan)
            for r, rec in enumerate(records):
                out[r, :, :nq[r]] = rec[1:].reshape(d, nq[r])
            return out
        return _pad([rec[1:] for rec in records], width)

    @functools.cached_property
    def time(self):
        """Times of the records [s]."""
        attr = "position" if self.has_points else None
        if attr is None:
            records = read_records(self._path(""), self._state_sizes(), self.binary,
                                   self.n_records)
        else:
            records = self._records(attr)
        return np.array([rec[0] for rec in records])

    position = functools.cached_property(lambda self: self._field("position"))
    position.__doc__ = "(records, d, points) positions [m]."
    velocity = functools.cached_property(lambda self: self._field("velocity"))
    velocity.__doc__ = "(records, d, points) velocities [m/s]."
    tangent = functools.cached_property(lambda self: self._field("tangent"))
    tangent.__doc__ = "(records, d, points) unit tangents."
    tension = functools.cached_property(lambda self: self._field("tension"))
    tension.__doc__ = "(records, d, points) tension vectors [N]."
    strain = functools.cached_property(lambda self: self._field("strain"))
    strain.__doc__ = "(records, points) axial strain."
    strain_rate = functools.cached_property(lambda self: self._field("strain_rate"))
    strain_rate.__doc__ = "(records, points) strain rate [1/s]."

    def field(self, name):
        """A point-wise field by attribute or file name (e.g. "strainRate")."""
        return getattr(self, {"strainRate": "strain_rate"}.get(name, name))

    @functools.cached_property
    def tension_magnitude(self):
        """(records, points) magnitude of the tension vector [N]."""
        return np.sqrt(np.sum(self.tension ** 2, axis=1))

    def end_tension(self):
        """(records, 2) tension magnitude [N] at the first and the last quadrature point."""
        t = self.tension_magnitude
        return np.stack([t[:, 0], t[np.arange(t.shape[0]), self.n_points - 1]], axis=1)

    def points(self, record):
        """Number of valid points of a record."""
        return int(self.mesh(record).quadrature_points(self.q_added))

    @functools.cached_property
    def s(self):
        """Arc length [m] of the quadrature points: (points,) for a fixed mesh,
        (records, points) padded with NaN for an adaptive cable. Read from
        "<name>_sPlot.dat"; computed from the mesh when that file is missing
        or does not match the mesh file (a run that has not finished)."""
        path = self._path("_sPlot")
        rows = []
        if path.exists():
            rows = [np.array(l.split(), dtype=float)[1:]
                    for l in path.read_text().splitlines() if l.strip()]
        expected = [m.quadrature_points(self.q_added) for m in self.meshes]
        if [r.size for r in rows] != expected:
            rows = [arc_length_of_mesh(m, self.q_added) for m in self.meshes]
        if not self.adaptive:
            return rows[0]
        return _pad(rows[:self.n_records], max(expected))

    def arc_length(self, record):
        """Arc length [m] of the valid points of one record."""
        s = self.s
        return s if s.ndim == 1 else s[record, :self.points(record)]

    def _state_sizes(self):
        sizes = [1 + 4 * self.dimension * m.N for m in self.meshes]
        return sizes[0] if not self.adaptive else sizes

    @functools.cached_property
    def modes(self):
        """(records, 3, d, N) modal unknowns of position, tangent and momentum
        in the cable's internal (possibly non-dimensional) units; padded with
        NaN for an adaptive cable. The lag values that follow them in the
        state file are left out."""
        d = self.dimension
        path = self._path("")
        sizes = self._state_sizes()
        records = read_records(path, sizes, self.binary, count_records(path, sizes, self.binary))
        widths = [self.mesh(r).N for r in range(len(records))]
        out = np.full((len(records), 3, d, max(widths, default=0)), np.nan)
        for r, rec in enumerate(records):
            N = widths[r]
            out[r, :, :, :N] = rec[1:1 + 3 * d * N].reshape(3, d, N)
        return out


BODY_DTYPE = np.dtype([
    ("time", "<f8"),
    ("position", "<f8", (3,)),
    ("quaternion", "<f8", (4,)),
    ("velocity", "<f8", (3,)),
    ("omega", "<f8", (3,)),
])


def rpy_from_quaternion(q):
    """Roll, pitch, yaw [deg] of quaternions (..., 4) = (w, x, y, z)."""
    w, x, y, z = np.moveaxis(np.asarray(q, dtype=float), -1, 0)
    roll = np.arctan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y))
    pitch = np.arcsin(np.clip(2 * (w * y - z * x), -1.0, 1.0))
    yaw = np.arctan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z))
    return np.degrees(np.stack([roll, pitch, yaw], axis=-1))


class BodyResults:
    """Results file of a rigid body: 14 doubles per record."""

    def __init__(self, path, name):
        self.path = pathlib.Path(path)
        self.name = name
        data = self.path.read_bytes()
        usable = len(data) - len(data) % BODY_DTYPE.itemsize
        if usable != len(data):
            warnings.warn(f"{self.path}: incomplete last record left out")
        #: Structured array with the fields time, position, quaternion, velocity, omega.
        self.records = np.frombuffer(data[:usable], dtype=BODY_DTYPE).copy()
        self.time = self.records["time"]
        self.position = self.records["position"]
        self.quaternion = self.records["quaternion"]
        self.velocity = self.records["velocity"]
        self.omega = self.records["omega"]

    @property
    def rpy(self):
        """(records, 3) roll, pitch, yaw [deg] of the orientation."""
        return rpy_from_quaternion(self.quaternion)


class APIValues:
    """Coupling history "APIvalues.dat": per line t2, t1, t0 and the input
    values of the three latest coupling times."""

    def __init__(self, path):
        self.path = pathlib.Path(path)
        rows = [np.array(l.split(), dtype=float)
                for l in self.path.read_text().splitlines() if l.strip()]
        width = rows[0].size if rows else 3
        if (width - 3) % 3 or any(r.size != width for r in rows):
            raise ValueError(f"{self.path}: lines must hold t2, t1, t0 and 3*n values")
        table = np.array(rows).reshape(-1, width)
        #: Number of input values per coupling time.
        self.n_inputs = (width - 3) // 3
        self.time = table[:, 0]
        self.t1 = table[:, 1]
        self.t0 = table[:, 2]
        #: (lines, 3, n): input values at t0, t1 and t2.
        self.values = table[:, 3:].reshape(-1, 3, self.n_inputs)
        #: (lines, n): input values at the newest coupling time t2.
        self.latest = self.values[:, 2, :]


class APIOutput:
    """Returned values "APIoutput.dat": per line t2 (the coupling time of the
    call), the time the values belong to (the end of the lagged interval) and
    the output values handed back to the caller (3 per coupled point, 6 per
    coupled body, in the order of the C interface)."""

    def __init__(self, path):
        self.path = pathlib.Path(path)
        rows = [np.array(l.split(), dtype=float)
                for l in self.path.read_text().splitlines() if l.strip()]
        width = rows[0].size if rows else 2
        if width < 2 or any(r.size != width for r in rows):
            raise ValueError(f"{self.path}: lines must hold t2, the time and n values")
        table = np.array(rows).reshape(-1, width)
        #: Number of output values per line.
        self.n_outputs = width - 2
        #: Coupling time t2 of each line.
        self.coupling_time = table[:, 0]
        #: Time the values belong to (the end of the lagged interval).
        self.time = table[:, 1]
        #: (lines, n): the output values.
        self.values = table[:, 2:]
class Channels:
    """Channel file "channels.csv": a header line of column names, then one
    comma-separated record per output instant. Columns: "time", per line
    "<line>.start.F<x|y|z>", "<line>.start.T", "<line>.end.F..", "<line>.end.T"
    (force the line exerts on its end points [N] and its magnitude), per body
    "<body>.x", ".y", ".z" [m] and ".qw", ".qx", ".qy", ".qz", then per point of
    "cableN.channelPoints" "<line>.s<arc>.x", ..., "<line>.s<arc>.T"."""

    def __init__(self, path):
        self.path = pathlib.Path(path)
        lines = self.path.read_text().splitlines()
        if not lines:
            raise ValueError(f"{self.path}: no header line")
        #: Column names in file order.
        self.names = lines[0].split(",")
        rows = []
        for number, line in enumerate(lines[1:], start=2):
            fields = line.split(",")
            if len(fields) != len(self.names):
                raise ValueError(f"{self.path}, line {number}: {len(fields)} values, "
                                 f"the header names {len(self.names)}")
            rows.append([float(f) for f in fields])
        table = np.array(rows, dtype=float).reshape(-1, len(self.names))
        #: The whole table as a structured array, one field per column.
        self.table = np.zeros(table.shape[0], dtype=[(n, float) for n in self.names])
        for i, n in enumerate(self.names):
            self.table[n] = table[:, i]

    def __getitem__(self, name):
        return self.table[name]

    def __contains__(self, name):
        return name in self.names

    def __len__(self):
        return self.table.shape[0]

    @property
    def time(self):
        return self.table["time"]

    def columns(self):
        """The table as a dict of column name to array."""
        return {n: self.table[n] for n in self.names}


class Results:
    """A results directory: time.dat, cables, bodies, the channels and the coupling history."""

    def __init__(self, directory):
        self.directory = pathlib.Path(directory)
        if not self.directory.is_dir():
            raise FileNotFoundError(f"results directory {self.directory} does not exist")
        setup = self.directory / "setup.txt"
        #: The effective input of the run (empty when setup.txt is missing).
        self.input = InputFile(setup) if setup.exists() else InputFile(text="")
        self.dimension = self.input.int("dimensionNumber", 3)
        self.q_added = self.input.int("numLib.qPointsAdded",
                                      self.input.int("numSet.qPointsAdded", 2))
        fmt = self.input.word("outputFormat")
        if fmt is None:
            fmt = self.input.word("print.format")
        #: Form of the cable files named in the input (files are checked anyway).
        self.binary = fmt not in ("ascii", "txt")
        time_file = self.directory / "time.dat"
        self.time = (np.atleast_1d(np.loadtxt(time_file, ndmin=1))
                     if time_file.exists() and time_file.stat().st_size else np.zeros(0))
        self.cables = {name: CableResults(self.directory, name, self.dimension,
                                          self.q_added, self.binary)
                       for name in self._cable_names()}
        self.bodies = {name: BodyResults(self.directory / f"{name}.dat", name)
                       for name in self._body_names()}
        api = self.directory / "APIvalues.dat"
        self.api = APIValues(api) if api.exists() else None
        output = self.directory / "APIoutput.dat"
        #: The values returned to the coupled caller (None without the file).
        self.api_output = APIOutput(output) if output.exists() else None
        channels = self.directory / "channels.csv"
        #: Channels of "print.mode = channels" or "both", or None.
        self.channels = Channels(channels) if channels.exists() else None
        self.units = UNITS

    def _cable_names(self):
        keys = self.input.object_names("cableObject") or self.input.object_names("cable")
        names = [k[:5] + k[11:] if "Object" in k else k for k in keys]
        names = [n for n in names if (self.directory / f"{n}_mesh.dat").exists()]
        if keys:
            # setup.txt names the cables of the run: files of other cables
            # belong to an earlier run in the directory.
            return names
        for mesh in sorted(self.directory.glob("*_mesh.dat")):
            name = mesh.name[:-len("_mesh.dat")]
            if name not in names:
                names.append(name)
        return names

    def _body_names(self):
        keys = self.input.object_names("rigidBody") or self.input.object_names("rb")
        return [k for k in keys if (self.directory / f"{k}.dat").exists()]

    def to_3d(self, values):
        """Values with d components on axis -2 placed in 3-D space (x, y, z):
        a 2-D run holds x and z, a 1-D run x only."""
        values = np.asarray(values)
        shape = values.shape[:-2] + (3,) + values.shape[-1:]
        out = np.zeros(shape)
        columns = {1: [0], 2: [0, 2], 3: [0, 1, 2]}[self.dimension]
        for c, axis in enumerate(columns):
            out[..., axis, :] = values[..., c, :]
        return out


def read_results(directory):
    """Reads a results directory (see Results)."""
    return Results(directory)
