DINCurrent = 10
DOUTCurrent = 10
LevelTrue = 3000000
LevelFalse = -3000000
CurrentSource = 30
