Leak = 1
BackwardI = 1
BackwardO = 1
ActiveO = 10
Ice = 10
Uce = 400000
Uce_Tolerance = 300000
LevelTrue = 3000000
LevelFalse = 2500000
Hysteresis = 1000000
MaxDinCurrent = 20
LevelTrue2 = 3000000
LevelFalse2 = 2500000
Hysteresis2 = 1000000
BackwardI2 = 1

# A sound T-C01/L passes with these limits: its inputs switch on at 2.9 V (1.2 mA, within
# 3 V and 4 percent) and off at 2.3 V (above 2.5 V less the allowance of 1 V); backwards
# they leak 10 uA at 5.8 V, a tenth of the limits; its outputs draw 9 uA off and 7 mA on
# at 5 V (the dividing current is 1 mA) and saturate at 0.3 V at 10 mA (0.4 V and 0.3 V
# allowed).
