Leak = 8
VTolerance = 5
