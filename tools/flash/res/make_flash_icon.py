#!/usr/bin/env python3
"""Draws the Flash Assistant's icon: a flash chip with its pins, 32 x 32, 32 bits."""
import struct
import sys

W = H = 32
px = [[(0, 0, 0, 0)] * W for _ in range(H)]  # rows top down, (b, g, r, a)
# The chip's body with a notch mark.
for y in range(6, 26):
    for x in range(8, 24):
        edge = y in (6, 25) or x in (8, 23)
        px[y][x] = (32, 32, 32, 255) if edge else (72, 72, 72, 255)
for y in range(8, 11):
    for x in range(10, 13):
        px[y][x] = (0, 200, 255, 255)
# Seven pins each side.
for i in range(7):
    y = 8 + 2 * i + i // 3
    for x in list(range(4, 8)) + list(range(24, 28)):
        px[y][x] = (192, 192, 192, 255)

xor = b"".join(bytes(px[y][x]) for y in reversed(range(H)) for x in range(W))
mask_row = (W + 31) // 32 * 4
andmask = b"".join(
    bytes(int("".join("0" if px[y][x][3] else "1" for x in range(i, i + 8)), 2) for i in range(0, W, 8)).ljust(mask_row, b"\0")
    for y in reversed(range(H)))
header = struct.pack("<IiiHHIIiiII", 40, W, 2 * H, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
image = header + xor + andmask
ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 22) + image
open(sys.argv[1] if len(sys.argv) > 1 else "flash.ico", "wb").write(ico)
