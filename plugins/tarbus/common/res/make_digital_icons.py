#!/usr/bin/env python3
"""Draws the digital plug-ins' sheet icons, 32 x 32, 32 bits: a counter's display with a
pulse train below it (counter.ico) and a square wave over line dots (digital_io.ico)."""
import struct
import sys

W = H = 32


def frame():
    px = [[(0, 0, 0, 0)] * W for _ in range(H)]  # rows top down, (b, g, r, a)
    for y in range(3, 29):
        for x in range(2, 30):
            edge = x in (2, 29) or y in (3, 28)
            px[y][x] = (96, 96, 96, 255) if edge else (40, 24, 0, 255)
    return px


def square_wave(px, top, bottom, period, colour):
    for x in range(4, 28):
        high = (x - 4) % period < period // 2
        px[top if high else bottom][x] = colour
        if (x - 4) % (period // 2) == 0:
            for y in range(top, bottom + 1):
                px[y][x] = colour


def segments(px, x0, y0, digit, colour):
    # Seven segments in a 4 x 7 cell: a top, b upper right, c lower right, d bottom,
    # e lower left, f upper left, g middle.
    on = {"0": "abcdef", "1": "bc", "2": "abged", "7": "abc"}[digit]
    lines = {"a": [(x, 0) for x in range(4)], "d": [(x, 6) for x in range(4)], "g": [(x, 3) for x in range(4)],
             "b": [(3, y) for y in range(4)], "c": [(3, y) for y in range(3, 7)],
             "f": [(0, y) for y in range(4)], "e": [(0, y) for y in range(3, 7)]}
    for s in on:
        for dx, dy in lines[s]:
            px[y0 + dy][x0 + dx] = colour


def ico(px):
    xor = b"".join(bytes(px[y][x]) for y in reversed(range(H)) for x in range(W))
    mask_row = (W + 31) // 32 * 4
    andmask = b"".join(
        bytes(int("".join("0" if px[y][x][3] else "1" for x in range(i, i + 8)), 2) for i in range(0, W, 8)).ljust(
            mask_row, b"\0") for y in reversed(range(H)))
    header = struct.pack("<IiiHHIIiiII", 40, W, 2 * H, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    image = header + xor + andmask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 22) + image


folder = sys.argv[1] if len(sys.argv) > 1 else "."
counter = frame()
for i, d in enumerate("1027"):
    segments(counter, 6 + 5 * i, 6, d, (0, 64, 255, 255))
square_wave(counter, 18, 24, 6, (255, 255, 255, 255))
open(folder + "/counter.ico", "wb").write(ico(counter))

digital = frame()
square_wave(digital, 7, 15, 8, (255, 255, 255, 255))
for x in range(5, 28, 3):
    for y in (20, 24):
        digital[y][x] = (0, 200, 0, 255) if (x // 3 + y) % 2 else (0, 64, 0, 255)
open(folder + "/digital_io.ico", "wb").write(ico(digital))
