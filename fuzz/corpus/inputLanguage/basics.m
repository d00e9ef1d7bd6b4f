cable1.length = 120; % length in metres
cable2 = cable1;
vertexLocations = [0.0, 0.0, -50.0];
name = 'chainA';
pair = (1, 2) // comment
