Leak = 1
DINCurrent = 10
DOUTCurrent = 10
VccVoltage = 50
VccTolerance = 5
