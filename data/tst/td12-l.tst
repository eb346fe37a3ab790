Leak = 1
BackwardI = 1
BackwardO = 1
ActiveO = 10
Ice = 10
Uce = 300000
Uce_Tolerance = 150000
LevelTrue = 3500000
LevelFalse = 2000000
Hysteresis = 1000000
ConfigCurrent = 2

# A sound T-D07/L (and every L variant) passes with these limits: its inputs switch on at
# 2.96 V (1.25 mA), between LevelFalse 2 V (1.5 V for version letter A) and LevelTrue
# 3.5 V, and off at 2.3 V, above LevelFalse; backwards an input leaks 9 uA at 5 V (class 0
# and 2, below BackwardI 1 mA) or its diode passes 0.43 mA (class 4, between 0.1 and 1 mA);
# an output leaks 9 uA (class 0, below BackwardO x 0.1 = 0.1 mA) or its diode passes
# 4.3 mA (classes 2 and 4, above 0.1 mA); its outputs draw 9 uA off and 9 mA on at 5 V
# (the dividing current ActiveO is 1 mA) and saturate at 0.3 V at Ice 10 mA (0.15 V to
# 0.45 V allowed, 0.3 V to 0.9 V for version A5); in configuration time an output leaks
# 7 uA at 2 V, below ConfigCurrent x 0.01 = 0.02 mA. Hysteresis is read and not used.
