% Irregular long-crested sea in deep water: JONSWAP, Hs = 6 m, Tp = 10 s,
% gamma = 3.3, travelling along x over 1000 m of water (deeper than the
% longest component's wavelength, 640 m at 0.05 Hz). The components are set
% so that the sea repeats itself exactly over a record of 10240 s (2.8 h):
% 4608 equal bins of 1/10240 Hz whose centres are whole multiples of
% 1/10240 Hz, from 512/10240 Hz to 5119/10240 Hz (the range edges are half a
% bin off them). The validation case samples this sea through the library's
% wave model; the line below only makes the file a complete run (a rope
% hanging under the waves). Units: m, kg, s, N.

dimensionNumber = 3;
gravity = 1;
waterDensity = 1025.0;
waterLevel = 0.0;

wave.type = irregular;
wave.spectrum = JONSWAP;
wave.Hs = 6.0;
wave.Tp = 10.0;
wave.gamma = 3.3;
wave.direction = 0;
wave.depth = 1000.0;
wave.components = 4608;
wave.componentMethod = randomPhase;
wave.seed = 7;
wave.frequencyRange = (0.049951171875, 0.499951171875);
% The component-by-component identities checked here are those of the sum;
% the table that runs use by default approximates it within its tolerance.
wave.kinematics = direct;

time.scheme = RK3;
time.start = 0.0;
time.end = 2.0;
time.cfl = 0.5;
print.dt = 0.5;
outputFormat = ascii;

vertexLocations = [1, 0.0, 0.0, -20.0,
                   2, 0.0, 0.0, -100.0];
bc1.mode = fixed;                 % top
bc1.vertex = 1;
bc2.mode = fixed;                 % lower end: free (zero force)
bc2.vertex = 2;
bc2.type = neumann;
bc2.value = 0.0;

cableType1.gamma0 = 4.0;
cableType1.diameter = 0.03;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 5.0e7;

cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 80.0;
cable1.mesh.N = 4;
cable1.IC.type = freeHanging;
