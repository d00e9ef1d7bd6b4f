"""End to end: the driver runs a short catenary case in text and in binary
form; the results read back agree with each other, with the run's set-up and
with the static catenary, and the plots and the VTK series are written."""
import subprocess
import sys

import numpy as np
import pytest

import tarvo
from conftest import BUILD_DIR, SOURCE_DIR

# A short version of examples/catenary.m: 5 elements, 1 s.
OVERRIDES = ["time.end", "1.0", "cable1.mesh.N", "5", "print.dt", "0.25"]


@pytest.fixture(scope="module")
def runs(tmp_path_factory):
    base = tmp_path_factory.mktemp("catenary")
    out = {}
    for form in ("ascii", "binary"):
        run = subprocess.run(
            [str(BUILD_DIR / "tarvo"), "-f", str(SOURCE_DIR / "examples" / "catenary.m"),
             "-o", str(base / form), "-addInput", *OVERRIDES, "print.format", form],
            capture_output=True, text=True, timeout=600)
        assert run.returncode == 0, run.stdout[-2000:]
        out[form] = tarvo.read_results(base / form)
    return out


def test_text_and_binary_results_agree(runs):
    text, binary = runs["ascii"], runs["binary"]
    assert (text.binary, binary.binary) == (False, True)
    np.testing.assert_array_equal(text.time, [0, 0.25, 0.5, 0.75, 1.0])
    a, b = text.cables["cable1"], binary.cables["cable1"]
    np.testing.assert_array_equal(a.time, text.time)
    assert a.n_points.tolist() == [30] * 5  # 5 elements of order 4, 2 added points
    for field in ("position", "velocity", "tangent", "tension", "strain", "strain_rate"):
        np.testing.assert_allclose(getattr(a, field), getattr(b, field), rtol=1e-14, atol=1e-9)
    np.testing.assert_allclose(a.modes, b.modes, rtol=1e-14, atol=1e-12)


def test_results_match_the_set_up(runs):
    line = runs["binary"].cables["cable1"]
    # The ends follow the vertices (anchor fixed, fairlead surging in x) to
    # within the weakly imposed end values of the coarse mesh (mm to cm here).
    np.testing.assert_allclose(line.position[:, :, 0], [[0, 0, -100]] * 5, atol=1e-2)
    np.testing.assert_allclose(line.position[:, 1:, -1], [[0, -10]] * 5, atol=1e-2)
    np.testing.assert_allclose(line.position[:, 0, -1],
                               320 + 5 * np.sin(2 * np.pi * 0.1 * line.time), atol=1e-2)
    s = line.s
    assert s[0] == 0 and s[-1] == pytest.approx(350) and np.all(np.diff(s) >= 0)
    # Static state: the elastic catenary's fairlead tension 224.777 kN and the
    # horizontal tension 141.280 kN at the anchor.
    anchor, fairlead = line.end_tension()[0] / 1e3
    assert fairlead == pytest.approx(224.777, rel=2e-3)
    assert anchor == pytest.approx(141.280, rel=2e-3)


def test_plots_and_vtk_of_a_run(runs, tmp_path):
    directory = str(runs["ascii"].directory)
    for module in ("tarvo.plot", "tarvo.vtk"):
        done = subprocess.run([sys.executable, "-m", module, directory, "-o",
                               str(tmp_path / module)], capture_output=True, text=True,
                              timeout=300)
        assert done.returncode == 0, done.stdout + done.stderr
    assert len(list((tmp_path / "tarvo.plot").glob("*.png"))) == 4
    assert len(list((tmp_path / "tarvo.vtk").glob("tarvo_*.vtp"))) == 5
    # The scene: the fixed anchor, the seabed and the still water surface.
    assert sorted(p.name for p in (tmp_path / "tarvo.vtk").glob("[!t]*.vtp")) == \
        ["anchors.vtp", "seabed.vtp", "surface.vtp"]
