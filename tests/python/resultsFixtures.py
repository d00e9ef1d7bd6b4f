"""Writers of small results directories in the layouts of the simulation's
result files, with values that encode record, component and point, so that
a reader that mixes them up is caught."""
import struct

import numpy as np


def value(record, component, point, field=0):
    return 1000.0 * field + 100.0 * record + 10.0 * component + 0.5 * point


def write_record(f, binary, values):
    if binary:
        f.write(struct.pack("<%dd" % len(values), *values))
    else:
        f.write(("\t".join(repr(float(v)) for v in values) + "\n").encode())


def mesh_line(t, elements, base_length):
    """elements: list of (P, global level, local level)."""
    N = sum(p + 1 for p, _, _ in elements)
    fields = [repr(t), str(len(elements)), str(N), repr(base_length)]
    for p, g, l in elements:
        fields += [str(p), str(g), str(l)]
    return "\t".join(fields) + "\n"


def write_cable(directory, name, times, meshes, d, q_added, binary, print_mode=1):
    """meshes: one element list for a fixed mesh or one per record."""
    adaptive = len(meshes) > 1
    with open(directory / f"{name}_mesh.dat", "w") as f:
        for r, elements in enumerate(meshes):
            f.write(mesh_line(times[r], elements, 10.0))
    files = {"": None}
    if print_mode == 1:
        files.update({"_position": (d, 1), "_velocity": (d, 2), "_tangent": (d, 3),
                      "_tension": (d, 4), "_strain": (1, 5), "_strainRate": (1, 6)})
    for suffix, layout in files.items():
        with open(directory / f"{name}{suffix}.dat", "wb") as f:
            for r, t in enumerate(times):
                elements = meshes[r if adaptive else 0]
                N = sum(p + 1 for p, _, _ in elements)
                nq = (q_added - 1) * len(elements) + N
                if layout is None:
                    body = [value(r, b, i, 9) for b in range(4 * d) for i in range(N)]
                else:
                    comps, field = layout
                    body = [value(r, c, i, field) for c in range(comps) for i in range(nq)]
                write_record(f, binary, [t] + body)


def write_body(directory, name, states):
    """states: (records, 14) array: time then 13 state values."""
    with open(directory / f"{name}.dat", "wb") as f:
        for row in np.asarray(states, dtype=float):
            f.write(struct.pack("<14d", *row))
