Leak = 1
Tolerance = 1
LevelTrue = 3000000
LevelFalse = 1000000
ADCDegression = 30

A sound T-M02/i passes with these limits: its reference (2.5 V at version letter 'E', 5.0 V
at the others), 3.3 V supply and analog ground lie on their points; each ground pin carries
about 19 mA at 5 V (the least accepted is 1 mA), each digital line draws under 0.05 mA at
5 V (100 kohm to ground; the limit is 0.1 mA); its digital inputs switch on at about 2.45 V
(below 3 V) and off at about 1.2 V (above 1 V), its outputs stand at 5 V or 0 V; its inputs
read the current through their 100-ohm shunts within their converter's steps (5 uA), far
inside the window of 0.2 mA (1 % of 20 mA); their noise of under one code is below the
limit of 3 codes and above none; its current outputs deliver what is written into the
adapter's DAC line within a step, inside the window of 0.2 mA.
