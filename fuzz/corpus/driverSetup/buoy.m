% Subsurface buoy on a taut line: a 30 m synthetic rope from an anchor on the
% seabed (vertex 1, 50 m below the still water level) to a buoy of 1 m^3 and
% 200 kg (vertex 2, a point body). The buoy is released at rest 6 m to the
% side of its equilibrium with the line straight, swings back, and settles
% directly above the anchor, where the line's top tension equals the buoy's
% net buoyancy (1000 * 9.81 * 1 - 200 * 9.81 = 7848 N). Drag on the buoy and
% the line damps the motion. Units: m, kg, s, N.

% ---- environment -------------------------------------------------------
dimensionNumber = 3;              % bodies need three dimensions
gravity = 1;                      % standard gravity, 9.81 m/s^2 in -z
waterDensity = 1000.0;            % kg/m^3
waterLevel = 0.0;                 % still water level, m

% ---- time and output ---------------------------------------------------
time.scheme = RK3;
time.start = 0.0;                 % s
time.end = 120.0;                 % s
time.cfl = 0.5;                   % step = 0.5 x the stable step of the line
print.dt = 0.5;                   % output interval, s
print.format = ascii;             % text result files for the line

% ---- vertices: number, x, y, z -----------------------------------------
vertexLocations = [1, 0.0, 0.0, -50.0,     % anchor
                   2, 6.0, 0.0, -20.4];    % buoy, released from here

% ---- anchor ------------------------------------------------------------
bc1.mode = fixed;
bc1.vertex = 1;

% ---- the buoy ----------------------------------------------------------
rb1.type = point;
rb1.vertex = 2;                   % starts at the location of vertex 2
rb1.mass = 200.0;                 % kg
rb1.volume = 1.0;                 % m^3: buoyancy 9810 N
rb1.CD = 1.0;                     % drag on pi (V/pi)^(2/3) = 1.46 m^2
rb1.CM = 0.5;                     % added mass of a sphere

% ---- line type: synthetic rope -----------------------------------------
cableType1.gamma0 = 10.0;         % mass per unit length, kg/m
cableType1.diameter = 0.05;       % m
cableType1.CDn = 1.2;             % normal drag
cableType1.CDt = 0.2;             % tangential drag
cableType1.CMn = 1.0;             % normal added mass
cableType1.materialModel.type = biLinear;  % slack line carries no compression
cableType1.materialModel.EA = 1.0e6;       % N
cableType1.materialModel.xi = 2.0e3;       % internal damping, N s

% ---- the line ----------------------------------------------------------
cable1.typeNumber = 1;
cable1.startVertex = 1;           % anchor
cable1.endVertex = 2;             % buoy
cable1.length = 30.0;             % unstretched length, m
cable1.mesh.N = 6;                % elements
cable1.IC.type = preStrain;       % straight between the two vertices
