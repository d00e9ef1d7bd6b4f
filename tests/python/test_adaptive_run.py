"""End to end on an adaptive line (examples/snap.m): the mesh changes from
record to record, in text and in binary files."""
import subprocess

import numpy as np
import pytest

import tarvo
from tarvo.results import arc_length_of_mesh
from conftest import BUILD_DIR, SOURCE_DIR


@pytest.fixture(scope="module")
def runs(tmp_path_factory):
    base = tmp_path_factory.mktemp("snap")
    out = {}
    for form in ("ascii", "binary"):
        run = subprocess.run(
            [str(BUILD_DIR / "tarvo"), "-f", str(SOURCE_DIR / "examples" / "snap.m"),
             "-o", str(base / form), "-addInput", "time.end", "0.05", "print.format", form],
            capture_output=True, text=True, timeout=600)
        assert run.returncode == 0, run.stdout[-2000:]
        out[form] = tarvo.read_results(base / form)
    return out


def test_adaptive_records_in_both_forms(runs):
    a, b = runs["ascii"].cables["cable1"], runs["binary"].cables["cable1"]
    assert a.adaptive and a.n_records == 6
    assert len(set(a.n_points.tolist())) > 1  # the mesh did change
    np.testing.assert_array_equal(a.n_points, b.n_points)
    np.testing.assert_array_equal(a.time, runs["ascii"].time)
    for field in ("position", "tension", "strain", "velocity"):
        x, y = getattr(a, field), getattr(b, field)
        np.testing.assert_array_equal(np.isnan(x), np.isnan(y))
        np.testing.assert_allclose(x, y, rtol=1e-14, atol=1e-9, equal_nan=True)
    for r in range(a.n_records):
        nq = a.points(r)
        assert np.isfinite(a.tension[r, :, :nq]).all() and np.isnan(a.tension[r, :, nq:]).all()
        # The arc lengths of the file follow the mesh of the same record.
        np.testing.assert_allclose(a.arc_length(r), arc_length_of_mesh(a.mesh(r), 2),
                                   atol=1e-3)
        # Points of one record run along the line: the anchor end first.
        assert a.position[r, 0, 0] < a.position[r, 0, nq - 1]
