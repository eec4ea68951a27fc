#!/usr/bin/env python3
"""Draws the toolbar strip (twelve 32 x 32 pictures, 16 colours) and the program icon.

Run from anywhere: writes resources/toolbar.bmp and resources/quorvel.ico beside this script.
The committed files are its output; tests check that they still match it. With
--png SCALE OUT.png it writes the icon as a PNG instead (the packages' desktop icon).
"""
import os
import struct
import sys
import zlib

# The 16 standard Windows colours; the toolbar maps light grey to the button face.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

# A 3 x 5 pixel font for the chip labels.
FONT = {
    'A': ["010", "101", "111", "101", "101"], 'C': ["011", "100", "100", "100", "011"],
    'D': ["110", "101", "101", "101", "110"], 'E': ["111", "100", "110", "100", "111"],
    'G': ["011", "100", "101", "101", "011"], 'H': ["101", "101", "111", "101", "101"],
    'I': ["111", "010", "010", "010", "111"], 'K': ["101", "101", "110", "101", "101"],
    'M': ["101", "111", "111", "101", "101"], 'O': ["010", "101", "101", "101", "010"],
    'P': ["110", "101", "110", "100", "100"], 'R': ["110", "101", "110", "101", "101"],
    'S': ["011", "100", "010", "001", "110"], 'T': ["111", "010", "010", "010", "010"],
    'U': ["101", "101", "101", "101", "111"], 'W': ["101", "101", "111", "111", "101"],
}


class Canvas:
    def __init__(self, width=32, height=32, background=SILVER):
        self.w, self.h = width, height
        self.px = [[background] * width for _ in range(height)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def text(self, x, y, s, c):
        for ch in s:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == '1':
                        self.put(x + col, y + row, c)
            x += 4


def blank_page(c):
    c.fill(7, 3, 24, 28, WHITE)
    c.frame(7, 3, 24, 28, BLACK)
    c.fill(19, 3, 24, 8, SILVER)
    c.line(19, 3, 24, 8, BLACK)
    c.line(19, 3, 19, 8, BLACK)
    c.line(19, 8, 24, 8, BLACK)


def open_folder(c):
    c.fill(3, 9, 12, 11, OLIVE)
    c.fill(3, 11, 25, 26, OLIVE)
    c.frame(3, 11, 25, 26, BLACK)
    for i in range(0, 11):  # the front flap, tilted open
        c.line(7 + i // 3, 16 + i, 29 - i // 3, 16 + i, YELLOW)
    c.line(7, 16, 29, 16, BLACK)
    c.line(7, 16, 10, 26, BLACK)
    c.line(29, 16, 26, 26, BLACK)
    c.line(10, 26, 26, 26, BLACK)


def floppy(c):
    c.fill(5, 4, 27, 27, NAVY)
    c.frame(5, 4, 27, 27, BLACK)
    c.fill(10, 4, 22, 12, SILVER)
    c.fill(18, 6, 20, 10, NAVY)
    c.fill(9, 16, 23, 27, WHITE)
    for y in (19, 22, 25):
        c.line(11, y, 21, y, GREY)


def printer(c):
    c.fill(9, 3, 23, 12, WHITE)
    c.frame(9, 3, 23, 12, BLACK)
    c.fill(4, 12, 28, 23, GREY)
    c.frame(4, 12, 28, 23, BLACK)
    c.fill(8, 20, 24, 28, WHITE)
    c.frame(8, 20, 24, 28, BLACK)
    c.put(25, 15, LIME)


def grid_sheet(c):
    c.fill(4, 4, 27, 27, WHITE)
    for x in range(4, 28, 6):
        c.line(x, 4, x, 27, GREY)
    for y in range(4, 28, 4):
        c.line(4, y, 27, y, GREY)
    c.fill(5, 5, 27, 7, TEAL)
    c.frame(4, 4, 27, 27, BLACK)


def chip(label):
    def draw(c):
        for x in range(6, 27, 4):  # pins on both long sides
            c.fill(x, 4, x + 1, 7, GREY)
            c.fill(x, 24, x + 1, 27, GREY)
        c.fill(1, 8, 30, 23, BLACK)
        c.fill(1, 14, 2, 17, SILVER)  # the notch
        width = 4 * len(label) - 1
        c.text(16 - width // 2, 13, label, WHITE if label != "PROGRAM" else YELLOW)
    return draw


def question_mark(c):
    c.fill(11, 4, 21, 6, YELLOW)
    c.fill(9, 6, 12, 11, YELLOW)
    c.fill(20, 6, 23, 14, YELLOW)
    c.fill(15, 14, 21, 17, YELLOW)
    c.fill(15, 17, 18, 21, YELLOW)
    c.fill(15, 24, 18, 27, YELLOW)
    c.frame(15, 24, 18, 27, OLIVE)


PICTURES = [blank_page, open_folder, floppy, printer, grid_sheet, chip("SET"), chip("AUTO"),
            chip("CHECK"), chip("READ"), chip("WRITE"), chip("PROGRAM"), question_mark]


def pack_4bpp_rows(rows):
    """Bottom-up rows of 4-bit pixels, each padded to 4 bytes."""
    out = bytearray()
    for row in reversed(rows):
        data = bytearray()
        for i in range(0, len(row), 2):
            data.append((row[i] << 4) | (row[i + 1] if i + 1 < len(row) else 0))
        while len(data) % 4:
            data.append(0)
        out += data
    return bytes(out)


def info_header(width, height):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, 0, 0, 0, 16, 0)


def palette_bytes():
    return b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in PALETTE)


def toolbar_bmp():
    strip = [[] for _ in range(32)]
    for draw in PICTURES:
        c = Canvas()
        draw(c)
        for y in range(32):
            strip[y] += c.px[y]
    pixels = pack_4bpp_rows(strip)
    header = info_header(32 * len(PICTURES), 32) + palette_bytes()
    offset = 14 + len(header)
    return b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + header + pixels


def icon_canvas():
    c = Canvas(background=None)
    for x in range(6, 27, 4):
        c.fill(x, 3, x + 1, 7, GREY)
        c.fill(x, 24, x + 1, 28, GREY)
    c.fill(2, 8, 29, 23, NAVY)
    c.frame(2, 8, 29, 23, BLACK)
    # Q and V drawn large for a readable icon.
    c.frame(6, 11, 14, 20, WHITE)
    c.frame(7, 12, 13, 19, WHITE)
    c.line(11, 17, 15, 21, WHITE)
    c.line(12, 17, 16, 21, WHITE)
    c.line(18, 11, 21, 20, YELLOW)
    c.line(19, 11, 22, 20, YELLOW)
    c.line(25, 11, 22, 20, YELLOW)
    c.line(26, 11, 23, 20, YELLOW)
    return c


def icon_png(scale):
    """The icon as an RGBA PNG, each pixel `scale` x `scale`, for the desktop's menus."""
    c = icon_canvas()
    rows = []
    for row in c.px:
        line = b"".join(bytes(PALETTE[p]) + b"\xff" if p is not None else b"\0\0\0\0"
                        for p in row for _ in range(scale))
        rows += [line] * scale
    size = 32 * scale

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon_ico():
    c = icon_canvas()
    colours = [[p if p is not None else 0 for p in row] for row in c.px]
    xor = pack_4bpp_rows(colours)
    mask_rows = bytearray()
    for row in reversed(c.px):
        bits = 0
        for x, p in enumerate(row):
            if p is None:
                bits |= 1 << (31 - x)
        mask_rows += struct.pack('>I', bits)
    image = info_header(32, 64) + palette_bytes() + xor + bytes(mask_rows)
    directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, 16, 0, 1, 4,
                                                           len(image), 6 + 16)
    return directory + image


def main():
    if len(sys.argv) == 4 and sys.argv[1] == '--png':
        # make_art.py --png SCALE OUT.png: the icon for the desktop, drawn at build time.
        with open(sys.argv[3], 'wb') as f:
            f.write(icon_png(int(sys.argv[2])))
        return
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else here
    with open(os.path.join(out, 'toolbar.bmp'), 'wb') as f:
        f.write(toolbar_bmp())
    with open(os.path.join(out, 'quorvel.ico'), 'wb') as f:
        f.write(icon_ico())


if __name__ == '__main__':
    main()
