% The catenary example in two dimensions (x horizontal, z vertical), for the
% regression set of tools/regression/compare.sh.

% ---- environment -------------------------------------------------------
dimensionNumber = 2;
gravity = 1;                      % standard gravity, 9.81 m/s^2 in -z
waterDensity = 1000.0;            % kg/m^3
waterLevel = 0.0;                 % still water level, m

% ---- seabed: linear spring and damper below z = -100 m -------------------
ground.type = springDampGround;
ground.level = -100.0;            % m
ground.stiffness = 3.0e6;         % N/m^3, per unit penetration and diameter
ground.dampingCoeff = 3.09;       % fraction of critical: 4.2e4 N s/m^2
ground.keepGravity = 1;           % weight and buoyancy act on grounded parts

% ---- time and output ---------------------------------------------------
time.scheme = RK3;
time.start = 0.0;                 % s
time.end = 60.0;                  % s
time.cfl = 0.8;                   % step = 0.8 x the stable step of the line
print.dt = 0.1;                   % output interval, s
print.format = ascii;             % text result files
% Measured (20 elements of order 4, 60 s): RK3 is stable and accurate up to
% time.cfl = 1.1 (1.15 distorts the tension), RK45 up to 1.4 (1.5 distorts
% it). AB3 needs time.cfl <= 0.25 (checked over 10 s; 0.3 diverges).

% ---- vertices: number, x, y, z -----------------------------------------
vertexLocations = [1, 0.0, 0.0, -100.0,
                   2, 320.0, 0.0, -10.0];

% ---- boundary conditions -----------------------------------------------
bc1.mode = fixed;                 % anchor
bc1.vertex = 1;
bc2.mode = sine;                  % fairlead: x = 320 + 5 sin(2 pi 0.1 t)
bc2.vertex = 2;
bc2.amplitude = [5.0 0.0 0.0];    % m: a 2-D run keeps x and z
bc2.frequency = 0.1;              % Hz

% ---- line type: chain ----------------------------------------------------
cableType1.gamma0 = 110.0;        % mass per unit length, kg/m
cableType1.diameter = 0.14;       % hydrodynamic and buoyancy diameter, m
cableType1.CDn = 1.2;             % normal drag
cableType1.CDt = 0.2;             % tangential drag, on the diameter
cableType1.CMn = 1.0;             % normal added mass
cableType1.materialModel.type = biLinear;  % no elastic compression
cableType1.materialModel.EA = 5.0e8;       % N
cableType1.materialModel.xi = 2.0e5;       % internal damping, N s

% ---- the line ----------------------------------------------------------
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 350.0;            % unstretched length, m
cable1.mesh.N = 20;               % elements of order 4
cable1.IC.type = catenary;        % elastic catenary with seabed contact
