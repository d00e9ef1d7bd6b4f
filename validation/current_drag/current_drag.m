% Steady drag in a uniform current: a neutrally buoyant 100 m line (density
% 1000 kg/m^3 in water of 1000 kg/m^3, so weight and buoyancy cancel) is held
% between two anchors at x = 0 and x = 101 m, 50 m deep, with strain 0.01
% (tension 10 kN). A uniform current of 0.5 m/s along y bows it out; drag
% (normal CDn = 1.2, tangential CDt = 0.2 and linear CDtLinear = 200 on the
% diameter) damps the motion until the line stands still in the current. The
% regular wave has zero amplitude: it only carries the current.
% Units: m, kg, s, N.

dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
waterLevel = 0.0;

wave.type = regular;
wave.amplitude = 0.0;
wave.k = [0.01 0.0];
wave.current.amplitude = [0.0 0.5 0.0];

time.scheme = RK3;
time.end = 60.0;
time.cfl = 0.8;
print.dt = 0.25;
outputFormat = ascii;

vertexLocations = [1, 0.0, 0.0, -50.0,
                   2, 101.0, 0.0, -50.0];

bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = fixed;
bc2.vertex = 2;

cableType1.rho = 1000.0;          % neutrally buoyant: gamma0 = rho pi D^2/4
cableType1.diameter = 0.1;
cableType1.CDn = 1.2;
cableType1.CDt = 0.2;
cableType1.CDtLinear = 200.0;     % damps the axial ringing; part of the steady drag too
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1.0e6;

cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 100.0;
cable1.mesh.N = 10;
cable1.IC.type = preStrain;
