Leak = 8
