#!/usr/bin/env python3
"""Draws the Tarbus plug-ins' sheet icons, 32 x 32, 32 bits, on one small screen: a wave
(analog_input.ico), a counter's display with a pulse train below it (counter.ico) and a square
wave over line dots (digital_io.ico)."""
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[4] / "scripts"))
import ico32  # noqa: E402


def frame():
    px = ico32.canvas()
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


folder = sys.argv[1] if len(sys.argv) > 1 else "."
analog = frame()
for x in range(4, 28, 4):
    for y in (9, 15, 21):
        analog[y][x] = (200, 200, 0, 255)
prev = None
for x in range(4, 28):
    y = round(15 - 8 * math.sin((x - 4) / 23 * 2 * math.pi))
    for yy in range(min(y, prev if prev is not None else y), max(y, prev if prev is not None else y) + 1):
        analog[yy][x] = (255, 255, 255, 255)
    prev = y
ico32.write(analog, folder + "/analog_input.ico")

counter = frame()
for i, d in enumerate("1027"):
    segments(counter, 6 + 5 * i, 6, d, (0, 64, 255, 255))
square_wave(counter, 18, 24, 6, (255, 255, 255, 255))
ico32.write(counter, folder + "/counter.ico")

digital = frame()
square_wave(digital, 7, 15, 8, (255, 255, 255, 255))
for x in range(5, 28, 3):
    for y in (20, 24):
        digital[y][x] = (0, 200, 0, 255) if (x // 3 + y) % 2 else (0, 64, 0, 255)
ico32.write(digital, folder + "/digital_io.ico")
