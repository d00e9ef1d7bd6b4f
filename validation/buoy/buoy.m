% Subsurface buoy on a rope: a point body of 1 m^3 and 200 kg (net buoyancy
% (1000 * 1 - 200) * 9.81 = 7848 N) on a 30 m rope from an anchor 50 m deep.
% It is released at rest 3 m to the side with the rope straight and
% unstretched, swings back and settles above the anchor. Linear drag on the
% rope (normal and tangential, which does not change the rest state) and
% quadratic drag on the buoy damp the motion. Units: m, kg, s, N.

dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
waterLevel = 0.0;

time.scheme = RK3;
time.end = 90.0;
time.cfl = 0.8;
print.dt = 0.25;
outputFormat = ascii;

vertexLocations = [1, 0.0, 0.0, -50.0,
                   2, 3.0, 0.0, -20.1496];   % 30 m from the anchor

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
cableType1.CDnLinear = 4000.0;
cableType1.CDtLinear = 800.0;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1.0e6;

cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 30.0;
cable1.mesh.N = 6;
cable1.IC.type = preStrain;
