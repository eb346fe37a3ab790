#!/usr/bin/env python3
"""Draws the window manager's own 32x32 system icons (hand, question, exclamation,
asterisk) and writes them as .ico files beside this script. Run again after a change."""
import math
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "scripts"))
import ico32  # noqa: E402

SIZE = 32

# 5x7 glyphs, drawn at three times their size.
GLYPHS = {
    "x": ["10001", "01010", "00100", "00100", "00100", "01010", "10001"],
    "?": ["01110", "10001", "00001", "00110", "00100", "00000", "00100"],
    "!": ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
    "i": ["00100", "00000", "01100", "00100", "00100", "00100", "01110"],
}


def blank():
    return [[None] * SIZE for _ in range(SIZE)]


def disc(img, cx, cy, r, fill, edge):
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r:
                img[y][x] = edge if d > r - 1.5 else fill


def triangle(img, fill, edge):
    top, bottom = 2, 29
    for y in range(top, bottom + 1):
        half = (y - top) * 15.0 / (bottom - top)
        for x in range(SIZE):
            dx = abs(x + 0.5 - 16)
            if dx <= half + 0.5:
                img[y][x] = edge if (dx > half - 1.0 or y >= bottom - 1) else fill


def glyph(img, ch, cx, cy, color, scale=3):
    rows = GLYPHS[ch]
    w, h = len(rows[0]) * scale, len(rows) * scale
    x0, y0 = int(cx - w / 2), int(cy - h / 2)
    for gy, row in enumerate(rows):
        for gx, bit in enumerate(row):
            if bit == "1":
                for sy in range(scale):
                    for sx in range(scale):
                        img[y0 + gy * scale + sy][x0 + gx * scale + sx] = color


def write_ico(path, img):
    ico32.write([[(0, 0, 0, 0) if c is None else (c[2], c[1], c[0], 255) for c in row] for row in img], path)


WHITE, BLACK = (255, 255, 255), (0, 0, 0)
here = os.path.dirname(os.path.abspath(__file__))

hand = blank()
disc(hand, 16, 16, 15, (255, 0, 0), (128, 0, 0))
glyph(hand, "x", 16, 16, WHITE)
write_ico(os.path.join(here, "icon_hand.ico"), hand)

question = blank()
disc(question, 16, 16, 15, (0, 0, 255), (0, 0, 128))
glyph(question, "?", 16, 16, WHITE)
write_ico(os.path.join(here, "icon_question.ico"), question)

exclamation = blank()
triangle(exclamation, (255, 255, 0), BLACK)
glyph(exclamation, "!", 16, 19, BLACK)
write_ico(os.path.join(here, "icon_exclamation.ico"), exclamation)

asterisk = blank()
disc(asterisk, 16, 16, 15, WHITE, (0, 0, 128))
glyph(asterisk, "i", 16, 16, (0, 0, 255))
write_ico(os.path.join(here, "icon_asterisk.ico"), asterisk)
