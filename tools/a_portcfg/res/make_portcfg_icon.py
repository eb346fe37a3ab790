#!/usr/bin/env python3
"""Draws the serial-interface sheet's icon: a nine-pin serial connector, 32 x 32, 32 bits."""
import struct
import sys

W = H = 32
px = [[(0, 0, 0, 0)] * W for _ in range(H)]  # rows top down, (b, g, r, a)
# The connector's shell: a trapezoid, wider at the top.
for y in range(8, 25):
    inset = (y - 8) // 4
    for x in range(3 + inset, 29 - inset):
        edge = y in (8, 24) or x in (3 + inset, 28 - inset)
        px[y][x] = (64, 64, 64, 255) if edge else (176, 176, 176, 255)
# Five pins above, four below.
for i in range(5):
    cx = 7 + 4 * i
    for y in range(12, 14):
        for x in range(cx, cx + 2):
            px[y][x] = (160, 64, 0, 255)
for i in range(4):
    cx = 9 + 4 * i
    for y in range(18, 20):
        for x in range(cx, cx + 2):
            px[y][x] = (160, 64, 0, 255)

xor = b"".join(bytes(px[y][x]) for y in reversed(range(H)) for x in range(W))
mask_row = (W + 31) // 32 * 4
andmask = b"".join(
    bytes(int("".join("0" if px[y][x][3] else "1" for x in range(i, i + 8)), 2) for i in range(0, W, 8)).ljust(mask_row, b"\0")
    for y in reversed(range(H)))
header = struct.pack("<IiiHHIIiiII", 40, W, 2 * H, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
image = header + xor + andmask
ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 22) + image
open(sys.argv[1] if len(sys.argv) > 1 else "portcfg.ico", "wb").write(ico)
