"""The ctypes binding against the built libtarvo.so."""
import numpy as np
import pytest

import tarvo
from tarvo.binding import load_library


@pytest.fixture
def library(build_dir):
    return load_library(build_dir / "libtarvo.so")


def test_instance_numbers_that_are_not_open(library, capfd):
    assert library.number_of_points(-1) == -1
    assert not library.is_open(-1) and not library.is_open(1000)
    assert "WARNING: No tarvo index -1 available. Nothing to be done." in capfd.readouterr().out


def test_library_found_next_to_the_source_tree():
    # The package lies in python/ of the source tree whose build/ holds the library.
    assert load_library().number_of_points(-1) == -1


def test_missing_library_is_a_clear_error(tmp_path):
    with pytest.raises(OSError, match="libtarvo.so not found"):
        load_library(tmp_path / "libtarvo.so")


def test_instance_life_cycle_and_size_checks(library, tmp_path, capfd):
    case = tmp_path / "case.m"
    case.write_text(f"API.output = {tmp_path / 'out'};\nAPI.reboot = no;\n")
    run = tarvo.Instance(case, [], library=library)
    assert run.is_open and run.n_in == 0
    assert run.number_of_points() >= 0
    assert run.positions().shape == (run.number_of_points(), 3)
    with pytest.raises(ValueError, match="x must hold 0 values, not 3"):
        run.solve([1.0, 2.0, 3.0], 1.0)
    with pytest.raises(ValueError, match="density must hold"):
        run.set_flow(np.zeros((run.number_of_points(), 3)),
                     np.zeros((run.number_of_points(), 3)), np.zeros(7), 0.0)
    with run:
        pass
    assert not run.is_open
    run.close()  # a second close does nothing
    assert "already been closed" not in capfd.readouterr().out
    with pytest.raises(RuntimeError, match="closed"):
        run.positions()
    with tarvo.Instance(case, library=library) as second:
        assert second.index == run.index + 1  # numbers are not reused
