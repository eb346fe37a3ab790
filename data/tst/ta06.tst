Leak = 1
Tolerance = 1
ADCDegression = 30
PeakToPeak = 1
LevelTrueMin = 2000000
LevelTrueMax = 3000000
LevelFalseMin = 1000000
LevelFalseMax = 2000000

# A sound T-A06 of each variant passes with these limits: its isolated grounds let no
# current through (100 Mohm of insulation: 0.01 uA at 1 V, the limit is 0.1 mA); its 5V
# pins stand at 5.000 V (4.98..5.02 V); its digital inputs switch on at 2.5 V (2..3 V) and
# off at 1.5 V (1..2 V); two readings of a shorted input at 99 Hz and 33333 Hz lie a few
# dozen codes apart (1000 allowed); its voltage inputs read what the adapter applies to the
# converter's step, well within 1 % + 50 mV (the millivolt ranges within ten steps, the
# current inputs within 1 % + 0.09 mA, the thermocouple inputs within 1 degree); the noise
# of its shorted inputs spreads the shifted codes by about one code (3.0 allowed).
