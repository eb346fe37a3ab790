Tolerance = 5
