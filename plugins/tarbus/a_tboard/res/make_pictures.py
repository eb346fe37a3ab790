#!/usr/bin/env python3
"""Draws a_tboard's pictures: one plain drawing per carrier board (outline, Tarbus slots,
central chip, connectors and name), the ORB-238's block diagram and the sheet's icon.
Writes 16-colour BMP files and a 32 x 32 icon beside this script; run it after a change."""
import os
import pathlib
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[4] / "scripts"))
import ico32  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# The 16-colour palette (R, G, B).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DGREEN, GREY, DGREY, YELLOW, WHITE, GREEN, DYELLOW, RED = 0, 2, 7, 8, 11, 15, 10, 3, 9

# A 5 x 7 font of what the drawings write.
FONT = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'C': ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'G': ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'I': ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'W': ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    'Y': ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    '0': ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    '1': ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    '2': ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    '3': ["11111", "00010", "00100", "00010", "00001", "10001", "01110"],
    '4': ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    '5': ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    '6': ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    '7': ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    '8': ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    '9': ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    '-': ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    '/': ["00001", "00010", "00010", "00100", "01000", "01000", "10000"],
    '+': ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    ' ': ["00000"] * 7,
}


class Canvas:
    def __init__(self, w, h, colour=WHITE):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def fill(self, x, y, w, h, c):
        for yy in range(max(0, y), min(self.h, y + h)):
            row = self.px[yy]
            for xx in range(max(0, x), min(self.w, x + w)):
                row[xx] = c

    def frame(self, x, y, w, h, c, t=1):
        self.fill(x, y, w, t, c)
        self.fill(x, y + h - t, w, t, c)
        self.fill(x, y, t, h, c)
        self.fill(x + w - t, y, t, h, c)

    def box(self, x, y, w, h, inside, edge=BLACK):
        self.fill(x, y, w, h, inside)
        self.frame(x, y, w, h, edge)

    def text_width(self, s, scale=1):
        return len(s) * 6 * scale - scale

    def text(self, x, y, s, c, scale=1):
        for i, ch in enumerate(s.upper()):
            glyph = FONT[ch]
            for gy, line in enumerate(glyph):
                for gx, bit in enumerate(line):
                    if bit == '1':
                        self.fill(x + (i * 6 + gx) * scale, y + gy * scale, scale, scale, c)

    def ctext(self, cx, y, s, c, scale=1):
        self.text(cx - self.text_width(s, scale) // 2, y, s, c, scale)

    def hline(self, x1, x2, y, c, t=2):
        self.fill(min(x1, x2), y, abs(x2 - x1) + 1, t, c)

    def vline(self, x, y1, y2, c, t=2):
        self.fill(x, min(y1, y2), t, abs(y2 - y1) + 1, c)


def write_bmp(canvas, name):
    stride = ((canvas.w * 4 + 31) // 32) * 4
    rows = []
    for y in range(canvas.h - 1, -1, -1):
        row = canvas.px[y]
        data = bytearray()
        for x in range(0, canvas.w, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < canvas.w else 0
            data.append(hi << 4 | lo)
        data.extend(b'\0' * (stride - len(data)))
        rows.append(bytes(data))
    pixels = b''.join(rows)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(header + info + palette + pixels)


# ---- The board drawings (210 x 155, as the module pictures).
W, H = 210, 155


def board(name, slots, chips=1, bus='PCI', box=False):
    c = Canvas(W, H, WHITE)
    bx, by, bw, bh = 8, 8, 194, 118
    c.box(bx, by, bw, bh, DGREY if box else DGREEN)
    if box:
        c.frame(bx + 3, by + 3, bw - 6, bh - 6, GREY)
    else:
        # The bus connector along the lower edge.
        c.box(bx + 20, by + bh - 1, 90, 8, YELLOW, DYELLOW)
        for x in range(bx + 24, bx + 108, 6):
            c.fill(x, by + bh + 1, 3, 5, DYELLOW)
    # The front plate with the I/O connector.
    c.box(bx + bw - 14, by + 6, 10, bh - 12, GREY)
    c.box(bx + bw - 12, by + 20, 6, 40, DGREY)
    # Tarbus slots in two rows.
    cols = (slots + 1) // 2 if slots > 4 else slots
    rows = 2 if slots > 4 else 1
    sw, sh = 30, 30 if rows == 2 else 44
    n = 0
    for r in range(rows):
        for k in range(cols):
            if n >= slots:
                break
            n += 1
            x = bx + 8 + k * (sw + 4)
            y = by + 8 + r * (sh + 6)
            c.box(x, y, sw, sh, WHITE)
            c.frame(x + 2, y + 2, sw - 4, sh - 4, GREY)
            c.ctext(x + sw // 2, y + sh // 2 - 3, str(n), BLACK)
    # The central chip(s).
    for i in range(chips):
        x = bx + bw - 48
        y = by + 10 + i * 34
        c.box(x, y, 28, 28, BLACK, GREY)
        for k in range(4):
            c.fill(x + 4 + k * 6, y - 2, 2, 2, GREY)
            c.fill(x + 4 + k * 6, y + 28, 2, 2, GREY)
        c.ctext(x + 14, y + 11, 'CC' if chips == 1 else 'CC' + str(i + 1), WHITE)
    # A status LED.
    c.box(bx + bw - 46, by + bh - 16, 6, 6, RED)
    c.ctext(W // 2, H - 18, name, BLACK, 2)
    return c


def block_diagram():
    c = Canvas(650, 462, WHITE)
    c.ctext(325, 14, 'ORB-238 BLOCK DIAGRAM', BLACK, 2)
    # The PC's bus and its interface.
    c.box(20, 400, 610, 34, YELLOW)
    c.ctext(325, 413, 'PCI BUS', BLACK, 2)
    c.box(255, 300, 140, 60, GREY)
    c.ctext(325, 316, 'PCI', BLACK, 2)
    c.ctext(325, 336, 'INTERFACE', BLACK, 1)
    c.vline(324, 360, 399, BLACK, 3)
    # The central chip in slot 9.
    c.box(230, 170, 190, 80, DGREEN)
    c.ctext(325, 188, 'CENTRAL CHIP', WHITE, 2)
    c.ctext(325, 212, 'SLOT 9', WHITE, 1)
    c.ctext(325, 228, 'EEPROM  LED 1-16', WHITE, 1)
    c.vline(324, 250, 299, BLACK, 3)
    # The Tarbus and its five slots.
    c.hline(40, 610, 130, BLACK, 3)
    c.text(44, 138, 'TARBUS', BLACK, 1)
    c.vline(324, 132, 169, BLACK, 3)
    for i in range(5):
        x = 40 + i * 116
        c.box(x, 50, 100, 60, WHITE)
        c.ctext(x + 50, 64, 'SLOT ' + str(i + 1), BLACK, 2)
        c.ctext(x + 50, 88, 'LED ' + str(4 * i + 1) + '-' + str(4 * i + 4) if i < 4 else 'NO LED', BLACK, 1)
        c.vline(x + 49, 110, 129, BLACK, 3)
    # The front connectors.
    c.box(490, 180, 120, 60, GREY)
    c.ctext(550, 196, 'FRONT', BLACK, 2)
    c.ctext(550, 220, 'I/O', BLACK, 1)
    c.hline(420, 489, 210, BLACK, 3)
    return c


def write_icon(name):
    size = 32
    c = Canvas(size, size, WHITE)
    c.box(2, 6, 28, 20, DGREEN)
    c.box(18, 10, 8, 8, BLACK, GREY)
    for k in range(3):
        c.box(5 + k * 4, 10, 3, 12, WHITE, GREY)
    c.fill(6, 26, 14, 3, YELLOW)
    px = []
    for y in range(size):
        row = []
        for x in range(size):
            r, g, b = PALETTE[c.px[y][x]]
            opaque = not (y < 6 or y > 28 or x < 2 or x > 29)
            row.append((b, g, r, 255 if opaque else 0))
        px.append(row)
    ico32.write(px, os.path.join(HERE, name))

if __name__ == '__main__':
    write_bmp(board('ORB-238', 5), 'orb238.bmp')
    write_bmp(board('ORB-240', 8), 'orb240.bmp')
    write_bmp(board('ORB-241', 4), 'orb241.bmp')
    write_bmp(board('ORB-242/3', 3, box=True), 'orb242_3.bmp')
    write_bmp(board('ORB-242/4', 4, box=True), 'orb242_4.bmp')
    write_bmp(board('ORB-242/6', 6, box=True), 'orb242_6.bmp')
    write_bmp(board('ORB-243', 2, box=True), 'orb243.bmp')
    write_bmp(board('ORB-244', 2, box=True), 'orb244.bmp')
    write_bmp(board('ORB-768/1024', 4, chips=2), 'orb_kit.bmp')
    write_bmp(board('ORB-1536', 6), 'orb1536.bmp')
    write_bmp(block_diagram(), 'orb238_block.bmp')
    write_icon('tboard.ico')
