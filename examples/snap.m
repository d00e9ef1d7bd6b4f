% Snap load on a taut line, with an adaptive mesh. A 200 m rope, pre-strained
% to 10 kN between two points, lies straight in still water without gravity.
% From t = 0 its far end is pulled 0.5 m outwards in 0.02 s (half a cosine wave,
% from rest to rest) and then held: a tension pulse of about 400 kN and 20 m
% length runs back along the line at the axial wave speed sqrt(EA/gamma0) =
% 1000 m/s and reaches the anchor at t = 0.2 s. The mesh refines where the
% pulse is and coarsens again behind it. Units: m, kg, s, N.

% ---- environment -------------------------------------------------------
dimensionNumber = 3;
gravity = 0;                      % no weight: the line stays straight
waterDensity = 1000.0;            % kg/m^3

% ---- time and output ---------------------------------------------------
time.scheme = RK3;
time.start = 0.0;                 % s
time.end = 0.15;                  % s: the pulse is then 50-70 m from the anchor
time.cfl = 0.5;                   % step = 0.5 x the stable step of the finest mesh
print.dt = 0.01;                  % output interval, s
print.format = binary;            % binary result records (sizes follow the mesh)

% ---- vertices: number, x, y, z -----------------------------------------
vertexLocations = [1, 0.0, 0.0, -50.0,
                   2, 200.0, 0.0, -50.0];

% ---- boundary conditions -----------------------------------------------
bc1.mode = fixed;                 % anchor
bc1.vertex = 1;
bc2.mode = sine;                  % snapped end: x = 200.25 - 0.25 cos(2 pi 25 t) ...
bc2.vertex = 2;
bc2.centerValue = [200.25 0.0 -50.0];
bc2.amplitude = [0.25 0.0 0.0];   % m
bc2.phase = -90.0;                % degrees: starts at x = 200 m at rest
bc2.frequency = 25.0;             % Hz
bc2.startTime = 0.0;              % from t = 0 (also when a restart gives another start time)
bc2.endTime = 0.02;               % ... up to half a period, then held at 200.5 m

% ---- line type: rope -----------------------------------------------------
cableType1.gamma0 = 10.0;         % mass per unit length, kg/m
cableType1.diameter = 0.1;        % m
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1.0e7;      % N: wave speed 1000 m/s
cableType1.materialModel.xi = 500.0;      % internal damping, N s (see below)

% ---- the line ----------------------------------------------------------
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 199.8;            % unstretched: strain 1e-3, 10 kN before the snap
cable1.mesh.N = 20;               % base elements of 10 m, order 4
cable1.IC.type = preStrain;       % straight between the vertices
cable1.adaptivity = 2;            % 0 none, 1 order, 2 mesh, 3 both

% ---- adaptivity ----------------------------------------------------------
adaptivity.hMaxLevel = 3;         % finest elements 10 m / 2^3 = 1.25 m
adaptivity.hRefineTol = 0.05;     % refine where the tension jumps between elements
                                  % reach 10-14 % of the mean tension; merge where
                                  % they stay below about 0.3 %
% Internal damping xi acts like a diffusion of strength xi/gamma0: the stable
% step includes its limit 0.75 (dx/P^2)^2 gamma0 / xi, which shortens the steps
% on the finest elements when xi is large.
