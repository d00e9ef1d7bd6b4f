"""Plots and the VTK series of a small results directory."""
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np
import pytest

import tarvo
from tarvo.plot import pick_records, upper_end_first
from tarvo.vtk import write_vtk

from resultsFixtures import write_body, write_cable

FIXED = [[(4, 0, 0), (4, 0, 0)]]
ADAPTIVE = [[(4, 0, 0), (4, 0, 0)], [(4, 1, -1), (4, 1, 1), (4, 0, 0)], [(4, 0, 0), (3, 0, 0)]]
TIMES = [0.0, 0.5, 1.0]


@pytest.fixture
def run(tmp_path):
    (tmp_path / "setup.txt").write_text(
        "dimensionNumber = 2;\ncable1.length = 20;\ncable2.length = 20;\n"
        "rigidBody1.vertex = 3;\nwaterLevel = 0;\n")
    (tmp_path / "time.dat").write_text("".join(f"{t}\n" for t in TIMES))
    write_cable(tmp_path, "cable1", TIMES, FIXED, 2, 2, True)
    write_cable(tmp_path, "cable2", TIMES, ADAPTIVE, 2, 2, True)
    write_body(tmp_path, "rigidBody1", [[t, 1, 2, 3, 1, 0, 0, 0] + [0] * 6 for t in TIMES])
    return tmp_path


def test_plot_command_writes_the_pngs(run, tmp_path):
    out = tmp_path / "pngs"
    done = subprocess.run([sys.executable, "-m", "tarvo.plot", str(run), "-o", str(out),
                           "-t", "0.4", "1"], capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    names = sorted(p.name for p in out.iterdir())
    assert names == ["along_line.png", "bodies.png", "end_tension.png", "shapes.png"]
    for p in out.iterdir():
        assert p.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n" and p.stat().st_size > 5000


def test_plot_command_fails_clearly_without_results(tmp_path):
    done = subprocess.run([sys.executable, "-m", "tarvo.plot", str(tmp_path / "none")],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 1 and "does not exist" in done.stdout


@pytest.mark.parametrize("wanted, expected", [
    (None, [0, 2, 4, 7, 9]),        # five spread over ten records
    ([0.26, 100.0], [3, 9]),        # nearest records, past the end -> last
    ([0.3, 0.31], [3]),             # the same record once
])
def test_pick_records(wanted, expected):
    assert pick_records(np.linspace(0, 0.9, 10), wanted) == expected


def test_upper_end(run):
    res = tarvo.read_results(run)
    # The fixture's vertical coordinate grows along the line: the last point is higher.
    assert not upper_end_first(res.cables["cable1"], res)


def test_vtk_series(run, tmp_path):
    pvd = write_vtk(run, tmp_path / "vtk")
    res = tarvo.read_results(run)
    sets = ET.parse(pvd).getroot().findall("./Collection/DataSet")
    assert [float(d.get("timestep")) for d in sets] == TIMES
    for r, entry in enumerate(sets):
        piece = ET.parse(pvd.parent / entry.get("file")).getroot().find("./PolyData/Piece")
        n1, n2 = res.cables["cable1"].points(r), res.cables["cable2"].points(r)
        assert int(piece.get("NumberOfPoints")) == n1 + n2
        assert int(piece.get("NumberOfLines")) == 2

        def array(path, name):
            node = piece.find(f"./{path}/DataArray[@Name='{name}']")
            return np.array(node.text.split(), dtype=float)

        np.testing.assert_array_equal(array("Lines", "offsets"), [n1, n1 + n2])
        np.testing.assert_array_equal(array("Lines", "connectivity"), np.arange(n1 + n2))
        points = array("Points", "Points").reshape(-1, 3)
        # A 2-D run lies in the x-z plane.
        p2 = res.cables["cable2"].position[r, :, :n2]
        np.testing.assert_array_equal(points[n1:, 0], p2[0])
        np.testing.assert_array_equal(points[n1:, 1], 0)
        np.testing.assert_array_equal(points[n1:, 2], p2[1])
        np.testing.assert_allclose(array("PointData", "tension")[:n1],
                                   res.cables["cable1"].tension_magnitude[r])
        velocity = array("PointData", "velocity").reshape(-1, 3)
        np.testing.assert_array_equal(velocity[:n1, 2], res.cables["cable1"].velocity[r, 1])
        np.testing.assert_array_equal(array("PointData", "strain")[n1:],
                                      res.cables["cable2"].strain[r, :n2])
        np.testing.assert_array_equal(array("CellData", "cable"), [0, 1])
