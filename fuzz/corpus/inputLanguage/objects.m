cable1.length = 1; cable1.type = 1
cableType1.diameter = 0.1
cableObject3.length = 10
bc2.type = fixed
bc1.type = sine
bc10 .node = 3
rb1.mass = 5
rigidBody2.vertex = 1
time.end = 5e1
x.y = -2.5e-3
