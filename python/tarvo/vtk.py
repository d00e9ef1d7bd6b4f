"""VTK export of a tarvo results directory, for ParaView.

    python3 -m tarvo.vtk RESULTS [-o DIR]

writes into DIR (default RESULTS/vtk) one PolyData file tarvo_<record>.vtp
per output instant (ASCII XML) and the collection tarvo.pvd with the times;
open tarvo.pvd in ParaView. Every line is one poly-line cell through its
quadrature points (x, y, z in metres; a 2-D run lies in the x-z plane), with
the point data tension [N] (magnitude), tensionVector [N], strain [-],
velocity [m/s] and s (arc length, m), and the cell data cable (the line's
number in the order of the input, from 0).
"""

import argparse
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


def write_vtk(directory, output=None):
    """Writes the .vtp files and the .pvd collection; returns the .pvd path."""
    results = read_results(directory)
    results.cables = {n: l for n, l in results.cables.items() if l.has_points}
    if not results.cables:
        raise ValueError(f"no point-wise line results in {directory}")
    output = pathlib.Path(output) if output else results.directory / "vtk"
    output.mkdir(parents=True, exist_ok=True)
    records = min(line.n_records for line in results.cables.values())
    times = next(iter(results.cables.values())).time
    entries = []
    for r in range(records):
        name = f"tarvo_{r:05d}.vtp"
        (output / name).write_text(polydata(results, r))
        entries.append(f'<DataSet timestep="{times[r]!r}" group="" part="0" file="{name}"/>')
    pvd = output / "tarvo.pvd"
    pvd.write_text("\n".join([
        '<?xml version="1.0"?>',
        '<VTKFile type="Collection" version="0.1" byte_order="LittleEndian">',
        "<Collection>", *entries, "</Collection>", "</VTKFile>", ""]))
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
    return 0


if __name__ == "__main__":
    sys.exit(main())
