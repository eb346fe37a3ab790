#!/usr/bin/env python3
"""Draws the pin view's carrier pictures: each carrier's outline with its I/O connectors,
their names and the module positions whose pins they carry. Writes 16-colour BMP files to
../res; run it after a change. The canvas and the BMP writer are a_tboard's."""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, '..', 'res')
_spec = importlib.util.spec_from_file_location(
    'tboard_pictures', os.path.join(HERE, '..', '..', '..', 'plugins', 'tarbus', 'a_tboard', 'res', 'make_pictures.py'))
pictures = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(pictures)
Canvas, write_bmp = pictures.Canvas, pictures.write_bmp
BLACK, DGREEN, GREY, DGREY, YELLOW, WHITE = (pictures.BLACK, pictures.DGREEN, pictures.GREY, pictures.DGREY,
                                             pictures.YELLOW, pictures.WHITE)


def connector(c, x, y, w, h, name, rows, pins, label_above=True):
    """A connector's shell with `rows` rows of `pins` pins and its name beside it."""
    c.box(x, y, w, h, GREY)
    step_x = (w - 8) / max(1, pins)
    step_y = (h - 6) / max(1, rows)
    for r in range(rows):
        for k in range(pins):
            c.fill(int(x + 4 + k * step_x + step_x / 2) - 1, int(y + 3 + r * step_y + step_y / 2) - 1, 2, 2, BLACK)
    c.ctext(x + w // 2, y - 10 if label_above else y + h + 3, name, WHITE)


def position(c, x, y, w, h, name):
    """A Tarbus module position."""
    c.box(x, y, w, h, WHITE)
    c.frame(x + 2, y + 2, w - 4, h - 4, GREY)
    c.ctext(x + w // 2, y + h // 2 - 3, name, BLACK)


def board(w, h, name):
    c = Canvas(w, h, WHITE)
    c.box(4, 4, w - 8, h - 8, DGREEN)
    c.text(12, h - 20, name, WHITE, 1)
    return c


def orb238():
    c = board(661, 271, 'ORB-238')
    # The front connectors along the upper edge: modules 2 to 4 and the CPU's connector 5.
    connector(c, 20, 30, 170, 24, '2A  MODULE 2', 2, 20)
    connector(c, 200, 30, 90, 24, '3A  MODULE 3', 2, 10)
    connector(c, 300, 30, 170, 24, '4A  MODULE 4', 2, 20)
    connector(c, 480, 30, 90, 24, '3A  MODULE 3', 2, 10)
    connector(c, 580, 30, 60, 24, '5A  CPU', 2, 5)
    for i in range(5):
        position(c, 30 + i * 124, 110, 108, 90, 'POSITION ' + str(i + 1))
    c.box(200, 222, 260, 20, YELLOW)
    c.ctext(330, 228, 'PCI', BLACK)
    return c


def orb240():
    c = board(661, 285, 'ORB-240')
    for i in range(3):
        connector(c, 30 + i * 210, 30, 190, 24, 'MODULE ' + str(i + 1) + ' / ' + str(i + 4), 2, 20)
    for i in range(6):
        position(c, 30 + (i % 3) * 210, 90 + (i // 3) * 80, 190, 66, 'POSITION ' + str(i + 1))
    return c


def orb243():
    c = board(484, 296, 'ORB-243')
    connector(c, 60, 40, 364, 40, 'DIP CONNECTOR', 3, 15)
    position(c, 120, 120, 244, 120, 'MODULE')
    return c


def orb1536_1to3():
    c = board(399, 344, 'ORB-1536')
    connector(c, 30, 34, 340, 24, 'CONNECTOR 2', 2, 30)
    connector(c, 60, 90, 280, 34, 'CONNECTOR 1', 3, 21, label_above=False)
    for i in range(3):
        position(c, 30 + i * 116, 160, 104, 120, 'MODULE ' + str(i + 1))
    return c


def orb1536_4to6():
    c = board(270, 229, 'ORB-1536')
    connector(c, 20, 30, 230, 22, 'CONNECTOR 3', 2, 30)
    connector(c, 20, 76, 230, 22, 'CONNECTOR 4', 2, 30)
    for i in range(3):
        position(c, 20 + i * 78, 120, 70, 76, 'MODULE ' + str(i + 4))
    return c


if __name__ == '__main__':
    for make, name in ((orb238, 'orb238'), (orb240, 'orb240'), (orb243, 'orb243'), (orb1536_1to3, 'orb1536_1to3'),
                       (orb1536_4to6, 'orb1536_4to6')):
        write_bmp(make(), os.path.abspath(os.path.join(RES, 'carrier_' + name + '.bmp')))
