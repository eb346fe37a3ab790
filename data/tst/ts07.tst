Leak = 1
LevelTrue = 2000000
LevelFalse = -2000000
