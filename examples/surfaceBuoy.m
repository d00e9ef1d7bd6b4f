% Surface buoy on a chain: a cylinder buoy of 3 m diameter and 3 m height
% (21.2 m^3, 8 t) floats at the surface, held by 85 m of 76 mm studless chain
% from an anchor on the seabed 50 m below the still water level. The buoy's
% buoyancy, added mass and drag come from its wetted part only
% (rb1.surfacePiercing), so it floats at the draft where its weight and the
% chain's pull balance the displaced water (about 1.8 m: 8 t of buoy and some
% 5 t of hanging chain), and heaves about it with the stiffness of its
% waterplane. Released 1 m too deep, it rises to that draft and heaves about
% it, while the chain draws it slowly towards the anchor (a single leg has no
% other horizontal restoring force). The chain's properties come from the line
% library. Units: m, kg, s, N.

% ---- environment -------------------------------------------------------
dimensionNumber = 3;              % bodies need three dimensions
gravity = 1;                      % standard gravity, 9.81 m/s^2 in -z
waterDensity = 1025.0;            % sea water, kg/m^3
waterLevel = 0.0;                 % still water level, m

% ---- seabed: linear spring and damper at z = -50 m ---------------------
ground.type = springDampGround;
ground.level = -50.0;
ground.stiffness = 3.0e6;         % N/m^3
ground.dampingCoeff = 3.0;        % fraction of critical
ground.keepGravity = 1;

% ---- time and output ---------------------------------------------------
time.scheme = RK3;
time.start = 0.0;                 % s
time.end = 60.0;                  % s
time.cfl = 0.3;                   % step = 0.3 x the stable step of the line
print.dt = 0.5;                   % output interval, s
print.format = ascii;

% ---- vertices: number, x, y, z -----------------------------------------
vertexLocations = [1, 0.0, 0.0, -50.0,     % anchor on the seabed
                   2, 45.0, 0.0, -2.8];    % bottom of the buoy, 1 m too deep

% ---- anchor ------------------------------------------------------------
bc1.mode = fixed;
bc1.vertex = 1;

% ---- the buoy: reference point (and chain) at its bottom ---------------
rb1.type = cylinder;
rb1.vertex = 2;
rb1.mass = 8000.0;                % kg
rb1.volume = 21.2;                % m^3
rb1.height = 3.0;                 % m, diameter 3 m from the volume
rb1.cob = 1.5;                    % middle of the cylinder above its bottom
rb1.momentOfInertia = [30000 9000];   % kg m^2 about the bottom and the axis
rb1.CM = [1.0 0.5];               % added mass, transverse and axial
rb1.CD = [1.0 1.0 0.05];          % cross-flow, bottom end, skin and roll
rb1.surfacePiercing = 1;          % loads of the wetted part only

% ---- line type: 76 mm studless chain from the line library -------------
cableType1.library = studlessChain;
cableType1.nominalDiameter = 0.076;   % m
cableType1.materialModel.xi = 2.0e5;  % internal damping, N s

% ---- the line ----------------------------------------------------------
cable1.typeNumber = 1;
cable1.startVertex = 1;           % anchor
cable1.endVertex = 2;             % buoy
cable1.length = 85.0;             % unstretched length, m
cable1.mesh.N = 15;
cable1.IC.type = catenary;
