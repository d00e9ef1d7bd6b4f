% Transverse vibration of a taut string: a 100 m line (10 kg/m, EA = 1e6 N)
% is held between x = 0 and x = 101 m (strain 0.01, tension 1e4 N) and
% released at rest from a half-sine deflection of 1 cm in z (one half-wave:
% IC.periods = 0.5; the cases also take 1 and 1.5 for modes 2 and 3). No
% gravity, drag or damping. Units: m, kg, s, N.

dimensionNumber = 3;

time.scheme = RK3;
time.end = 20.0;
time.cfl = 0.8;
print.dt = 0.03125;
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
cable1.IC.type = sine;            % length = chord/(1 + eps0) = 100 m
cable1.IC.eps0 = 0.01;
cable1.IC.amplitude = 0.01;
cable1.IC.periods = 0.5;
