Leak	:	25
Tolerance : 150
Offset = -3
Low = -2147483648
Big = 99999999999
