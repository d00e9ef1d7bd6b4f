"""Plots and the VTK series of a small results directory."""
import math
import subprocess
import sys
import types
import xml.etree.ElementTree as ET

import numpy as np
import pytest

import tarvo
from tarvo.plot import pick_records, plot_shapes, tension_envelope, upper_end_first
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
    assert names == ["along_line.png", "bodies.png", "end_tension.png", "shapes.png",
                     "tension_envelope.png"]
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


def test_tension_envelope(run):
    # Point by point over the records, whichever record holds the extreme.
    fixed = types.SimpleNamespace(adaptive=False, s=np.array([0.0, 1.0, 2.0]),
                                  tension_magnitude=np.array([[1.0, 5, 3], [2, 4, 6]]))
    s, least, greatest = tension_envelope(fixed)
    np.testing.assert_array_equal(s, [0, 1, 2])
    np.testing.assert_array_equal(least, [1, 4, 3])
    np.testing.assert_array_equal(greatest, [2, 5, 6])
    res = tarvo.read_results(run)
    # An adaptive line: every record, interpolated in s, lies inside the envelope.
    line = res.cables["cable2"]
    s, least, greatest = tension_envelope(line)
    assert s[0] == 0 and s[-1] == pytest.approx(np.nanmax(line.s))
    for r in range(line.n_records):
        nq = line.points(r)
        values = np.interp(s, line.arc_length(r), line.tension_magnitude[r, :nq])
        assert np.all(least <= values) and np.all(values <= greatest)


def test_shapes_draw_the_seabed_and_keep_the_legend_off_the_lines(run):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    with open(run / "setup.txt", "a") as f:
        f.write("ground.level = -50;\n")
    res = tarvo.read_results(run)
    fig = plot_shapes(res, plt, [0, 2])
    side = fig.axes[0]
    seabed = [l for l in side.get_lines() if l.get_label() == "seabed"]
    assert len(seabed) == 1 and list(seabed[0].get_ydata()) == [-50, -50]
    fig.canvas.draw()
    renderer = fig.canvas.get_renderer()
    legends = [a.get_legend() for a in fig.axes if a.get_legend() is not None]
    assert len(legends) == 1
    box = legends[0].get_window_extent(renderer)
    for ax in fig.axes[:2]:
        assert not box.overlaps(ax.get_window_extent(renderer))
    labels = [t.get_text() for t in legends[0].get_texts()]
    assert "seabed" in labels and "cable1, t = 0 s" in labels
    plt.close(fig)


SCENE_TIMES = [0.0, 2.0]


@pytest.fixture
def scene(tmp_path):
    """Two records of one 3-D line from an anchor, a tilted cylinder body, a
    seabed and a regular wave."""
    (tmp_path / "setup.txt").write_text(
        "gravity = 1;\nwaterLevel = 1.5;\nground.level = -40;\n"
        "vertexLocations = [1, -30, 4, -40, 2, 0, 0, -5, 3, 9, 9, 9];\n"
        "bc1.mode = fixed;\nbc1.vertex = 1;\nbc2.mode = sine;\nbc2.vertex = 3;\n"
        "wave.type = regular;\nwave.amplitude = 2;\nwave.k = [0.06, 0.08];\n"
        "wave.phase = 30;\n"
        "cable1.startVertex = 1;\ncable1.endVertex = 2;\n"
        "rigidBody1.type = cylinder;\nrigidBody1.vertex = 2;\nrigidBody1.volume = 12;\n"
        "rigidBody1.height = 3;\nrigidBody1.cob = 0.5;\n")
    (tmp_path / "time.dat").write_text("".join(f"{t}\n" for t in SCENE_TIMES))
    write_cable(tmp_path, "cable1", SCENE_TIMES, FIXED, 3, 2, True)
    # Turned by 90 degrees about x: the body z axis points along -y.
    q = [math.cos(math.pi / 4), math.sin(math.pi / 4), 0, 0]
    write_body(tmp_path, "rigidBody1", [[t, 1.0, 2.0, -4.0 + t] + q + [0] * 6
                                        for t in SCENE_TIMES])
    return tmp_path


def _piece(path):
    piece = ET.parse(path).getroot().find("./PolyData/Piece")

    def array(name):
        node = piece.find(f".//DataArray[@Name='{name}']")
        return None if node is None else np.array(node.text.split(), dtype=float)

    return piece, array


def test_vtk_scene(scene, tmp_path):
    write_vtk(scene, tmp_path / "vtk")
    out = tmp_path / "vtk"
    res = tarvo.read_results(scene)
    sets = ET.parse(out / "scene.pvd").getroot().findall("./Collection/DataSet")
    assert [(float(d.get("timestep")), d.get("part"), d.get("file")) for d in sets] == [
        (t, str(p), f) for r, t in enumerate(SCENE_TIMES) for p, f in enumerate(
            [f"tarvo_{r:05d}.vtp", f"bodies_{r:05d}.vtp", f"surface_{r:05d}.vtp",
             "anchors.vtp", "seabed.vtp"])]
    # The anchor: only the fixed vertex, at its listed location.
    piece, array = _piece(out / "anchors.vtp")
    assert piece.get("NumberOfVerts") == "1"
    np.testing.assert_array_equal(array("Points"), [-30, 4, -40])
    np.testing.assert_array_equal(array("vertex"), [1])
    # The seabed: flat at ground.level and under every line point and body.
    positions = res.cables["cable1"].position
    _, array = _piece(out / "seabed.vtp")
    seabed = array("Points").reshape(-1, 3)
    np.testing.assert_array_equal(seabed[:, 2], -40)
    for c in (0, 1):
        assert seabed[:, c].min() < min(positions[:, c].min(), 1) \
            and seabed[:, c].max() > max(positions[:, c].max(), 2)
    # The water surface follows the regular wave; omega from the dispersion
    # relation at the depth 41.5 m.
    k = math.hypot(0.06, 0.08)
    omega = math.sqrt(9.81 * k * math.tanh(k * 41.5))
    for r, t in enumerate(SCENE_TIMES):
        _, array = _piece(out / f"surface_{r:05d}.vtp")
        p = array("Points").reshape(-1, 3)
        assert len(p) > 100
        eta = 2 * np.cos(0.06 * p[:, 0] + 0.08 * p[:, 1] - omega * t + math.radians(30))
        np.testing.assert_allclose(p[:, 2], 1.5 + eta, atol=1e-12)
        np.testing.assert_allclose(array("elevation"), eta, atol=1e-12)
    # The body: a closed cylinder of diameter 2 sqrt(V / (pi h)) and height 3
    # around its turned axis, from cob - h/2 to cob + h/2.
    for r, t in enumerate(SCENE_TIMES):
        piece, array = _piece(out / f"bodies_{r:05d}.vtp")
        p = array("Points").reshape(-1, 3) - [1.0, 2.0, -4.0 + t]
        np.testing.assert_allclose(np.hypot(p[:, 0], p[:, 2]), math.sqrt(12 / (math.pi * 3)))
        np.testing.assert_allclose(sorted(set(np.round(-p[:, 1], 9))), [-1.0, 2.0])
        assert int(piece.get("NumberOfPolys")) == 24 + 2
        np.testing.assert_array_equal(array("body"), [0] * 26)


def test_vtk_scene_of_a_still_sea_and_a_point_body(run, tmp_path):
    write_vtk(run, tmp_path / "vtk")
    out = tmp_path / "vtk"
    files = {d.get("file") for d in
             ET.parse(out / "scene.pvd").getroot().findall("./Collection/DataSet")}
    # No seabed key, no fixed condition: neither file; one flat surface for all records.
    assert files == {f"{kind}_{r:05d}.vtp" for kind in ("tarvo", "bodies")
                     for r in range(3)} | {"surface.vtp"}
    _, array = _piece(out / "surface.vtp")
    np.testing.assert_array_equal(array("Points").reshape(-1, 3)[:, 2], 0)
    # The point body (no volume given) as a sphere around its position.
    _, array = _piece(out / "bodies_00001.vtp")
    radius = np.linalg.norm(array("Points").reshape(-1, 3) - [1, 2, 3], axis=1)
    np.testing.assert_allclose(radius, 0.5)
