% tarvo quick-start case: one chain hanging between an anchor on the seabed
% and a fixed fairlead, 100 m of water. Units: m, kg, s, N.

% ---- environment -------------------------------------------------------
dimensionNumber = 3;
gravity = 1;                  % standard gravity, acting in -z
waterDensity = 1000.0;        % kg/m^3
waterLevel = 0.0;             % still water level, m

% ---- time and output ---------------------------------------------------
time.scheme = RK3;
time.start = 0.0;             % s
time.end = 10.0;              % s
time.cfl = 0.5;               % step from the Courant condition
print.dt = 0.1;               % output interval, s
print.format = ascii;         % text result files

% ---- vertices: number, x, y, z -----------------------------------------
vertexLocations = [1, 0.0, 0.0, -100.0,
                   2, 320.0, 0.0, -10.0];

% ---- boundary conditions -----------------------------------------------
bc1.mode = fixed;             % anchor
bc1.vertex = 1;
bc2.mode = fixed;             % fairlead
bc2.vertex = 2;

% ---- line type ---------------------------------------------------------
cableType1.gamma0 = 110.0;    % mass per unit length, kg/m
cableType1.diameter = 0.14;   % m
cableType1.CDn = 1.2;
cableType1.CDt = 0.2;
cableType1.CMn = 1.0;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 5.0e8;   % N
cableType1.materialModel.xi = 2.0e5;   % N s

% ---- the line ----------------------------------------------------------
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 350.0;        % unstretched length, m
cable1.mesh.N = 20;           % elements
