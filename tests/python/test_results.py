"""Reading results directories: record sizes from the mesh, text and binary
forms, adaptive meshes, arc lengths, bodies and the coupling history."""
import math
import warnings

import numpy as np
import pytest

import tarvo
from tarvo.results import arc_length_of_mesh, gll_points, MeshRecord

from resultsFixtures import value, write_body, write_cable

FIXED = [[(4, 0, 0), (4, 0, 0)]]                     # N = 10
ADAPTIVE = [[(4, 0, 0), (4, 0, 0)],                  # nel 2, N 10
            [(4, 1, -1), (4, 1, 1), (4, 0, 0)],      # first element split: nel 3, N 15
            [(4, 0, 0), (3, 0, 0)]]                  # p lowered: N 9


def make_run(tmp_path, setup, meshes, d=3, q_added=2, binary=True, times=(0.0, 0.5, 1.0),
             print_mode=1):
    (tmp_path / "setup.txt").write_text(setup)
    (tmp_path / "time.dat").write_text("".join(f"{t}\n" for t in times))
    write_cable(tmp_path, "cable1", list(times), meshes, d, q_added, binary, print_mode)
    return tmp_path


def expected_field(records, d, nq, field):
    return np.array([[[value(r, c, i, field) for i in range(nq)] for c in range(d)]
                     for r in range(records)])


@pytest.mark.parametrize("setup, binary, d, q_added", [
    ("cable1.length = 20;\n", True, 3, 2),                                    # all defaults
    ("print.format = ascii;\ncable1.length = 20;\n", False, 3, 2),
    ("outputFormat = txt;\nprint.format = binary;\ndimensionNumber = 2;\n", False, 2, 2),
    ("dimensionNumber = 2;\nnumLib.qPointsAdded = 1;\n", True, 2, 1),
    ("numSet.qPointsAdded = 3;\nprint.format = ascii;\n", False, 3, 3),
    ("numSet.qPointsAdded = 3;\nnumLib.qPointsAdded = 1;\ndimensionNumber = 1;\n", True, 1, 1),
])
def test_fixed_mesh_fields_in_both_forms(tmp_path, setup, binary, d, q_added):
    make_run(tmp_path, setup, FIXED, d=d, q_added=q_added, binary=binary)
    res = tarvo.read_results(tmp_path)
    assert (res.binary, res.dimension, res.q_added) == (binary, d, q_added)
    line = res.cables["cable1"]
    nq = (q_added - 1) * 2 + 10
    assert not line.adaptive and line.n_records == 3
    np.testing.assert_array_equal(line.n_points, [nq] * 3)
    np.testing.assert_array_equal(line.time, [0.0, 0.5, 1.0])
    np.testing.assert_array_equal(res.time, [0.0, 0.5, 1.0])
    for attr, field in [("position", 1), ("velocity", 2), ("tangent", 3), ("tension", 4)]:
        np.testing.assert_array_equal(getattr(line, attr), expected_field(3, d, nq, field))
    np.testing.assert_array_equal(line.strain, expected_field(3, 1, nq, 5)[:, 0, :])
    np.testing.assert_array_equal(line.field("strainRate"), expected_field(3, 1, nq, 6)[:, 0, :])
    np.testing.assert_allclose(line.tension_magnitude,
                               np.linalg.norm(expected_field(3, d, nq, 4), axis=1))
    # State records: 1 + 4 d N values; the modes are the first 3 d N of them.
    assert line.modes.shape == (3, 3, d, 10)
    assert line.modes[2, 1, d - 1, 9] == value(2, 1 * d + d - 1, 9, 9)


@pytest.mark.parametrize("stated", ["ascii", "binary"])
def test_files_in_the_other_form_than_stated_are_still_read(tmp_path, stated):
    # setup.txt names one form, the files hold the other (e.g. copied results).
    make_run(tmp_path, f"print.format = {stated};\n", FIXED, binary=(stated == "ascii"))
    line = tarvo.read_results(tmp_path).cables["cable1"]
    np.testing.assert_array_equal(line.tension, expected_field(3, 3, 12, 4))


def test_adaptive_mesh_record_sizes_and_padding(tmp_path):
    make_run(tmp_path, "print.format = binary;\n", ADAPTIVE)
    line = tarvo.read_results(tmp_path).cables["cable1"]
    assert line.adaptive
    np.testing.assert_array_equal(line.n_points, [12, 18, 11])  # (a - 1) nel + N
    tension = line.tension
    assert tension.shape == (3, 3, 18)
    for r, nq in enumerate([12, 18, 11]):
        np.testing.assert_array_equal(tension[r, :, :nq], expected_field(r + 1, 3, nq, 4)[r])
        assert np.isnan(tension[r, :, nq:]).all()
    assert line.modes.shape == (3, 3, 3, 15)
    assert line.modes[1, 2, 2, 14] == value(1, 8, 14, 9)
    # Arc lengths from the mesh: element lengths 0.5**level * base length.
    np.testing.assert_allclose(line.arc_length(1)[[0, 5, 6, 11, 12, 17]],
                               [0, 5, 5, 10, 10, 20])
    end = line.end_tension()
    np.testing.assert_allclose(end[2], [np.linalg.norm(expected_field(3, 3, 11, 4)[2, :, 0]),
                                        np.linalg.norm(expected_field(3, 3, 11, 4)[2, :, 10])])


def test_adaptive_text_files(tmp_path):
    make_run(tmp_path, "print.format = ascii;\n", ADAPTIVE, binary=False)
    line = tarvo.read_results(tmp_path).cables["cable1"]
    np.testing.assert_array_equal(line.strain[1, :18], expected_field(2, 1, 18, 5)[1, 0])


def test_incomplete_last_binary_record_is_left_out(tmp_path):
    make_run(tmp_path, "", FIXED)
    for f in tmp_path.glob("cable1_*.dat"):
        if f.name != "cable1_mesh.dat":
            data = f.read_bytes()
            f.write_bytes(data[:len(data) - 16])
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        line = tarvo.read_results(tmp_path).cables["cable1"]
        assert line.n_records == 2  # counting needs no values and does not warn
    np.testing.assert_array_equal(line.time, [0.0, 0.5])


def test_text_record_of_the_wrong_size_names_file_and_line(tmp_path):
    make_run(tmp_path, "print.format = ascii;\n", FIXED, binary=False)
    path = tmp_path / "cable1_strain.dat"
    lines = path.read_text().splitlines()
    lines[1] += "\t7"
    path.write_text("\n".join(lines) + "\n")
    with pytest.raises(ValueError, match=r"cable1_strain.dat, line 2: 14 values, expected 13"):
        tarvo.read_results(tmp_path).cables["cable1"].strain


def test_without_point_files(tmp_path):
    make_run(tmp_path, "print.mode = 0;\n", FIXED, print_mode=0)
    line = tarvo.read_results(tmp_path).cables["cable1"]
    assert not line.has_points and line.n_records == 3
    np.testing.assert_array_equal(line.time, [0.0, 0.5, 1.0])
    with pytest.raises(FileNotFoundError, match="print.mode"):
        line.tension


def test_arc_length_file_and_mesh_agree(tmp_path):
    # Two elements of order 4 with one added point, 10 m each: 0 ... 20 m with
    # the element end 10 m repeated.
    mesh = MeshRecord("0\t2\t10\t10\t4\t0\t0\t4\t0\t0")
    s = arc_length_of_mesh(mesh, 1)
    assert s.size == 10 and s[0] == 0 and s[-1] == pytest.approx(20)
    assert s[4] == pytest.approx(10) and s[5] == pytest.approx(10)
    np.testing.assert_allclose(gll_points(5), [-1, -math.sqrt(3 / 7), 0, math.sqrt(3 / 7), 1],
                               atol=1e-14)
    make_run(tmp_path, "numLib.qPointsAdded = 1;\n", [[(4, 0, 0), (4, 0, 0)]], q_added=1)
    (tmp_path / "cable1_sPlot.dat").write_text(
        "0\t" + "\t".join(repr(v + 1.0) for v in s) + "\n")  # shifted: must be the file's
    np.testing.assert_allclose(tarvo.read_results(tmp_path).cables["cable1"].s, s + 1.0)


def test_cable_names_from_the_input(tmp_path):
    make_run(tmp_path, "cableObject1.length = 20;\ncableType1.EA = 1;\n", FIXED)
    write_cable(tmp_path, "cable7", [0.0, 0.5, 1.0], FIXED, 3, 2, True)
    # cableObject1 writes the files of cable1; the files of cable7, which
    # setup.txt does not name, are those of an earlier run in the directory.
    assert list(tarvo.read_results(tmp_path).cables) == ["cable1"]
    # When setup.txt names no cable they are found by their mesh files.
    (tmp_path / "setup.txt").write_text("cableType1.EA = 1;\n")
    write_cable(tmp_path, "cable1", [0.0, 0.5, 1.0], FIXED, 3, 2, True)
    assert list(tarvo.read_results(tmp_path).cables) == ["cable1", "cable7"]


def quaternion_from_rpy(roll, pitch, yaw):
    c = [math.cos(math.radians(a) / 2) for a in (roll, pitch, yaw)]
    s = [math.sin(math.radians(a) / 2) for a in (roll, pitch, yaw)]
    return [c[0] * c[1] * c[2] + s[0] * s[1] * s[2], s[0] * c[1] * c[2] - c[0] * s[1] * s[2],
            c[0] * s[1] * c[2] + s[0] * c[1] * s[2], c[0] * c[1] * s[2] - s[0] * s[1] * c[2]]


def test_body_records(tmp_path):
    angles = [(0, 0, 90), (10, -20, 30), (-45, 5, 170)]
    states = []
    for r, rpy in enumerate(angles):
        states.append([0.1 * r, 1 + r, 2, 3, *quaternion_from_rpy(*rpy), 7, 8, 9, 10, 11, 12])
    (tmp_path / "setup.txt").write_text("rigidBody1.vertex = 2;\nrigidBody1.mass = 1;\n")
    (tmp_path / "time.dat").write_text("0\n0.1\n0.2\n")
    write_body(tmp_path, "rigidBody1", states)
    body = tarvo.read_results(tmp_path).bodies["rigidBody1"]
    np.testing.assert_array_equal(body.time, [0, 0.1, 0.2])
    np.testing.assert_array_equal(body.position[:, 0], [1, 2, 3])
    np.testing.assert_array_equal(body.velocity[2], [7, 8, 9])
    np.testing.assert_array_equal(body.omega[2], [10, 11, 12])
    np.testing.assert_allclose(body.quaternion[0], [math.sqrt(0.5), 0, 0, math.sqrt(0.5)])
    np.testing.assert_allclose(body.rpy, angles, atol=1e-12)
    assert body.records.dtype.names == ("time", "position", "quaternion", "velocity", "omega")


def test_coupling_history(tmp_path):
    (tmp_path / "time.dat").write_text("0\n")
    rows = [[0.0, 0.0, 0.0, 1, 2, 3, 1, 2, 3, 1, 2, 3],
            [0.5, 0.0, 0.0, 1, 2, 3, 1, 2, 3, 4, 5, 6],
            [1.0, 0.5, 0.0, 1, 2, 3, 4, 5, 6, 7, 8, 9]]
    (tmp_path / "APIvalues.dat").write_text(
        "".join("\t".join(repr(float(v)) for v in r) + "\n" for r in rows))
    api = tarvo.read_results(tmp_path).api
    assert api.n_inputs == 3
    np.testing.assert_array_equal(api.time, [0, 0.5, 1])
    np.testing.assert_array_equal(api.t1, [0, 0, 0.5])
    np.testing.assert_array_equal(api.latest[2], [7, 8, 9])
    np.testing.assert_array_equal(api.values[2, 1], [4, 5, 6])  # block of t1


def test_missing_directory_is_a_clear_error(tmp_path):
    with pytest.raises(FileNotFoundError, match="does not exist"):
        tarvo.read_results(tmp_path / "nothing")


def test_to_3d_places_the_coordinates_of_a_2d_run(tmp_path):
    make_run(tmp_path, "dimensionNumber = 2;\n", FIXED, d=2)
    res = tarvo.read_results(tmp_path)
    p = res.to_3d(res.cables["cable1"].position)
    assert p.shape == (3, 3, 12)
    np.testing.assert_array_equal(p[:, 1], 0)
    np.testing.assert_array_equal(p[:, 2], res.cables["cable1"].position[:, 1])


def test_graded_mesh_line_gives_its_own_lengths():
    levels_only = MeshRecord("0\t2\t10\t4\t4\t0\t0\t4\t1\t-1")
    np.testing.assert_array_equal(levels_only.element_lengths(), [4.0, 2.0])
    graded = MeshRecord("0\t2\t10\t4\t4\t0\t0\t4\t0\t0\t3.25\t4.75")
    np.testing.assert_array_equal(graded.element_lengths(), [3.25, 4.75])
    np.testing.assert_allclose(arc_length_of_mesh(graded, 2)[[0, 5, 6, 11]], [0, 3.25, 3.25, 8])
