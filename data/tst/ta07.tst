Leak = 1
Tolerance = 1
ADCDegression = 30

# A sound T-A07 passes with these limits: its isolated grounds let no current through
# (100 Mohm of insulation: 0.05 uA at 5 V, the limit is 0.1 mA); its references stand at
# 5.000 V (5 V +- 50 mV), its -12 V pins at -11.3 V, which the check reads as 6.0 V
# (6 V +- 0.12 V); R1 of the T-A07/P (2.7 kohm) and /R (26 kohm) reads as R1 less its
# line's allowance (2430 and 25730 ohm, channel 2 2565 and 25865 ohm: within 2300..2750
# and 23000..30500), R2 and R3 of the T-A07/C 200 ohm (150..250 and 150..260), the T-A07/I's
# current sources 4 mA (3..5 mA); the digital inputs switch on at 2.5 V and off at 1 V,
# well within the 5 V and 0 V the adapter applies.
