Leak = 1
Tolerance = 1
TestCurrent = 10
MinTestVoltage = 4000000
MaxTestVoltage = 9000000
