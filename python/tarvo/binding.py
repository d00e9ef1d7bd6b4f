"""The C interface of libtarvo.so from Python, through ctypes.

    import numpy as np
    import tarvo

    x = np.array([320.0, 0.0, -10.0])           # the coupled fairlead position [m]
    with tarvo.Instance("coupled.m", x, t0=0.0) as run:
        for step in range(1, 101):
            t = 0.1 * step
            x[0] = 320.0 + 5.0 * (1.0 - np.cos(0.2 * np.pi * t))  # from rest
            force = run.solve(x, t)             # force of the fairlead on the line [N]

The library is found, in this order: the path given to Instance/load_library,
the installed library next to an installed package, the build tree recorded by
a pip installation, build/libtarvo.so of the source tree the package lies in,
and libtarvo.so.0 on the loader's path.

Errors of the library (a bad input, a count that does not match, a run that
blows up) raise tarvo.TarvoError with the library's message; the instance is
then closed and its result files are finalised, and the process and the other
instances go on. The wrapper checks array sizes before calling, so that size
mistakes raise ValueError. Each instance may be used from its own thread.

Coupled bodies return their loads interleaved (Fx, Mx, Fy, My, Fz, Mz per
body, as in tarvo.h); Instance.body_loads splits them into forces and moments.
"""

import ctypes
import os
import pathlib

import numpy as np

from .inputfile import InputFile

_DOUBLE_P = ctypes.POINTER(ctypes.c_double)
_libraries = {}


class TarvoError(RuntimeError):
    """An error reported by libtarvo.so; the message is the library's."""


def _candidates():
    here = pathlib.Path(__file__).resolve().parent
    try:
        from . import _install
        yield here / _install.LIBRARY_RELATIVE
    except ImportError:
        pass
    from .runner import recorded_build_dir
    if recorded_build_dir() is not None:  # a pip installation from the source tree
        yield recorded_build_dir() / "libtarvo.so"
    yield here.parents[1] / "build" / "libtarvo.so"
    yield "libtarvo.so.0"


class Library:
    """libtarvo.so with the argument and result types of its functions."""

    def __init__(self, path):
        self.path = str(path)
        lib = ctypes.CDLL(self.path)
        i, d, b = ctypes.c_int, ctypes.c_double, ctypes.c_bool
        signatures = {
            "tarvoInit": ([ctypes.c_char_p, i, _DOUBLE_P, d], i),
            "tarvoSolveIndex": ([_DOUBLE_P, _DOUBLE_P, d, d, i], None),
            "tarvoCloseIndex": ([i], None),
            "tarvoGetNumberOfPointsIndex": ([i], i),
            "tarvoGetPositionsIndex": ([i, _DOUBLE_P, i], None),
            "tarvoSetFlowIndex": ([i, _DOUBLE_P, _DOUBLE_P, _DOUBLE_P, d, i], None),
            "globalTarvoTestIndex": ([i], b),
            "tarvoInitStatus": ([ctypes.c_char_p, i, _DOUBLE_P, d, ctypes.POINTER(i)], i),
            "tarvoSolveStatusIndex": ([_DOUBLE_P, _DOUBLE_P, d, d, i], i),
            "tarvoCloseStatusIndex": ([i], i),
            "tarvoGetPositionsStatusIndex": ([i, _DOUBLE_P, i], i),
            "tarvoSetFlowStatusIndex": ([i, _DOUBLE_P, _DOUBLE_P, _DOUBLE_P, d, i], i),
            "tarvoGetLastError": ([ctypes.c_char_p, i], i),
            "tarvoSolveWithVelocitiesIndex": ([_DOUBLE_P, _DOUBLE_P, _DOUBLE_P, d, d, i], i),
        }
        for name, (args, result) in signatures.items():
            function = getattr(lib, name)
            function.argtypes = args
            function.restype = result
            setattr(self, name, function)
        self.cdll = lib

    def last_error(self):
        """The message of the latest failed call of this thread."""
        size = int(self.tarvoGetLastError(None, 0))
        buffer = ctypes.create_string_buffer(size + 1)
        self.tarvoGetLastError(buffer, size + 1)
        return buffer.value.decode(errors="replace")

    def check(self, status):
        """Raises TarvoError with the library's message unless status is 0."""
        if status != 0:
            raise TarvoError(self.last_error())

    def is_open(self, index):
        return bool(self.globalTarvoTestIndex(index))

    def number_of_points(self, index):
        """Probe point count of an instance, -1 (and a warning) if it is not open."""
        return int(self.tarvoGetNumberOfPointsIndex(index))


def load_library(path=None):
    """The library at path, or the first one found (see the module text)."""
    if isinstance(path, Library):
        return path
    candidates = [path] if path is not None else list(_candidates())
    errors = []
    for candidate in candidates:
        key = str(candidate)
        if key in _libraries:
            return _libraries[key]
        if isinstance(candidate, pathlib.Path) and not candidate.exists():
            errors.append(f"{candidate}: no such file")
            continue
        try:
            _libraries[key] = Library(candidate)
            return _libraries[key]
        except OSError as error:
            errors.append(str(error))
    raise OSError("libtarvo.so not found: " + "; ".join(errors))


def _vector(values, name, size=None):
    array = np.ascontiguousarray(values, dtype=np.float64).reshape(-1)
    if size is not None and array.size != size:
        raise ValueError(f"{name} must hold {size} values, not {array.size}")
    return array


def _pointer(array):
    return array.ctypes.data_as(_DOUBLE_P) if array.size else None


def _coupled_bodies(input_file):
    """Offsets in the output values of the coupled "externalRigidBody"
    conditions: coupled conditions in system order (the order of their bc
    keys), 3 values per point, 6 per body. Empty when the file is unreadable
    (the library then reports it)."""
    try:
        keys = InputFile(input_file)
    except OSError:
        return []
    names = keys.words("API.bcNames", [])
    offsets, offset = [], 0
    for name in keys.object_names("bc"):
        if name not in names:
            continue
        if keys.word(name + ".mode") == "externalRigidBody":
            offsets.append(offset)
            offset += 6
        else:
            offset += 3
    return offsets


class Instance:
    """One simulation instance of the library, moved by its caller.

    x0 holds the n external input values (the degrees of freedom of the
    coupled conditions, condition after condition in system order: 3 for a
    coupled point, 6 for a coupled body), t0 the start time [s]. n_out is the
    number of output values; it defaults to n (every coupled condition returns
    as many values as it takes).
    """

    def __init__(self, input_file, x0=(), t0=0.0, library=None, n_out=None):
        self.library = load_library(library)
        x0 = _vector(x0, "x0")
        self.n_in = x0.size
        self.n_out = self.n_in if n_out is None else int(n_out)
        self.time = float(t0)
        self.bodies = _coupled_bodies(input_file)
        index = ctypes.c_int(-1)
        self.library.check(self.library.tarvoInitStatus(
            os.fsencode(str(input_file)), self.n_in, _pointer(x0), self.time,
            ctypes.byref(index)))
        self.index = index.value

    @property
    def is_open(self):
        return self.library.is_open(self.index)

    def _check_open(self):
        if not self.is_open:
            raise RuntimeError(f"tarvo instance {self.index} is closed")

    def solve(self, x, t, t_prev=None):
        """Advances to coupling time t [s] with the input values x; returns the
        output values (forces [N], moments [N m]; layout and signs as in
        tarvo.h) as a new array.

        t_prev is the caller's previous coupling time, by default the t of the
        last call (a new step). Passing the t_prev of the last call again
        repeats that step from its saved state (iterating coupled solvers)."""
        self._check_open()
        x = _vector(x, "x", self.n_in)
        out = np.zeros(self.n_out)
        previous = self.time if t_prev is None else float(t_prev)
        self.library.check(self.library.tarvoSolveStatusIndex(
            _pointer(x), _pointer(out), previous, float(t), self.index))
        self.time = float(t)
        return out

    def solve_with_velocities(self, x, v, t, t_prev=None):
        """As solve, with the velocities v of the input values x (same layout:
        per coupled point vx, vy, vz [m/s]; per coupled body the velocity of
        its reference point [m/s] and the roll, pitch and yaw rates [rad/s]).
        The coupled points then move along the cubic Hermite through positions
        and velocities at the coupling times. Raises TarvoError with the
        library's message on a failure (the instance is then closed)."""
        self._check_open()
        x = _vector(x, "x", self.n_in)
        v = _vector(v, "v", self.n_in)
        out = np.zeros(self.n_out)
        previous = self.time if t_prev is None else float(t_prev)
        self.library.check(self.library.tarvoSolveWithVelocitiesIndex(
            _pointer(x), _pointer(v), _pointer(out), previous, float(t), self.index))
        self.time = float(t)
        return out

    def body_loads(self, out):
        """The loads of the coupled bodies in the output values out of solve:
        forces [N] and moments [N m] about each body's reference point, world
        axes, as two arrays of shape (bodies, 3), bodies in system order."""
        out = _vector(out, "out", self.n_out)
        rows = [out[offset:offset + 6] for offset in self.bodies]
        if not rows:
            return np.zeros((0, 3)), np.zeros((0, 3))
        loads = np.array(rows)
        return loads[:, 0::2].copy(), loads[:, 1::2].copy()

    def number_of_points(self):
        """Number of probe points: cable quadrature points, then body probe points."""
        return self.library.number_of_points(self.index)

    def positions(self):
        """(points, 3) probe point positions [m]."""
        self._check_open()
        n = self.number_of_points()
        out = np.zeros((n, 3))
        self.library.check(
            self.library.tarvoGetPositionsStatusIndex(n, _pointer(out), self.index))
        return out

    def set_flow(self, velocity, acceleration, density, t):
        """Fluid velocity [m/s] and acceleration [m/s^2], (points, 3) each, and
        density [kg/m^3], (points,), at the probe points at time t [s]."""
        self._check_open()
        n = self.number_of_points()
        v = _vector(velocity, "velocity", 3 * n)
        a = _vector(acceleration, "acceleration", 3 * n)
        rho = _vector(density, "density", n)
        self.library.check(self.library.tarvoSetFlowStatusIndex(
            n, _pointer(v), _pointer(a), _pointer(rho), float(t), self.index))

    def close(self):
        """Closes the instance and finalises its result files (once)."""
        if self.is_open:
            self.library.check(self.library.tarvoCloseStatusIndex(self.index))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
