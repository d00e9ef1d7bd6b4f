% Axial wave on a taut line: a 100 m line (10 kg/m, EA = 1e6 N, wave speed
% sqrt(EA/gamma0) = 316.2 m/s) is held straight between x = 0 and x = 101 m
% (strain 0.01). Its end at x = 101 m makes one smooth pull of 2 cm,
% x = 101 + 0.01 (1 - cos(2 pi t/Tp)) for t <= Tp = 25/316.23 s, and is then
% held again. The pulse (25 m long) runs to the fixed end, arrives there
% after L/c = 0.3162 s, reflects and runs to and fro with the period 2L/c of
% the first fixed-fixed axial mode. No gravity, drag or damping.
% Units: m, kg, s, N.

dimensionNumber = 3;

time.scheme = RK3;
time.end = 2.5;
time.cfl = 0.8;
print.dt = 0.0009765625;          % 1/1024 s
outputFormat = ascii;

vertexLocations = [1, 0.0, 0.0, 0.0,
                   2, 101.0, 0.0, 0.0];

bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = sine;                  % 101.01 - 0.01 cos(2 pi t/Tp) in x
bc2.vertex = 2;
bc2.amplitude = [0.01 0.0 0.0];
bc2.frequency = 12.649110640673518;   % 1/Tp = 316.2278/25 Hz
bc2.phase = [-90.0 0.0 0.0];
bc2.centerValue = [101.01 0.0 0.0];
bc2.endTime = 0.07905694150420949;    % Tp

cableType1.gamma0 = 10.0;
cableType1.diameter = 0.05;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1.0e6;

cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 100.0;
cable1.mesh.N = 20;
cable1.IC.type = preStrain;       % uniform strain 101/100 - 1 = 0.01
