% Smooth nonlinear dynamics for the convergence study: a 100 m line (10 kg/m,
% EA = 1e6 N) held between x = 0 and x = 101 m (strain 0.01) is released at
% rest from a half-sine deflection of 5 m in z. The deflection stretches the
% line by as much again as the pre-strain, so transverse and axial motion are
% coupled. No gravity, drag or damping. The study varies the mesh (with a
% fixed step small enough for every mesh) and the scheme and step (on a
% fixed mesh). Units: m, kg, s, N.

dimensionNumber = 3;

time.scheme = RK45;
time.end = 1.0;
time.dt = 0.0002;
time.cfl = 0;                     % fixed step
print.dt = 0.5;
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
cable1.mesh.N = 8;
cable1.IC.type = sine;
cable1.IC.eps0 = 0.01;
cable1.IC.amplitude = 5.0;
cable1.IC.periods = 0.5;
