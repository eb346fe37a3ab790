#!/usr/bin/env python3
"""Draws the analog-input plug-ins' sheet icon: a wave on a small screen, 32 x 32, 32 bits."""
import math
import struct
import sys

W = H = 32
px = [[(0, 0, 0, 0)] * W for _ in range(H)]  # rows top down, (b, g, r, a)
for y in range(3, 29):
    for x in range(2, 30):
        edge = x in (2, 29) or y in (3, 28)
        px[y][x] = (96, 96, 96, 255) if edge else (40, 24, 0, 255)
for x in range(4, 28, 4):
    for y in (9, 15, 21):
        px[y][x] = (200, 200, 0, 255)
prev = None
for x in range(4, 28):
    y = round(15 - 8 * math.sin((x - 4) / 23 * 2 * math.pi))
    for yy in range(min(y, prev if prev is not None else y), max(y, prev if prev is not None else y) + 1):
        px[yy][x] = (255, 255, 255, 255)
    prev = y

xor = b"".join(bytes(px[y][x]) for y in reversed(range(H)) for x in range(W))
mask_row = (W + 31) // 32 * 4
andmask = b"".join(
    bytes(int("".join("0" if px[y][x][3] else "1" for x in range(i, i + 8)), 2) for i in range(0, W, 8)).ljust(mask_row, b"\0")
    for y in reversed(range(H)))
header = struct.pack("<IiiHHIIiiII", 40, W, 2 * H, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
image = header + xor + andmask
ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 22) + image
open(sys.argv[1] if len(sys.argv) > 1 else "analog_input.ico", "wb").write(ico)
