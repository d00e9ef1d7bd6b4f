"""The ctypes binding against the built libtarvo.so."""
import numpy as np
import pytest

import tarvo
from tarvo.binding import load_library


@pytest.fixture
def library(build_dir):
    return load_library(build_dir / "libtarvo.so")


def coupled_input(directory, source_dir, extra=""):
    """A short examples/catenary.m as a coupled input. Every instance of this
    process uses it: the physical settings are set once per process."""
    case = directory / "coupled.m"
    case.write_text(f"API.output = {directory / 'out'};\nAPI.reboot = no;\n"
                    f"cable1.mesh.N = 5;\n{extra}"
                    + (source_dir / "examples" / "catenary.m").read_text())
    return case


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


def test_instance_life_cycle_and_size_checks(library, source_dir, tmp_path, capfd):
    case = coupled_input(tmp_path, source_dir)
    run = tarvo.Instance(case, [], library=library)
    assert run.is_open and run.n_in == 0
    assert run.number_of_points() == 30  # 5 elements of 6 quadrature points
    points = run.positions()
    assert points.shape == (30, 3)
    # Point-major, from the anchor to the fairlead.
    np.testing.assert_allclose(points[0], [0, 0, -100], atol=1e-3)
    np.testing.assert_allclose(points[-1], [320, 0, -10], atol=1e-3)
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


def test_coupled_set_up_warns_about_unread_keys_but_not_the_api_keys(library, source_dir,
                                                                     tmp_path, capfd):
    case = coupled_input(tmp_path, source_dir, "API.bcNames = [bc2];\nbc2.amplitud = 1;\n")
    # The coupled bc2 takes three input values.
    tarvo.Instance(case, [320.0, 0.0, -10.0], library=library).close()
    warnings = [l for l in capfd.readouterr().out.splitlines() if "is not read by tarvo" in l]
    assert warnings == [f"WARNING: The input key bc2.amplitud on line 5 of {case} is not read "
                        "by tarvo: it has no effect. Is it misspelt?"]


def test_coupled_fairlead_force_and_repeated_steps(library, source_dir, tmp_path):
    # The fairlead of the catenary, held by the caller at its listed location.
    case = coupled_input(tmp_path, source_dir,
                         "API.bcNames = [bc2];\nbc2.mode = externalPoint;\n")
    x = np.array([320.0, 0.0, -10.0])
    with tarvo.Instance(case, x, library=library) as run:
        for step in range(1, 11):
            force = run.solve(x, 0.1 * step)
        # The force on the line at the fairlead is the static catenary's, out
        # of the line: H = 141.28 kN along x, V = 174.83 kN up.
        np.testing.assert_allclose(force / 1e3, [141.28, 0.0, 174.83], rtol=0.02, atol=1e-6)
        # Repeating a step (the previous call's t_prev again) restores its
        # start: the same input gives the same force, another input another.
        moved = run.solve(x + [0.2, 0.0, 0.0], 1.1)
        np.testing.assert_array_equal(run.solve(x + [0.2, 0.0, 0.0], 1.1, t_prev=1.0), moved)
        assert not np.array_equal(run.solve(x, 1.1, t_prev=1.0), moved)
        # Sizes are checked before the library is called.
        with pytest.raises(ValueError, match="x must hold 3 values, not 2"):
            run.solve([1.0, 2.0], 1.2)


def test_host_velocities_and_the_kept_coupled_output(library, source_dir, tmp_path):
    # A fairlead surging from rest, sent with and without its velocity.
    extra = ("API.bcNames = [bc2];\nbc2.mode = externalPoint;\nAPI.syncOutput = 0;\n"
             "print.dt = 0.5;\n")
    runs = {}
    for kind in ("positions", "velocities"):
        directory = tmp_path / kind
        directory.mkdir()
        case = coupled_input(directory, source_dir, extra)
        x0 = np.array([320.0, 0.0, -10.0])
        returned = []
        with tarvo.Instance(case, x0, library=library) as run:
            for step in range(1, 41):
                t = 0.05 * step
                x = x0 + [1.0 - np.cos(0.5 * np.pi * t), 0.0, 0.0]
                v = np.array([0.5 * np.pi * np.sin(0.5 * np.pi * t), 0.0, 0.0])
                if kind == "velocities":
                    returned.append(run.solve_with_velocities(x, v, t))
                else:
                    returned.append(run.solve(x, t))
        runs[kind] = np.array(returned)
        results = tarvo.read_results(directory / "out")
        # Records every print.dt over the whole run, not only at its start.
        np.testing.assert_allclose(results.time, [0.0, 0.5, 1.0, 1.5, 2.0], atol=1e-12)
        # The returned forces are kept, one line per call after the start line.
        output = results.api_output
        assert output.n_outputs == 3
        np.testing.assert_allclose(output.coupling_time[1:], 0.05 * np.arange(1, 41))
        np.testing.assert_allclose(output.values[1:], runs[kind], rtol=1e-14)
        assert results.api.time.size == output.time.size
    # Both describe the same smooth motion: the forces agree closely.
    scale = np.abs(runs["positions"]).max()
    assert np.abs(runs["velocities"] - runs["positions"]).max() < 0.01 * scale
    with tarvo.Instance(coupled_input(tmp_path, source_dir, extra), [320.0, 0.0, -10.0],
                        library=library) as run:
        with pytest.raises(ValueError, match="v must hold 3 values, not 1"):
            run.solve_with_velocities([320.0, 0.0, -10.0], [1.0], 0.05)
def test_errors_raise_tarvo_error_and_leave_the_host_and_other_instances_running(
        library, source_dir, tmp_path):
    def directory(name):
        path = tmp_path / name
        path.mkdir()
        return path

    good = tarvo.Instance(coupled_input(directory("good"), source_dir), library=library)
    cases = [  # input, initial values, message
        (coupled_input(directory("kind"), source_dir, "bc2.mode = sliding;\n"), [],
         "No matching bc mode for sliding"),
        (coupled_input(directory("count"), source_dir,
                       "API.bcNames = [bc2];\nbc2.mode = externalPoint;\n"),
         [320.0, 0.0, -10.0, 1.0], "expected 3 degrees of freedom in api input, but 4"),
        (tmp_path, [], "is not a regular file but a directory"),
    ]
    for case, x0, message in cases:
        with pytest.raises(tarvo.TarvoError, match=message):
            tarvo.Instance(case, x0, library=library)
    bad_dir = directory("bad")
    with pytest.raises(tarvo.TarvoError, match="start time t0 = nan is not a finite number"):
        tarvo.Instance(coupled_input(bad_dir, source_dir), t0=float("nan"), library=library)

    # A step far above the stable one blows the state up inside a solve.
    blow = tarvo.Instance(coupled_input(bad_dir, source_dir, "time.cfl = 0;\ntime.dt = 0.5;\n"),
                          library=library)
    with pytest.raises(tarvo.TarvoError, match="is not finite"):
        for step in range(1, 20):
            blow.solve([], 0.5 * step)
    assert not blow.is_open
    with pytest.raises(RuntimeError, match="closed"):
        blow.solve([], 20.0)
    # The failed instance's files were finalised: every record of time.dat is whole.
    times = (bad_dir / "out" / "time.dat").read_text().splitlines()
    assert times and all(len(line.split()) == 1 for line in times)

    # The good instance goes on; coupling times must increase.
    good.solve([], 0.1)
    with pytest.raises(tarvo.TarvoError, match="coupling times must increase"):
        good.solve([], 0.05)
    assert not good.is_open


def test_body_loads_split_into_forces_and_moments(library, source_dir, tmp_path):
    # The fairlead end of the catenary on a coupled body held at rest (its
    # reference point at the fairlead): the line pulls it down and towards the anchor.
    case = coupled_input(tmp_path, source_dir,
                         "API.bcNames = [bc2];\nbc2.mode = externalRigidBody;\n")
    pose = np.array([320.0, 0.0, -10.0, 0.0, 0.0, 0.0])
    with tarvo.Instance(case, pose, library=library) as run:
        assert run.bodies == [0]
        for step in range(1, 11):
            out = run.solve(pose, 0.1 * step)
        forces, moments = run.body_loads(out)
    assert forces.shape == (1, 3) and moments.shape == (1, 3)
    np.testing.assert_array_equal(forces[0], out[0::2])
    np.testing.assert_array_equal(moments[0], out[1::2])
    # The load on the body is the reverse of the line's pull at the fairlead.
    np.testing.assert_allclose(forces[0] / 1e3, [-141.28, 0.0, -174.83], rtol=0.03, atol=1e-6)
    np.testing.assert_allclose(moments[0], 0.0, atol=1e-3 * np.abs(forces).max())
