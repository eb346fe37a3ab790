#!/usr/bin/env python3
"""Makes the flash installer's placeholder files of the installation data.

data/driver: one MDD program per module type (program 0x8000 + type, and 0x8080), a small
DOS executable that names itself in its MDD signature block, with an empty version list
(it fits every module version) and the message program 0x8FFF as its dependency; and the
message program MT_MSG.EXE. data/ins: the flash loader tloader.bin ("KRTLOADR", its two
version characters, filler to an odd length) and a sample INS file for the default bench's
ORB-P11 (board 0, slot 3) with a flash data file.
Run from the checkout: libs/tmodule/data_gen/make_flash_data.py
"""
import os
import struct

TYPES = [11, 12, 14, 16, 20, 21, 24, 25, 26, 27, 28, 29, 32, 36, 40, 42, 43, 44, 45, 46, 48, 50,
         54, 58, 60, 64, 68, 69, 70, 80, 81, 82, 84, 88, 91, 100, 112, 128, 132, 253]

HEADER = 32          # two paragraphs
CODE = bytes([0xB4, 0x4C, 0xCD, 0x21])  # mov ah,4Ch; int 21h


def dos_exe(image: bytes) -> bytes:
    size = HEADER + len(image)
    header = bytearray(HEADER)
    struct.pack_into('<2sHHHHHHHHHHHH', header, 0, b'MZ', size % 512, (size + 511) // 512, 0,
                     HEADER // 16, 0, 0xFFFF, 0, 0x100, 0, 0, 0, 0x1C)
    return bytes(header) + image


def mdd_program(number: int, text: str) -> bytes:
    image = bytearray(0x60)
    image[0:4] = CODE
    # signature at image offset 4: magic, module record, version list, dependency list
    struct.pack_into('<IHHHHHH', image, 4, 0x87654321, 0x20, 0, 0x40, 0, 0x48, 0)
    record = bytearray(30)
    name = text.encode('ascii')[:26]
    record[0:len(name)] = name
    struct.pack_into('<H', record, 28, number)
    image[0x20:0x20 + 30] = record
    struct.pack_into('<HH', image, 0x40, 0xFFFF, 0xFFDF)          # no versions: any module
    struct.pack_into('<8H', image, 0x48, 0x8FFF, 0, 0, 0, 0, 0, 0, 0)
    return dos_exe(bytes(image) + (text + '\r\n$').encode('ascii'))


def main():
    root = os.getcwd()
    driver = os.path.join(root, 'data', 'driver')
    ins = os.path.join(root, 'data', 'ins')
    os.makedirs(driver, exist_ok=True)
    os.makedirs(ins, exist_ok=True)
    programs = [0x8000 + t for t in TYPES] + [0x8080]
    for number in sorted(set(programs)):
        text = 'MDD program %04X' % number
        with open(os.path.join(driver, 'MDD%04X.EXE' % number), 'wb') as f:
            f.write(mdd_program(number, text))
    with open(os.path.join(driver, 'MT_MSG.EXE'), 'wb') as f:
        f.write(dos_exe(CODE + b'Module driver messages\r\n$'))

    loader = b'KRTLOADR' + b'2C' + b'Flash loader of the CPU modules\x00'
    loader += bytes((i * 7) & 0xFF for i in range(1023 - len(loader)))
    assert len(loader) % 2 == 1
    with open(os.path.join(ins, 'tloader.bin'), 'wb') as f:
        f.write(loader)
    data = bytes((i * 13 + 5) & 0xFF for i in range(4095))
    with open(os.path.join(ins, 'p11data.fls'), 'wb') as f:
        f.write(data)
    with open(os.path.join(ins, 'orbp11.ins'), 'wb') as f:
        f.write(b"' Automatic installation of the ORB-P11 on board 0, slot 3\r\n"
                b"' Module drivers of the modules beside it\r\n"
                b"ORBLOADMDD SLOT=1 LAYER=0 PROGNO=8015\r\n"
                b"ORBLOADMDD SLOT=2 LAYER=0 PROGNO=8028\r\n"
                b"ORBLOADMDD SLOT=5 LAYER=0 PROGNO=8014\r\n"
                b"' Data for the application\r\n"
                b"ORBFLASHFILE FILE=\"p11data.fls\"\r\n")


if __name__ == '__main__':
    main()
