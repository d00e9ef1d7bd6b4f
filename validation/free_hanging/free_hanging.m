% Free-hanging line: a 100 m rope hangs from a fixed point at the origin with
% its lower end free (a force-prescribed end with zero force). It starts
% straight and unstretched, stretches under its submerged weight and comes to
% rest, its axial oscillation damped by linear tangential drag (which does
% not change the rest state). At rest the strain is w/EA (L - s), s measured
% from the top, and the top tension is w L. Units: m, kg, s, N.

dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;            % everything is under water (default level)

time.scheme = RK3;
time.end = 20.0;
time.cfl = 0.8;
print.dt = 0.25;
outputFormat = ascii;

vertexLocations = [1, 0.0, 0.0, 0.0,
                   2, 0.0, 0.0, -100.0];

bc1.mode = fixed;                 % hang-off point
bc1.vertex = 1;
bc2.mode = fixed;                 % free lower end: zero force in x, y, z
bc2.vertex = 2;
bc2.type = neumann;
bc2.value = [0.0 0.0 0.0];

% Rope: 10 kg/m, 5 cm diameter, submerged weight (10 - 1000 pi 0.05^2/4) g.
cableType1.gamma0 = 10.0;
cableType1.diameter = 0.05;
cableType1.CDtLinear = 800.0;     % axial damping, N s/m^2 per metre of diameter
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1.0e6;

cable1.typeNumber = 1;
cable1.startVertex = 1;           % arc length 0 at the top
cable1.endVertex = 2;
cable1.length = 100.0;
cable1.mesh.N = 10;
cable1.IC.type = preStrain;       % straight from vertex 1 to 2: zero strain
