#!/usr/bin/env python3
"""Draws the Flash Assistant's icon: a flash chip with its pins, 32 x 32, 32 bits."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "scripts"))
import ico32  # noqa: E402

px = ico32.canvas()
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

ico32.write(px, sys.argv[1] if len(sys.argv) > 1 else "flash.ico")
