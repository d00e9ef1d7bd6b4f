% Coupled fairlead: the grounded catenary of validation/catenary/grounded.m,
% its fairlead now an "externalPoint" moved through the C interface by a
% coupled program (drive.py): from (310, 0, -20) m along a half cosine to
% (320, 0, -10) m over 5 s, then held. The force handed back at the end is
% compared with the elastic catenary. Units: m, kg, s, N.

API.bcNames = [bc2];              % the coupled condition: 3 values in, 3 out
API.reboot = no;                  % always start afresh

dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
waterLevel = 0.0;

% Seabed: spring and damper below z = -100 m, no friction; the static
% penetration is w/(k D) = 2.2 mm.
ground.type = springDampGround;
ground.level = -100.0;
ground.stiffness = 3.0e6;
ground.dampingCoeff = 3.09;
ground.keepGravity = 1;

time.scheme = RK3;
time.start = 0.0;
time.end = 25.0;
time.cfl = 0.8;
print.dt = 0.25;
outputFormat = ascii;

vertexLocations = [1, 0.0, 0.0, -100.0,
                   2, 310.0, 0.0, -20.0];

bc1.mode = fixed;                 % anchor
bc1.vertex = 1;
% Fairlead: moved by the coupled program (drive.py) along
% x = 315 - 5 cos(2 pi 0.1 t), z = -15 - 5 cos(2 pi 0.1 t) until t = 5 s, then held.
bc2.mode = externalPoint;
bc2.vertex = 2;

% Chain of the bench case. Damping: linear drag only (it does not change the
% equilibrium; the internal damping is off, so the Courant step alone keeps
% the scheme stable on every mesh).
cableType1.gamma0 = 110.0;
cableType1.diameter = 0.14;
cableType1.CDnLinear = 1500.0;    % N s/m^2 per metre of diameter
cableType1.CDtLinear = 1500.0;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 5.0e8;

cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 350.0;
cable1.mesh.N = 40;
cable1.IC.type = catenary;
