Leak = 1
LevelTrue = 3000000
LevelFalse = 1000000
