#!/usr/bin/env python3
"""Draws A_V49's pictures beside this script: the V-49 module (v49.bmp) and the J-F03 link
(jf03.bmp), 64 x 96, 24 bits, and the lists' icons, 16 x 16, 32 bits: an active and an
inactive message object (active.ico, inactive.ico), an error line (error_line.ico) and a
received message (received.ico). Run it after a change."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

DIGITS = {
    "V": ["101", "101", "101", "101", "010"], "J": ["001", "001", "001", "101", "010"],
    "F": ["111", "100", "110", "100", "100"], "-": ["000", "000", "111", "000", "000"],
    "0": ["111", "101", "101", "101", "111"], "3": ["111", "001", "011", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "9": ["111", "101", "111", "001", "111"],
    "C": ["111", "100", "100", "100", "111"], "A": ["010", "101", "111", "101", "101"],
    "N": ["101", "111", "111", "111", "101"],
}


def canvas(w, h, colour):
    return [[colour] * w for _ in range(h)]


def rect(px, x0, y0, x1, y1, colour, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                px[y][x] = colour
            elif fill is not None:
                px[y][x] = fill


def text(px, x, y, s, colour, scale=2):
    for ch in s:
        for dy, row in enumerate(DIGITS[ch]):
            for dx, bit in enumerate(row):
                if bit == "1":
                    for sy in range(scale):
                        for sx in range(scale):
                            px[y + dy * scale + sy][x + dx * scale + sx] = colour
        x += 4 * scale


def bmp(px, name):
    h, w = len(px), len(px[0])
    row = (w * 3 + 3) // 4 * 4
    data = b"".join(b"".join(bytes((b, g, r)) for (r, g, b) in px[y]).ljust(row, b"\0") for y in reversed(range(h)))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    open(os.path.join(HERE, name), "wb").write(header + info + data)


def ico(px, name):
    h, w = len(px), len(px[0])
    xor = b"".join(bytes((b, g, r, a)) for y in reversed(range(h)) for (r, g, b, a) in px[y])
    mask_row = (w + 31) // 32 * 4
    andmask = b"".join(
        bytes(int("".join("0" if px[y][x][3] else "1" for x in range(i, i + 8)), 2) for i in range(0, w, 8)).ljust(
            mask_row, b"\0") for y in reversed(range(h)))
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    image = header + xor + andmask
    data = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 22) + image
    open(os.path.join(HERE, name), "wb").write(data)


GREY, DARK, GREEN, GOLD, BLACK, WHITE = (192, 192, 192), (64, 64, 64), (0, 110, 60), (200, 160, 40), (0, 0, 0), (255, 255, 255)

# The module: a board with its front plate, the CAN connector and its name.
module = canvas(64, 96, GREY)
rect(module, 6, 2, 57, 93, DARK, GREEN)
rect(module, 2, 2, 8, 93, DARK, GREY)              # front plate
rect(module, 3, 36, 7, 56, BLACK, DARK)             # the 9-pin CAN connector
for y in range(39, 55, 4):
    module[y][5] = GOLD
rect(module, 18, 40, 42, 60, BLACK, BLACK)          # the CAN controller
for x in range(20, 42, 3):
    module[38][x] = module[62][x] = GOLD
text(module, 16, 10, "V-49", WHITE)
text(module, 20, 70, "CAN", GOLD)
bmp(module, "v49.bmp")

# The link: a small daughter board with its RJ socket, a LED and its name.
link = canvas(64, 96, GREY)
rect(link, 8, 14, 55, 81, DARK, GREEN)
rect(link, 10, 62, 26, 78, BLACK, DARK)             # the socket
link[20][48] = link[20][49] = link[21][48] = link[21][49] = (255, 40, 40)  # the LED
rect(link, 30, 40, 50, 56, BLACK, BLACK)
text(link, 12, 22, "J-F03", WHITE, scale=1)
text(link, 30, 62, "CAN", GOLD, scale=1)
bmp(link, "jf03.bmp")


def icon(draw):
    px = [[(0, 0, 0, 0)] * 16 for _ in range(16)]
    draw(px)
    return px


def envelope(px, fill):
    for y in range(4, 12):
        for x in range(2, 14):
            px[y][x] = (0, 0, 0, 255) if x in (2, 13) or y in (4, 11) else fill
    for i in range(6):
        px[5 + i // 2 * 1][3 + i] = px[5 + i // 2][12 - i] = (0, 0, 0, 255)


def active(px):
    envelope(px, (255, 255, 160, 255))
    for y in range(0, 4):
        px[y][12] = px[y][13] = (0, 160, 0, 255)


def inactive(px):
    envelope(px, (200, 200, 200, 255))


def error_line(px):
    for y in range(2, 14):
        for x in range(2, 14):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 36:
                px[y][x] = (220, 0, 0, 255)
    for i in range(5, 11):
        px[i][i] = px[i][15 - i] = (255, 255, 255, 255)


def received(px):
    envelope(px, (160, 220, 255, 255))
    for x in range(6, 11):
        px[14][x] = (0, 0, 160, 255)
    px[13][7] = px[13][8] = px[13][9] = (0, 0, 160, 255)
    px[12][8] = (0, 0, 160, 255)


ico(icon(active), "active.ico")
ico(icon(inactive), "inactive.ico")
ico(icon(error_line), "error_line.ico")
ico(icon(received), "received.ico")
