"""The coupling examples of examples/coupled: the Fortran program (through the
interface module) and the Python script (through the ctypes binding) drive
the same instance with the same fairlead motion, so they must print the same
forces; the coupling history shows the positions they handed over."""
import math
import os
import subprocess
import sys

import numpy as np
import pytest

import tarvo
from conftest import BUILD_DIR, SOURCE_DIR

INPUT = SOURCE_DIR / "examples" / "coupled" / "fairlead.m"
END = "2"


def table(stdout):
    """The example's force table: (t, Fx, Fy, Fz, |F|) per printed line."""
    rows = []
    for line in stdout.splitlines():
        fields = line.split()
        if len(fields) == 5:
            try:
                rows.append([float(v) for v in fields])
            except ValueError:
                pass
    return np.array(rows)


@pytest.fixture(scope="module")
def outputs(tmp_path_factory):
    runs = {}
    commands = {
        "fortran": [str(BUILD_DIR / "coupled_fairlead_f"), str(INPUT), END],
        "python": [sys.executable, str(SOURCE_DIR / "examples" / "coupled" / "fairlead.py"),
                   str(INPUT), END],
    }
    for name, command in commands.items():
        if name == "fortran" and not os.path.exists(command[0]):
            continue
        work = tmp_path_factory.mktemp(name)
        done = subprocess.run(command, cwd=work, capture_output=True, text=True, timeout=600)
        assert done.returncode == 0, done.stdout[-3000:]
        runs[name] = (table(done.stdout), work / "fairleadResults")
    return runs


def test_python_example_prints_a_force_every_second(outputs):
    forces, results = outputs["python"]
    np.testing.assert_array_equal(forces[:, 0], [1.0, 2.0])
    np.testing.assert_allclose(forces[:, 4], np.linalg.norm(forces[:, 1:4], axis=1), atol=2e-3)
    assert (forces[:, 4] > 0).all()
    # The history holds the fairlead position handed over at every coupling time.
    api = tarvo.read_results(results).api
    t = api.time[1:]
    np.testing.assert_allclose(t, np.arange(1, 21) * 0.1, atol=1e-12)
    expected = np.stack([320 + 5 * (1 - np.cos(2 * math.pi * 0.1 * t)), 0 * t, -10 + 0 * t], axis=1)
    np.testing.assert_allclose(api.latest[1:], expected, atol=1e-12)


def test_fortran_and_python_examples_agree(outputs):
    if "fortran" not in outputs:
        pytest.skip("no Fortran compiler: the Fortran example is not built")
    np.testing.assert_array_equal(outputs["fortran"][0], outputs["python"][0])
