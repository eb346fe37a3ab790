Leak:25
Tolerance = 150 Gain = 12mA
Leak = x 9
After = 1
