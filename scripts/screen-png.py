#!/usr/bin/env python3
"""Writes the screen of a virtual X server as a PNG, exactly as it shows.

usage: screen-png.py FRAMEBUFFER OUT.png [LEFT TOP WIDTH HEIGHT]

FRAMEBUFFER is the file that Xvfb keeps its screen in when started with -fbdir DIR
(DIR/Xvfb_screen0, an XWD image). Reading the frame buffer itself, rather than asking the server
for the root window's picture, shows what is really on the screen: menus, tooltips and other
windows laid over the rest come out as drawn. Needs only Python's standard library.
"""
import struct
import sys
import zlib


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    header_size = struct.unpack(">I", data[0:4])[0]
    fields = struct.unpack(">25I", data[0:100])
    (_, version, pixmap_format, depth, width, height, _, byte_order, _, _, _,
     bits_per_pixel, bytes_per_line, _, red_mask, green_mask, blue_mask, _, _, ncolors,
     _, _, _, _, _) = fields
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise SystemExit("screen-png: %s is no 24/32-bit XWD frame buffer" % path)
    offset = header_size + ncolors * 12
    return data, offset, width, height, bytes_per_line, bits_per_pixel, byte_order, (
        red_mask, green_mask, blue_mask)


def shift_of(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def png(width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (3, 7):
        raise SystemExit(__doc__)
    data, offset, width, height, stride, bpp, order, masks = read_xwd(sys.argv[1])
    left, top, w, h = 0, 0, width, height
    if len(sys.argv) == 7:
        left, top, w, h = (int(v) for v in sys.argv[3:7])
        left, top = max(0, left), max(0, top)
        w, h = min(w, width - left), min(h, height - top)
    step = bpp // 8
    shifts = [shift_of(m) for m in masks]
    # The usual layout (little-endian 0x00RRGGBB) takes the fast road: bytes B, G, R, X.
    fast = order == 0 and step == 4 and masks == (0xFF0000, 0xFF00, 0xFF)
    rows = []
    for y in range(top, top + h):
        line = data[offset + y * stride + left * step: offset + y * stride + (left + w) * step]
        if fast:
            row = bytearray(w * 3)
            row[0::3] = line[2::4]
            row[1::3] = line[1::4]
            row[2::3] = line[0::4]
        else:
            row = bytearray()
            for x in range(w):
                p = int.from_bytes(line[x * step:(x + 1) * step], "little" if order == 0 else "big")
                row += bytes(((p & m) >> s) & 0xFF for m, s in zip(masks, shifts))
        rows.append(bytes(row))
    with open(sys.argv[2], "wb") as out:
        out.write(png(w, h, rows))


if __name__ == "__main__":
    main()
