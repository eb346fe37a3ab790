Leak = 1
Tolerance = 1
LevelTrue = 3000000
LevelFalse = 1000000
ADCDegression = 30

A sound T-X03 passes with these limits: its ground pins carry about 20 mA at 5 V (the
least accepted is 1 mA); its address outputs stand at 5 V or 0 V (high above 3 V, low
below 1 V); its input and output paths follow the adapter within their converters' steps,
far inside the windows of +-50 mV; the input's noise of under one code is below the limit
of 3 codes and above none.
