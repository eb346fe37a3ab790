"""Writes the suite's hand-drawn 32 x 32, 32-bit icons as .ico files (one image, BGRA with its AND mask)."""
import struct

W = H = 32


def canvas():
    """A transparent canvas: rows top down, each pixel (b, g, r, a)."""
    return [[(0, 0, 0, 0)] * W for _ in range(H)]


def ico(px):
    xor = b"".join(bytes(px[y][x]) for y in reversed(range(H)) for x in range(W))
    mask_row = (W + 31) // 32 * 4
    andmask = b"".join(
        bytes(int("".join("0" if px[y][x][3] else "1" for x in range(i, i + 8)), 2) for i in range(0, W, 8)).ljust(
            mask_row, b"\0") for y in reversed(range(H)))
    header = struct.pack("<IiiHHIIiiII", 40, W, 2 * H, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    image = header + xor + andmask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 22) + image


def write(px, path):
    with open(path, "wb") as f:
        f.write(ico(px))
