% Taut mooring line under a regular wave: a pre-strained synthetic rope from an
% anchor 50 m down to a fixed point 5 m below the still water level, loaded by
% the drag and inertia of a 1.5 m Airy wave of 100 m length. Units: m, kg, s, N.

% ---- environment -------------------------------------------------------
dimensionNumber = 3;
gravity = 1;                      % standard gravity, 9.81 m/s^2 in -z
waterDensity = 1025.0;            % kg/m^3
waterLevel = 0.0;                 % still water level, m

% ---- regular wave in 50 m of water -----------------------------------------
wave.type = regular;
wave.amplitude = 1.5;             % elevation amplitude, m
wave.k = [0.0628319 0.0];         % wave vector: 100 m long, travelling along +x
wave.depth = 50.0;                % m (period about 8.1 s)

% ---- time and output ---------------------------------------------------
time.scheme = RK45;
time.end = 20.0;                  % s
time.cfl = 1.0;                   % step = 1.0 x the stable step of the line
print.dt = 0.1;                   % output interval, s
print.format = ascii;             % text result files
% Measured (10 elements of order 4, 10 s): RK3 is stable up to time.cfl = 1.2
% (1.3 drifts, 1.4 diverges), RK45 up to 1.8 (2.0 drifts). The stable step
% also holds the limit of the material damping xi, so a line with ten times
% this damping takes shorter steps and stays stable at time.cfl = 1.0.

% ---- vertices: number, x, y, z -----------------------------------------
vertexLocations = [1, 0.0, 0.0, -50.0,
                   2, 40.0, 0.0, -5.0];

% ---- boundary conditions -----------------------------------------------
bc1.mode = fixed;                 % anchor
bc1.vertex = 1;
bc2.mode = fixed;                 % top, held in place
bc2.vertex = 2;

% ---- line type: polyester rope ---------------------------------------------
cableType1.gamma0 = 8.0;          % mass per unit length, kg/m
cableType1.diameter = 0.1;        % m
cableType1.CDn = 1.2;             % normal drag
cableType1.CDt = 0.1;             % tangential drag
cableType1.CMn = 1.0;             % normal added mass
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 2.0e7;       % N
cableType1.materialModel.xi = 2.0e3;       % internal damping, N s

% ---- the line: straight, 1 % pre-strain (length = chord / 1.01) --------------
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.mesh.N = 10;               % elements of order 4
cable1.IC.type = preStrain;
cable1.IC.eps0 = 0.01;            % pre-strain, about 200 kN of pretension
