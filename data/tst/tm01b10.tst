Leak = 1
Tolerance = 1
LevelTrue = 3000000
LevelFalse = 1000000
MaxTestVoltage = 5000000
MinTestVoltage = 2000000
TestCurrent = 10
ADCDegression = 30

A sound T-M01/B10 passes with these limits: its reference of 2.5 V, 3.3 V supply and analog
ground lie on their points; each ground pin carries about 19 mA at 5 V (the least accepted
is 1 mA), each input and digital line draws under 0.05 mA at 5 V (1 Mohm and 100 kohm to
ground; the limit is 0.1 mA); its digital inputs switch on at about 2.45 V (below 3 V) and
off at about 1.2 V (above 1 V), its outputs stand at 5 V or 0 V; its inputs follow the
adapter within their 14-bit converter's steps, far inside the window of 100 mV (1 % of
10 V); their noise of under one code is below the limit of 3 codes and above none; each
output behind its 100 ohms delivers 10 mA into the adapter's DAC line at about 3.6 V, its
pin then at about 2.6 V (accepted from 2 V to 5 V), and its voltages lie within a step of
what was written, inside the windows of 40 mV (to the adapter) and 50 mV (to its own
reading).
