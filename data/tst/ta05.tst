Leak = 1
Tolerance = 1
ADCDegression = 30
