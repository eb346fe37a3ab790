Leak = 1
VTolerance = 5
