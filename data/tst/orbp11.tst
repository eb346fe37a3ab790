Leak = 1
DINCurrent = 10
LevelTrue = 2400000
LevelFalse = 800000
RS232True = 3000000
RS232False = -3000000
