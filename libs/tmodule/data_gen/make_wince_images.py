#!/usr/bin/env python3
"""Writes the Windows CE test images of data/wince: a plain image of 25,000 bytes and a
compressed one (it begins with the mark "SCOZ"), made for the project: a small header
naming them, then bytes of a fixed pseudo-random sequence."""
import os
import sys


def image(mark, size, seed):
    out = bytearray(mark)
    x = seed
    while len(out) < size:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 16) & 0xFF)
    return bytes(out[:size])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..", "data", "wince")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "orbp14_ce.bin"), "wb") as f:
        f.write(image(b"KRT32 TEST IMAGE ORB-P14 WINDOWS CE PLAIN\0", 25000, 14))
    with open(os.path.join(folder, "orbp14_ce_compressed.bin"), "wb") as f:
        f.write(image(b"SCOZKRT32 TEST IMAGE ORB-P14 WINDOWS CE COMPRESSED\0", 18432, 41))


if __name__ == "__main__":
    main()
