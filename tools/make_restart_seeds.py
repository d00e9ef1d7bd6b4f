#!/usr/bin/env python3
"""Writes the seeds of the restart fuzz target (fuzz/corpus/restart): results
directories of short runs of a line to a point buoy, in text and binary form and
with each scheme family, packed as the target reads them (per file: one byte
that picks it, four bytes of length, little-endian, then its bytes).

Usage: tools/make_restart_seeds.py build/tarvo
"""
import pathlib
import struct
import subprocess
import sys
import tempfile

# The order of tarvoFuzz::restartFiles (fuzz/fuzzTargets.cpp).
FILES = ["setup.txt", "time.dat", "cable1.dat", "cable1_mesh.dat", "cable1_position.dat",
         "cable1_velocity.dat", "cable1_tangent.dat", "cable1_tension.dat", "cable1_strain.dat",
         "cable1_strainRate.dat", "rb1.dat", "AB3history.dat"]

DECK = """dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
time.scheme = {scheme};
time.end = 0.2;
time.cfl = 0.2;
print.dt = 0.1;
print.format = {form};
vertexLocations = [1, 0.0, 0.0, -50.0, 2, 6.0, 0.0, -20.4];
bc1.mode = fixed;
bc1.vertex = 1;
rb1.type = point;
rb1.vertex = 2;
rb1.mass = 200.0;
rb1.volume = 1.0;
rb1.CD = 1.0;
rb1.CM = 0.5;
cableType1.gamma0 = 10.0;
cableType1.diameter = 0.05;
cableType1.CDn = 1.2;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1.0e6;
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 30.0;
cable1.mesh.N = 2;
cable1.IC.type = preStrain;
"""


def pack(directory, first):
    out = bytearray([first])
    for index, name in enumerate(FILES):
        path = directory / name
        if path.exists():
            data = path.read_bytes()
            out += bytes([index]) + struct.pack("<I", len(data)) + data
    return bytes(out)


def main():
    driver = pathlib.Path(sys.argv[1]).resolve()
    target = pathlib.Path(__file__).resolve().parent.parent / "fuzz" / "corpus" / "restart"
    target.mkdir(parents=True, exist_ok=True)
    for scheme, form in [("RK3", "ascii"), ("AB3", "binary")]:
        with tempfile.TemporaryDirectory() as tmp:
            tmp = pathlib.Path(tmp)
            (tmp / "case.m").write_text(DECK.format(scheme=scheme, form=form))
            subprocess.run([str(driver), "-f", "case.m", "-o", "r"], cwd=tmp, check=True,
                           stdout=subprocess.DEVNULL)
            for first, suffix in [(0, "last"), (1, "startTime")]:
                name = f"{scheme}-{form}-{suffix}.bin"
                (target / name).write_bytes(pack(tmp / "r", first))


if __name__ == "__main__":
    main()
