% Free-hanging line: 50 m of wire hanging from a crane tip 2 m above the
% still water level, its lower end free. The tip surges 1 m at 0.2 Hz, ramped
% in over 5 s; the line swings through air and water. Units: m, kg, s, N.

% ---- environment -------------------------------------------------------
dimensionNumber = 3;
gravity = 1;                      % standard gravity, 9.81 m/s^2 in -z
waterDensity = 1025.0;            % kg/m^3
waterLevel = 0.0;                 % still water level, m

% ---- time and output ---------------------------------------------------
time.scheme = RK3;
time.end = 20.0;                  % s
time.cfl = 0.8;                   % step = 0.8 x the stable step of the line
print.dt = 0.05;                  % output interval, s
print.format = ascii;             % text result files
% Measured (10 elements of order 4, 10 s): RK3 is stable up to time.cfl = 1.3
% (1.4 diverges), RK45 up to 2.4 (2.6 drifts, 3.0 diverges).

% ---- vertices: number, x, y, z -----------------------------------------
vertexLocations = [1, 0.0, 0.0, 2.0,
                   2, 0.0, 0.0, -48.0];

% ---- boundary conditions -----------------------------------------------
bc1.mode = sine;                  % crane tip: x = 1 sin(2 pi 0.2 t), ramped
bc1.vertex = 1;
bc1.amplitude = [1.0 0.0 0.0];    % m
bc1.frequency = 0.2;              % Hz
bc1.rampTime = 5.0;               % s
bc2.mode = fixed;                 % lower end: free (zero force)
bc2.vertex = 2;
bc2.type = neumann;
bc2.value = 0.0;                  % N

% ---- line type: steel wire -----------------------------------------------
cableType1.gamma0 = 4.0;          % mass per unit length, kg/m
cableType1.diameter = 0.03;       % m
cableType1.CDn = 1.2;             % normal drag
cableType1.CDt = 0.05;            % tangential drag
cableType1.CMn = 1.0;             % normal added mass
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 5.0e7;       % N
cableType1.materialModel.xi = 1.0e3;       % internal damping, N s

% ---- the line: hanging straight down from vertex 1 under its own weight ------
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 50.0;             % unstretched length, m
cable1.mesh.N = 10;               % elements of order 4
cable1.IC.type = freeHanging;     % hangs from its start (vertex 1)
