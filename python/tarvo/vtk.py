"""VTK export of a tarvo results directory, for ParaView.

    python3 -m tarvo.vtk RESULTS [-o DIR]

writes into DIR (default RESULTS/vtk) one PolyData file tarvo_<record>.vtp
per output instant (ASCII XML) and the collection tarvo.pvd with the times;
open tarvo.pvd in ParaView. Every line is one poly-line cell through its
quadrature points (x, y, z in metres; a 2-D run lies in the x-z plane), with
the point data tension [N] (magnitude), tensionVector [N], strain [-],
velocity [m/s] and s (arc length, m), and the cell data cable (the line's
number in the order of the input, from 0).

The scene around the lines goes into further files, and scene.pvd collects
everything, one part each, per instant (open scene.pvd for the whole scene):
  bodies_<record>.vtp  every rigid body as a closed surface: a cylinder its
                       cylinder (diameter, height, centre of buoyancy on the
                       body z axis), a point body the sphere of its volume;
                       cell data body (number from 0)
  anchors.vtp          the fixed vertices (condition mode fixed) as vertex
                       cells at their listed locations; point data vertex
  seabed.vtp           the plane z = ground.level over the extent of the lines
                       and bodies (at least half as wide as long, with a margin)
  surface.vtp          the still water surface z = waterLevel, or with a
  surface_<record>.vtp regular wave the wave elevation
                       a cos(kx x + ky y - omega t + phase) above it (point
                       data elevation), omega^2 = g k tanh(k h)
Files of pieces a run does not have (no bodies, no seabed, no anchors, no
water level) are not written.
"""

import argparse
import math
import pathlib
import sys
from xml.sax.saxutils import quoteattr

import numpy as np

from .results import read_results


def _array(name, values, components=1, kind="Float64"):
    flat = np.asarray(values).reshape(-1)
    if kind == "Float64":
        text = " ".join(repr(float(v)) for v in flat)
    else:
        text = " ".join(str(int(v)) for v in flat)
    return (f'<DataArray type="{kind}" Name={quoteattr(name)} NumberOfComponents="{components}"'
            f' format="ascii">{text}</DataArray>')


def polydata(results, record):
    """The PolyData text of one record: all lines, one poly-line each."""
    points, tension, vectors, strain, velocity, s, offsets, cells = [], [], [], [], [], [], [], []
    total = 0
    for number, line in enumerate(results.cables.values()):
        nq = line.points(record)
        points.append(results.to_3d(line.position[record:record + 1])[0, :, :nq].T)
        vectors.append(results.to_3d(line.tension[record:record + 1])[0, :, :nq].T)
        velocity.append(results.to_3d(line.velocity[record:record + 1])[0, :, :nq].T)
        tension.append(line.tension_magnitude[record, :nq])
        strain.append(line.strain[record, :nq])
        s.append(line.arc_length(record))
        total += nq
        offsets.append(total)
        cells.append(number)
    n = total
    join = (lambda parts, width: np.concatenate(parts) if parts else np.zeros((0, width)))
    return "\n".join([
        '<?xml version="1.0"?>',
        '<VTKFile type="PolyData" version="0.1" byte_order="LittleEndian">',
        "<PolyData>",
        f'<Piece NumberOfPoints="{n}" NumberOfVerts="0" NumberOfLines="{len(offsets)}"'
        ' NumberOfStrips="0" NumberOfPolys="0">',
        "<Points>", _array("Points", join(points, 3), 3), "</Points>",
        '<PointData Scalars="tension" Vectors="velocity">',
        _array("tension", join(tension, 1)),
        _array("tensionVector", join(vectors, 3), 3),
        _array("strain", join(strain, 1)),
        _array("velocity", join(velocity, 3), 3),
        _array("s", join(s, 1)),
        "</PointData>",
        "<CellData>", _array("cable", cells, kind="Int32"), "</CellData>",
        "<Lines>",
        _array("connectivity", np.arange(n), kind="Int32"),
        _array("offsets", offsets, kind="Int32"),
        "</Lines>",
        "</Piece>",
        "</PolyData>",
        "</VTKFile>",
        "",
    ])


def _piece(points, verts=(), polys=(), point_data=(), cell_data=()):
    """PolyData text of points (n, 3) with vertex cells (lists of point numbers),
    polygons (lists of point numbers) and data arrays (name, values, components, kind)."""
    points = np.asarray(points, dtype=float).reshape(-1, 3)

    def cells(tag, groups):
        if not groups:
            return []
        offsets = np.cumsum([len(g) for g in groups])
        return [f"<{tag}>", _array("connectivity", np.concatenate(groups), kind="Int32"),
                _array("offsets", offsets, kind="Int32"), f"</{tag}>"]

    def data(tag, arrays):
        if not arrays:
            return []
        return [f"<{tag}>"] + [_array(*a) for a in arrays] + [f"</{tag}>"]

    return "\n".join([
        '<?xml version="1.0"?>',
        '<VTKFile type="PolyData" version="0.1" byte_order="LittleEndian">',
        "<PolyData>",
        f'<Piece NumberOfPoints="{len(points)}" NumberOfVerts="{len(verts)}" NumberOfLines="0"'
        f' NumberOfStrips="0" NumberOfPolys="{len(polys)}">',
        "<Points>", _array("Points", points, 3), "</Points>",
        *data("PointData", list(point_data)), *data("CellData", list(cell_data)),
        *cells("Verts", list(verts)), *cells("Polys", list(polys)),
        "</Piece>", "</PolyData>", "</VTKFile>", ""])


def rotation(q):
    """Rotation matrix (body to world) of the unit quaternion (w, x, y, z)."""
    w, x, y, z = np.asarray(q, dtype=float) / np.linalg.norm(q)
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
                     [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
                     [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]])


def body_shape(source, name, segments=24):
    """(points (n, 3), polygons) of a body in its own frame, from its input:
    the cylinder of a cylinder body, the sphere of the volume of a point body."""
    volume = source.float(f"{name}.volume", source.float(f"{name}.V", 0.0))
    if source.word(f"{name}.type", "point") == "cylinder":
        h = source.float(f"{name}.h", source.float(f"{name}.height"))
        d = source.float(f"{name}.d", source.float(f"{name}.diameter"))
        if h is not None:
            d = 2 * math.sqrt(volume / (math.pi * h))
        elif d:
            h = volume / (0.25 * math.pi * d * d)
        else:
            raise ValueError(f"{name}: a cylinder needs {name}.height or {name}.diameter")
        cob = source.float(f"{name}.cob", source.float(f"{name}.centreOfBuoyancy", 0.0))
        a = np.linspace(0, 2 * np.pi, segments, endpoint=False)
        ring = np.stack([0.5 * d * np.cos(a), 0.5 * d * np.sin(a), np.zeros(segments)], axis=1)
        points = np.concatenate([ring + [0, 0, cob - h / 2], ring + [0, 0, cob + h / 2]])
        polys = [list(range(segments))[::-1], list(range(segments, 2 * segments))]
        polys += [[i, (i + 1) % segments, segments + (i + 1) % segments, segments + i]
                  for i in range(segments)]
        return points, polys
    radius = (3 * volume / (4 * math.pi)) ** (1 / 3) if volume > 0 else 0.5
    rings, around = segments // 2, segments
    polar = np.linspace(0, np.pi, rings + 1)[1:-1]
    a = np.linspace(0, 2 * np.pi, around, endpoint=False)
    points = [[0, 0, radius]] + [[radius * math.sin(p) * math.cos(b),
                                  radius * math.sin(p) * math.sin(b), radius * math.cos(p)]
                                 for p in polar for b in a] + [[0, 0, -radius]]
    ring = lambda k, i: 1 + k * around + i % around  # noqa: E731
    polys = [[0, ring(0, i), ring(0, i + 1)] for i in range(around)]
    polys += [[ring(k, i), ring(k + 1, i), ring(k + 1, i + 1), ring(k, i + 1)]
              for k in range(rings - 2) for i in range(around)]
    last = len(points) - 1
    polys += [[last, ring(rings - 2, i + 1), ring(rings - 2, i)] for i in range(around)]
    return np.array(points, dtype=float), polys


def bodies_polydata(results, shapes, time):
    """All bodies at the body record nearest to time, each its shape placed
    by its position and orientation."""
    points, polys, numbers = [], [], []
    total = 0
    for number, (name, body) in enumerate(results.bodies.items()):
        if body.time.size == 0:
            continue
        r = int(np.argmin(np.abs(body.time - time)))
        local, faces = shapes[name]
        points.append(local @ rotation(body.quaternion[r]).T + body.position[r])
        polys += [[total + i for i in f] for f in faces]
        numbers += [number] * len(faces)
        total += len(local)
    return _piece(np.concatenate(points) if points else np.zeros((0, 3)), polys=polys,
                  cell_data=[("body", numbers, 1, "Int32")])


def anchors(source):
    """(vertex numbers, (n, 3) locations) of the vertices held by fixed conditions."""
    values = source.floats("vertexLocations", [])
    located = {int(values[i]): values[i + 1:i + 4] for i in range(0, len(values) - 3, 4)}
    fixed = []
    for name in source.object_names("bc"):
        vertex = source.int(f"{name}.vertex", source.int(f"{name}.vertexNumber"))
        if source.word(f"{name}.mode") == "fixed" and vertex in located and vertex not in fixed:
            fixed.append(vertex)
    return fixed, np.array([located[v] for v in fixed], dtype=float).reshape(-1, 3)


def extent(results, records):
    """(xmin, xmax, ymin, ymax) of every line point and body over the run, the
    narrower side widened to half the wider, then a tenth of the wider side
    (at least 1 m) added on each side."""
    xy = [results.to_3d(line.position[:records])[:, :2, :].transpose(1, 0, 2).reshape(2, -1)
          for line in results.cables.values()]
    xy += [body.position[:, :2].T for body in results.bodies.values()]
    xy = np.concatenate(xy, axis=1)
    low, high = np.nanmin(xy, axis=1), np.nanmax(xy, axis=1)
    # The narrower side is widened to half the wider one, so that the planes
    # of a line in a vertical plane are not mere strips.
    middle, half = 0.5 * (low + high), 0.5 * (high - low)
    half = np.maximum(half, 0.5 * float(np.max(half)))
    pad = max(0.1 * 2 * float(np.max(half)), 1.0)
    low, high = middle - half - pad, middle + half + pad
    return low[0], high[0], low[1], high[1]


def plane(box, z, n=2):
    """Points and quads of an n x n grid over box at height z (a number or a
    function of x and y)."""
    x, y = np.meshgrid(np.linspace(box[0], box[1], n), np.linspace(box[2], box[3], n))
    height = z(x, y) if callable(z) else np.full_like(x, z)
    points = np.stack([x.ravel(), y.ravel(), height.ravel()], axis=1)
    quads = [[j * n + i, j * n + i + 1, (j + 1) * n + i + 1, (j + 1) * n + i]
             for j in range(n - 1) for i in range(n - 1)]
    return points, quads


class RegularWave:
    """Elevation a cos(kx x + ky y - omega t + phase) of the run's regular wave."""

    def __init__(self, source):
        self.amplitude = source.float("wave.amplitude")
        self.k = np.asarray(source.floats("wave.k", []), dtype=float)
        if self.amplitude is None or self.k.size != 2 or not np.any(self.k):
            raise ValueError("a regular wave needs wave.amplitude and two values of wave.k")
        self.phase = math.radians(source.float("wave.phase", 0.0))
        level, ground = source.float("waterLevel", 1e32), source.float("ground.level", -1e32)
        depth = source.float("wave.depth", level - ground)
        k = float(np.linalg.norm(self.k))
        g = 9.81 * source.float("gravity", 1.0)
        self.omega = math.sqrt(g * k * math.tanh(k * depth))
        self.wavelength = 2 * math.pi / k

    def __call__(self, x, y, t):
        return self.amplitude * np.cos(self.k[0] * x + self.k[1] * y - self.omega * t
                                       + self.phase)


def write_vtk(directory, output=None):
    """Writes the .vtp files, tarvo.pvd (the lines) and scene.pvd (lines, bodies,
    anchors, seabed and water surface); returns the path of tarvo.pvd."""
    results = read_results(directory)
    results.cables = {n: l for n, l in results.cables.items() if l.has_points}
    if not results.cables:
        raise ValueError(f"no point-wise line results in {directory}")
    output = pathlib.Path(output) if output else results.directory / "vtk"
    output.mkdir(parents=True, exist_ok=True)
    records = min(line.n_records for line in results.cables.values())
    times = next(iter(results.cables.values())).time
    source = results.input
    box = extent(results, records)
    static = []  # (part name, file) written once
    numbers, located = anchors(source)
    if numbers:
        (output / "anchors.vtp").write_text(_piece(
            located, verts=[[i] for i in range(len(numbers))],
            point_data=[("vertex", numbers, 1, "Int32")]))
        static.append("anchors.vtp")
    ground = source.float("ground.level", -1e32)
    if abs(ground) < 1e31:
        points, quads = plane(box, ground)
        (output / "seabed.vtp").write_text(_piece(points, polys=quads))
        static.append("seabed.vtp")
    level = source.float("waterLevel", 1e32)
    wave = None
    if abs(level) < 1e31:
        if source.word("wave.type") == "regular":
            wave = RegularWave(source)
        else:
            points, quads = plane(box, level)
            (output / "surface.vtp").write_text(_piece(points, polys=quads))
            static.append("surface.vtp")
    shapes = {name: body_shape(source, name) for name in results.bodies}
    if wave is not None:
        # About a dozen points per wave length, at most 150 along a side.
        side = max(box[1] - box[0], box[3] - box[2])
        grid = int(min(150, max(2, math.ceil(12 * side / wave.wavelength) + 1)))
    entries, scene = [], []
    for r in range(records):
        name = f"tarvo_{r:05d}.vtp"
        (output / name).write_text(polydata(results, r))
        entries.append(f'<DataSet timestep="{times[r]!r}" group="" part="0" file="{name}"/>')
        files = [name]
        if shapes:
            files.append(f"bodies_{r:05d}.vtp")
            (output / files[-1]).write_text(bodies_polydata(results, shapes, times[r]))
        if wave is not None:
            files.append(f"surface_{r:05d}.vtp")
            points, quads = plane(box, lambda x, y: level + wave(x, y, times[r]), grid)
            elevation = points[:, 2] - level
            (output / files[-1]).write_text(_piece(points, polys=quads,
                                                   point_data=[("elevation", elevation, 1,
                                                                "Float64")]))
        scene += [f'<DataSet timestep="{times[r]!r}" group="" part="{p}" file="{f}"/>'
                  for p, f in enumerate(files + static)]
    pvd = output / "tarvo.pvd"
    for path, sets in ((pvd, entries), (output / "scene.pvd", scene)):
        path.write_text("\n".join([
            '<?xml version="1.0"?>',
            '<VTKFile type="Collection" version="0.1" byte_order="LittleEndian">',
            "<Collection>", *sets, "</Collection>", "</VTKFile>", ""]))
    return pvd


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m tarvo.vtk",
                                     description="VTK PolyData series of a tarvo results "
                                                 "directory, for ParaView.")
    parser.add_argument("results", help="results directory")
    parser.add_argument("-o", "--output", help="directory of the VTK files (default RESULTS/vtk)")
    args = parser.parse_args(argv)
    try:
        pvd = write_vtk(args.results, args.output)
    except (OSError, ValueError) as error:
        print(f"tarvo.vtk: {error}")
        return 1
    print(pvd)
    print(pvd.parent / "scene.pvd")
    return 0


if __name__ == "__main__":
    sys.exit(main())
