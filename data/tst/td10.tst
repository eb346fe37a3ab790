Leak = 1
