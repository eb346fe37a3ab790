Leak = 1
BackwardI = 1
BackwardO = 1
ActiveO = 10
Ice = 10
Uce = 300000
Uce_Tolerance = 150000
LevelTrue = 11500000
LevelFalse = 7000000
Hysteresis = 1000000
ConfigCurrent = 2

# A sound module of the P and H variants (td12-p.tst) and the T-D04/X (td12-x.tst) passes
# with these limits: its inputs switch on at 10.9 V (1.2 mA), between LevelFalse 7 V
# (6.5 V for version letter A) and LevelTrue 11.5 V, below the 12 V the overshoot reaches,
# and off at 7.7 V, above LevelFalse; backwards an input leaks 9 uA at 5 V (class 0 and 2,
# below BackwardI 1 mA) or its diode passes 0.43 mA (class 4, between 0.1 and 1 mA); an
# output leaks 9 uA (class 0, below BackwardO x 0.1 = 0.1 mA) or its diode passes 4.3 mA
# (classes 2 and 4, above 0.1 mA); its outputs draw 9 uA off and 9 mA on at 5 V (the
# dividing current ActiveO is 1 mA) and saturate at 0.3 V at Ice 10 mA (0.15 V to 0.45 V
# allowed, 0.3 V to 0.9 V for version A5); in configuration time an output leaks 7 uA at
# 2 V, below ConfigCurrent x 0.01 = 0.02 mA. Hysteresis is read and not used.
