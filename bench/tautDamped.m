% A taut, strongly damped line for the implicit scheme's benchmark: 10 m of
% 10 kg/m between fixed ends 10.1 m apart (pre-strained 1 %), EA 1e6 N and
% internal damping xi 1e3 N s, released from a half-sine deflection of 0.5 m,
% no gravity. On 120 elements of order 4 the damping limit binds the explicit
% step far below the period of the motion (about 0.4 s). No seabed, no slack.
dimensionNumber = 3;
gravity = 0;
waterDensity = 1000.0;
waterLevel = 0.0;
time.scheme = RK3;
time.end = 0.2;
time.cfl = 0.9;
print.dt = 0.01;
print.format = binary;
vertexLocations = [1 0 0 -10 2 10.1 0 -10];
bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = fixed;
bc2.vertex = 2;
cableType1.gamma0 = 10;
cableType1.diameter = 0.05;
cableType1.CDn = 1.2;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1e6;
cableType1.materialModel.xi = 1e3;
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 10;
cable1.mesh.N = 120;
cable1.IC.type = sine;
cable1.IC.amplitude = 0.5;
cable1.IC.eps0 = 0.01;
