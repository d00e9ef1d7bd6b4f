a = <1 2 (3) [4]>;
b = 'unterminated
c = [1, x, 3];
d = 3.7;
e = nan;
f = 1e999;
