v = [[1, 2], [3, 4]];
w = {a {b} c};
q = "x y";
key =
  7;
  indented.key = 3
key = 8;
statement = 1; other = 2;
