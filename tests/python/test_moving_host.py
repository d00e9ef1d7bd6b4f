"""A Python host whose motion does not start at rest: three 600 m chains on one
fairlead, moved at coupling steps of 0.05 s along x = 8 sin(2 pi 0.01 t) +
1.5 sin(2 pi t / 10), z = -10 + 0.9 sin(2 pi t / 10) (1.4 m/s at t = 0).

The forces from positions alone must change from step to step no more than
those of a host that also sends its velocities (the motion then matches both);
a velocity error that flips sign every step made them jump by ten times that."""
import math

import numpy as np
import pytest

import tarvo
from tarvo.binding import load_library

DECK = """API.bcNames = [bc4];
API.output = {out};
API.reboot = no;
API.staggerTimeFraction = {stagger};
API.syncOutput = 0;
dimensionNumber = 3;
gravity = 1;
waterDensity = 1025.0;
waterLevel = 0.0;
ground.type = springDampGround;
ground.level = -150.0;
ground.stiffness = 3.0e6;
ground.dampingCoeff = 3.09;
time.scheme = RK3;
time.cfl = 0.8;
print.dt = 1.0;
vertexLocations = [1, 540.0, 0.0, -150.0,  2, -270.0, 467.65, -150.0,
                   3, -270.0, -467.65, -150.0,  4, 0.0, 0.0, -10.0];
bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = fixed;
bc2.vertex = 2;
bc3.mode = fixed;
bc3.vertex = 3;
bc4.mode = externalPoint;
bc4.vertex = 4;
cableType1.gamma0 = 110.0;
cableType1.diameter = 0.14;
cableType1.CDn = 1.2;
cableType1.CDt = 0.2;
cableType1.CMn = 1.0;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 5.0e8;
cableType1.materialModel.xi = 2.0e5;
"""

CABLE = """cable{n}.typeNumber = 1;
cable{n}.startVertex = {n};
cable{n}.endVertex = 4;
cable{n}.length = 600.0;
cable{n}.mesh.N = 20;
cable{n}.IC.type = catenary;
"""


def position(t):
    w = 2 * math.pi / 10
    return np.array([8 * math.sin(2 * math.pi * 0.01 * t) + 1.5 * math.sin(w * t), 0.0,
                     -10 + 0.9 * math.sin(w * t)])


def velocity(t):
    w = 2 * math.pi / 10
    return np.array([8 * 2 * math.pi * 0.01 * math.cos(2 * math.pi * 0.01 * t)
                     + 1.5 * w * math.cos(w * t), 0.0, 0.9 * w * math.cos(w * t)])


def forces(directory, library, stagger, with_velocities, dt=0.05, end=10.0):
    directory.mkdir()
    case = directory / "host.m"
    case.write_text(DECK.format(out=directory / "out", stagger=stagger)
                    + "".join(CABLE.format(n=n) for n in (1, 2, 3)))
    out = []
    with tarvo.Instance(case, position(0.0), library=library) as run:
        for k in range(1, int(round(end / dt)) + 1):
            t = k * dt
            if with_velocities:
                out.append(run.solve_with_velocities(position(t), velocity(t), t))
            else:
                out.append(run.solve(position(t), t))
    return np.array(out)


def largest_step_change(F, dt=0.05, start=8.0):
    """Largest change of Fx and of Fz from one coupling step to the next, from start on."""
    late = F[int(round(start / dt)) - 1:]
    return np.abs(np.diff(late, axis=0)).max(axis=0)[[0, 2]]


@pytest.mark.parametrize("stagger", ["0", "0.5"])
def test_forces_of_a_moving_host_do_not_alternate(build_dir, tmp_path, stagger):
    library = load_library(build_dir / "libtarvo.so")
    reference = largest_step_change(forces(tmp_path / "velocities", library, "0", True))
    jumps = largest_step_change(forces(tmp_path / "positions", library, stagger, False))
    assert np.all(reference > 0)
    assert np.all(jumps < 1.5 * reference), (jumps, reference)
