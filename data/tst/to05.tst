Leak = 1
Tolerance = 1
TestCurrent = 10
MinTestVoltage = 4000000
MaxTestVoltage = 9000000

A sound T-O05 passes with these limits: each ground pin carries about 13 mA at 5 V
against its output's return pin (the least accepted is 1 mA); an output behind its 50 ohms
drives 10 mA into the adapter's two DAC lines at about 5.65 V, a quarter of it at 1.45 V
(accepted from 4 V, or a quarter of it, up to 9 V), without a jump; its voltages and its
reference-following output lie within the converter's steps of what was written, far
inside the windows of 1 % of the range (25 mV to 100 mV); its current outputs deliver
what is written to within a step, inside the window of 0.2 mA. "Tolerance" above 0 is
needed for the sweeps to advance (the test refuses the file otherwise); the buffered
variants do not read it.
