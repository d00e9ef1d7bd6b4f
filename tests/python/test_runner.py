"""tarvo.run, tarvo.static and tarvo.offset_curve against the driver, and the
package installed with pip from the source tree."""
import math
import os
import shutil
import subprocess
import sys

import numpy as np
import pytest

import tarvo
from conftest import BUILD_DIR, SOURCE_DIR
from tarvo.runner import input_text, override_arguments

sys.path.insert(0, str(SOURCE_DIR / "validation"))
from catenary.reference import Grounded  # noqa: E402

CASE = SOURCE_DIR / "examples" / "catenary.m"
DRIVER = BUILD_DIR / "tarvo"
# The line of examples/catenary.m: submerged weight per metre, EA, anchor to fairlead.
W = (110.0 - 1000.0 * math.pi * 0.14 ** 2 / 4) * 9.81
EA, LENGTH, X, Z = 5.0e8, 350.0, 320.0, 90.0


@pytest.mark.parametrize("value, text", [
    (3, "3"), (-2.5, "-2.5"), (1e-7, "1e-07"), (True, "1"), (np.float64(0.1), "0.1"),
    ([5, 0.0, -1], "[5, 0.0, -1]"), (np.array([[1.0, 2.0], [3.0, 4.0]]), "[1.0, 2.0, 3.0, 4.0]"),
    ("RK3", "RK3"), ([[1, 2], (3,)], "[1, 2, 3]"),
    (["dirichlet", "neumann"], "[dirichlet, neumann]"),
])
def test_values_in_the_input_language(value, text):
    assert input_text(value) == text


@pytest.mark.parametrize("overrides, message", [
    ({"time end": 1}, "not an input key"),
    ({"a": "two words"}, "a: 'two words' is not one word"),
    ({"a": "x;y"}, "not one word"),
    ({"a": float("nan")}, "not a finite number"),
    ({"a": None}, "no form in the input language"),
    ({"a": [1, 2j]}, "no form in the input language"),
])
def test_bad_overrides_are_refused(overrides, message):
    with pytest.raises(ValueError, match=message):
        override_arguments(overrides)


def test_run_passes_overrides_and_returns_the_results(tmp_path):
    res = tarvo.run(CASE, out=tmp_path / "r", driver=DRIVER, time__end=0.5, print__dt=0.25,
                    **{"cable1.mesh.N": 5, "print.format": "binary"})
    np.testing.assert_allclose(res.time, [0, 0.25, 0.5])
    assert res.binary and res.input.int("cable1.mesh.N") == 5
    assert res.cables["cable1"].n_points.tolist() == [30] * 3
    assert "simulation ended at t = 0.5 s." in res.console


@pytest.mark.parametrize("overrides, message", [
    ({"cable1.IC.type": "bogus"},
     "Unknown initial condition solver type defined in cable1.IC.type = bogus\nChoices are:"),
    ({"wave.type": "regular"}, "Cannot find value of wave.amplitude in input file."),
    ({"wave.type": "regular", "wave.amplitude": 1, "wave.k": [0, 0]},
     "FATAL ERROR\nwave.k must not be the zero vector."),
])
def test_failed_run_raises_with_the_drivers_message(tmp_path, overrides, message):
    with pytest.raises(tarvo.RunError) as failure:
        tarvo.run(CASE, out=tmp_path / "r", driver=DRIVER, time__end=0, **overrides)
    error = failure.value
    assert error.returncode == 1 and error.directory == tmp_path / "r"
    assert str(error).startswith(f"tarvo run of {CASE} failed (exit status 1): ")
    assert message in str(error) and message in error.message
    assert "Terminating" not in error.message and message.split("\n")[-1] in error.output


def test_missing_input_and_driver_are_named(tmp_path):
    with pytest.raises(FileNotFoundError, match="missing.m"):
        tarvo.run(tmp_path / "missing.m", driver=DRIVER)
    with pytest.raises(FileNotFoundError, match="no tarvo driver found"):
        tarvo.run(CASE, driver=tmp_path / "none")


def test_static_table_matches_the_elastic_catenary(tmp_path):
    table = tarvo.static(CASE, out=tmp_path / "s", driver=DRIVER)
    reference = Grounded(LENGTH, W, EA, X, Z)
    assert [(r["line"], r["end"], r["vertex"]) for r in table] == \
        [("cable1", "start", 1), ("cable1", "end", 2)]
    anchor, fairlead = table
    # The line pulls the anchor towards the fairlead and the fairlead back and down.
    np.testing.assert_allclose(anchor["force"], [reference.H, 0, 0], rtol=1e-3, atol=20)
    np.testing.assert_allclose(fairlead["force"], [-reference.H, 0, -reference.V], rtol=1e-3)
    assert fairlead["tension"] == pytest.approx(math.hypot(reference.H, reference.V), rel=1e-3)
    # The table is the start record of the run's own files.
    res = tarvo.read_results(tmp_path / "s")
    np.testing.assert_array_equal(res.time, [0.0])
    np.testing.assert_allclose(table.column("tension"), res.cables["cable1"].end_tension()[0])
    assert "vertex" in str(table).splitlines()[0]
    table.to_csv(tmp_path / "table.csv")
    assert (tmp_path / "table.csv").read_text().startswith("line,end,vertex,tension,fx")


def test_static_starts_where_the_input_starts(tmp_path):
    # Started at t = 2 s, the surging fairlead is at 320 + 5 sin(0.4 pi) m: the
    # record of that instant is the table, with the catenary through that point.
    table = tarvo.static(CASE, out=tmp_path / "s", driver=DRIVER, **{"time.start": 2.0})
    np.testing.assert_array_equal(tarvo.read_results(tmp_path / "s").time, [2.0])
    x = X + 5 * math.sin(0.4 * math.pi)
    assert table[1]["position"][0] == pytest.approx(x, abs=1e-2)
    reference = Grounded(LENGTH, W, EA, x, Z)
    assert table[1]["tension"] == pytest.approx(math.hypot(reference.H, reference.V), rel=1e-3)


def test_offset_curve_follows_the_elastic_catenary(tmp_path):
    offsets = [-20.0, -10.0, 0.0, 5.0]
    curve = tarvo.offset_curve(CASE, 2, offsets, [2.0, 0, 0], out=tmp_path / "c", driver=DRIVER,
                               jobs=2)
    np.testing.assert_array_equal(curve.offsets, offsets)
    np.testing.assert_array_equal(curve.direction, [1, 0, 0])
    np.testing.assert_allclose(curve.position[:, 0], X + np.array(offsets), atol=1e-2)
    expected = [Grounded(LENGTH, W, EA, X + o, Z).H for o in offsets]
    np.testing.assert_allclose(curve.restoring, expected, rtol=2e-3)
    assert np.all(np.diff(curve.restoring) > 0)
    # One case directory per offset, and the table of cases in the sweep's form:
    # the sweep makes the same static cases of it.
    assert sorted(p.name for p in (tmp_path / "c").iterdir()) == \
        ["case001", "case002", "case003", "case004", "offsets.csv"]
    done = subprocess.run([sys.executable, str(SOURCE_DIR / "tools" / "sweep"), "generate",
                           str(CASE), str(tmp_path / "c" / "offsets.csv"), "-d",
                           str(tmp_path / "sweep")], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stdout + done.stderr
    for n, offset in enumerate(offsets, start=1):
        generated = tarvo.InputFile(tmp_path / "sweep" / f"case{n:03d}.m")
        ran = tarvo.read_results(tmp_path / "c" / f"case{n:03d}").input
        for key in ("time.end", "print.mode", "cable1.length"):
            assert generated.float(key) == ran.float(key)
        assert generated.floats("vertexLocations") == ran.floats("vertexLocations") == \
            [1, 0, 0, -100, 2, X + offset, 0, -10]


@pytest.mark.parametrize("vertex, direction, message", [
    (7, [1, 0, 0], "vertex 7 is not in vertexLocations"),
    (2, [0, 0, 0], "non-zero vector"),
])
def test_offset_curve_refuses_bad_arguments(vertex, direction, message):
    with pytest.raises(ValueError, match=message):
        tarvo.offset_curve(CASE, vertex, [0.0], direction, driver=DRIVER)


def test_pip_installs_the_package_that_finds_the_build_tree(tmp_path):
    if subprocess.run([sys.executable, "-m", "pip", "--version"],
                      capture_output=True).returncode != 0:
        pytest.skip("pip is not installed")
    # A copy of the package sources, so that the source tree gets no build files.
    shutil.copytree(SOURCE_DIR / "python", tmp_path / "src",
                    ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    env = {**os.environ, "TARVO_BUILD_DIR": str(BUILD_DIR)}
    env.pop("PYTHONPATH", None)
    done = subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation",
                           "--no-deps", "--no-index", "--target", str(tmp_path / "site"),
                           str(tmp_path / "src")], env=env, capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    env = {**os.environ, "PYTHONPATH": str(tmp_path / "site")}
    env.pop("TARVO_DRIVER", None)
    # A sanitized library loads only into a process with the sanitizer runtime: there the
    # test takes the first library file the package finds instead of loading it.
    find = ("from tarvo import binding; import pathlib; "
            "print(next(str(p) for p in binding._candidates() if pathlib.Path(p).exists()))"
            if os.environ.get("TARVO_SANITIZED") else "print(tarvo.load_library().path)")
    script = "import tarvo, sys; print(tarvo.__file__); print(tarvo.find_driver()); " + find
    done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, env=env,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    package, driver, library = done.stdout.split()
    assert package.startswith(str(tmp_path / "site"))
    assert driver == str(DRIVER.resolve())
    assert library == str(BUILD_DIR / "libtarvo.so")
