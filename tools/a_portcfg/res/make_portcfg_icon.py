#!/usr/bin/env python3
"""Draws the serial-interface sheet's icon: a nine-pin serial connector, 32 x 32, 32 bits."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "scripts"))
import ico32  # noqa: E402

px = ico32.canvas()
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

ico32.write(px, sys.argv[1] if len(sys.argv) > 1 else "portcfg.ico")
