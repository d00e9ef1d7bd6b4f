% Static offset curve of one catenary line: the bench chain (350 m, submerged
% weight 928 N/m, EA = 5e8 N) from an anchor on the seabed 100 m down to a
% fairlead 320 m away and 10 m below the still water level. The validation
% case moves the fairlead along x (tarvo.offset_curve) and takes the force of
% the line on it in each static state (the elastic catenary start with seabed
% contact). Units: m, kg, s, N.

dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
waterLevel = 0.0;

ground.type = springDampGround;
ground.level = -100.0;
ground.stiffness = 3.0e6;
ground.dampingCoeff = 3.09;
ground.keepGravity = 1;

time.scheme = RK3;
time.start = 0.0;
time.end = 0.0;
time.cfl = 0.8;
print.dt = 0.1;
outputFormat = ascii;

vertexLocations = [1, 0.0, 0.0, -100.0,
                   2, 320.0, 0.0, -10.0];

bc1.mode = fixed;                 % anchor
bc1.vertex = 1;
bc2.mode = fixed;                 % fairlead
bc2.vertex = 2;

cableType1.gamma0 = 110.0;
cableType1.diameter = 0.14;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 5.0e8;

cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 350.0;
cable1.mesh.N = 40;
cable1.IC.type = catenary;
