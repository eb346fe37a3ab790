Leak = 25
Tolerance = 150
ADCDegression = 20
