% Three-line spread mooring: three 600 m studless chains of 84 mm from anchors
% on the seabed, 150 m down and 550 m out at 0, 120 and 240 degrees, to one
% fairlead vertex 10 m below the still water level (a turret point, held
% fixed here). Each line starts from its elastic catenary (pretension about
% 410 kN, of which 240 kN horizontal; some 325 m of each chain rest on the
% seabed). A JONSWAP sea (Hs 6 m, Tp 10 s) travels along x with a 1 m/s
% current in the same direction; both ramp in over 30 s. The run writes the
% channel file only (fairlead and anchor tension vectors of every line and a
% point near each touchdown) and, at the end, the summary of the line-end
% tensions with their utilisation against the chains' breaking load
% (summary.csv). Units: m, kg, s, N.
%
% The pretension table, the static offset curve and a 3-hour run:
%
%   build/tarvo -f examples/spread.m -o results/spread -addInput time.end 10800
%   python3 -c 'import tarvo; print(tarvo.static("examples/spread.m"))'
%   python3 -c 'import tarvo; print(tarvo.offset_curve("examples/spread.m", 4,
%       [-20, -10, 0, 10, 20], [1, 0, 0], jobs=4))'
%
% with PYTHONPATH=python (docs/python.md). The 3-hour run writes a
% channels.csv of about 15 MB and takes about 1.7 h of one core (1.2 h with
% -j 3): a second of sea costs some 0.58 s, of which the lines take 0.31 s.
% The wave kinematics come from a table (wave.kinematics = table, the
% default), within wave.tableTolerance = 1e-3 of the rms velocity and
% acceleration at the surface of the sum over the 200 components
% (docs/environment.md); summing them at every point and stage
% (wave.kinematics = direct) costs some 19 s per second of sea. time.end 600
% gives ten minutes in about 6 minutes. Keep equalEnergy components for 3
% hours: their frequencies are unevenly spaced and the sea does not repeat,
% whereas random-phase components in equal bins d f wide repeat their wave
% groups every 1 / d f (444 s for 200 components over 0.05-0.5 Hz). The catenary start is out of balance near the
% touchdowns (a warning says by how much); the ramps take the transient out,
% or staticSolver.startSolve = 1 relaxes the start first (about a minute).

% ---- environment -------------------------------------------------------
dimensionNumber = 3;
gravity = 1;                      % standard gravity, 9.81 m/s^2 in -z
waterDensity = 1025.0;            % sea water, kg/m^3
waterLevel = 0.0;                 % still water level, m

% ---- seabed: linear spring and damper at z = -150 m ---------------------
ground.type = springDampGround;
ground.level = -150.0;            % m
ground.stiffness = 3.0e6;         % N/m^3
ground.dampingCoeff = 3.0;        % fraction of critical
ground.keepGravity = 1;

% ---- sea state: irregular waves and a current --------------------------
wave.type = irregular;
wave.spectrum = JONSWAP;
wave.Hs = 6.0;                    % m
wave.Tp = 10.0;                   % s
wave.gamma = 3.3;
wave.direction = 0;               % deg, waves travel along +x
wave.components = 200;
wave.componentMethod = equalEnergy;
wave.seed = 1;
wave.rampTime = 30.0;             % s
wave.current.amplitude = (1.0, 0.0, 0.0);   % m/s at the still water level
current.profile = powerLaw;       % 1/7 power law down to the seabed
current.rampTime = 30.0;          % s

% ---- time and output ---------------------------------------------------
time.scheme = RK3;
time.start = 0.0;                 % s
time.end = 60.0;                  % s
time.cfl = 0.8;
print.dt = 0.5;                   % output interval, s
print.mode = channels;            % channels.csv instead of the full fields

% ---- vertices: number, x, y, z -----------------------------------------
vertexLocations = [1,  550.0,    0.0,   -150.0,    % anchors
                   2, -275.0,  476.314, -150.0,
                   3, -275.0, -476.314, -150.0,
                   4,    0.0,    0.0,    -10.0];   % fairlead

bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = fixed;
bc2.vertex = 2;
bc3.mode = fixed;
bc3.vertex = 3;
bc4.mode = fixed;
bc4.vertex = 4;

% ---- line type: 84 mm studless chain from the line library -------------
cableType1.library = studlessChain;
cableType1.nominalDiameter = 0.084;   % m

% ---- the lines: anchor to fairlead -------------------------------------
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 4;
cable1.length = 600.0;            % unstretched, m
cable1.mesh.N = 30;
cable1.IC.type = catenary;
cable1.channelPoints = [325];     % near the touchdown, m from the anchor

cable2.typeNumber = 1;
cable2.startVertex = 2;
cable2.endVertex = 4;
cable2.length = 600.0;
cable2.mesh.N = 30;
cable2.IC.type = catenary;
cable2.channelPoints = [325];

cable3.typeNumber = 1;
cable3.startVertex = 3;
cable3.endVertex = 4;
cable3.length = 600.0;
cable3.mesh.N = 30;
cable3.IC.type = catenary;
cable3.channelPoints = [325];
