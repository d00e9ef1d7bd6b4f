% Energy of a freely vibrating line: a 100 m line (10 kg/m, EA = 1e6 N) held
% between x = 0 and x = 101 m (strain 0.01) is released at rest from a
% half-sine deflection of 2 m in z and swings for ten periods of its first
% mode (64 s). No gravity, drag, damping or seabed: kinetic plus strain
% energy must stay constant. Units: m, kg, s, N.

dimensionNumber = 3;

time.scheme = RK3;
time.end = 64.0;
time.cfl = 0.8;
print.dt = 0.125;
outputFormat = ascii;

vertexLocations = [1, 0.0, 0.0, 0.0,
                   2, 101.0, 0.0, 0.0];

bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = fixed;
bc2.vertex = 2;

cableType1.gamma0 = 10.0;
cableType1.diameter = 0.05;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1.0e6;

cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.mesh.N = 10;
cable1.IC.type = sine;
cable1.IC.eps0 = 0.01;
cable1.IC.amplitude = 2.0;
cable1.IC.periods = 0.5;
