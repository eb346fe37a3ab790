Leak = 1
DINCurrent = 10
DOUTCurrent = 10
