#!/usr/bin/env python3
"""The soak's two Python halves (scripts/soak.sh runs them):

  soak_tool.py qvprog QVPROG QVSIM CYCLES EVERY OUT.csv
      write, verify and read back a small EEPROM CYCLES times with qvprog against one qvsim,
      checking each read against the file written; every EVERY cycles a row of the figures.
  soak_tool.py plot OUT.png CSV...
      a chart of each CSV's columns against its first (cycle), with no library beyond Python's.
  soak_tool.py summary CSV...
      start, end and maximum of each column.
"""
import csv
import os
import random
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def proc_status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def run(argv):
    """Runs argv; its exit code and its peak resident memory in KiB."""
    devnull = os.open(os.devnull, os.O_RDWR)
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 0),
                                       (os.POSIX_SPAWN_DUP2, devnull, 1)])
    _, status, usage = os.wait4(pid, 0)
    os.close(devnull)
    return os.waitstatus_to_exitcode(status), usage.ru_maxrss


def qvprog_cycles(qvprog, qvsim, cycles, every, out):
    work = tempfile.mkdtemp(prefix="soak-")
    data = os.path.join(work, "data.bin")
    back = os.path.join(work, "back.bin")
    with open(data, "wb") as f:
        f.write(bytes(random.Random(3).randrange(256) for _ in range(0x2000)))
    sim = subprocess.Popen([qvsim, "--model", "33", "--device", "0E,FUJITSU,MBM28C64"],
                           stdout=subprocess.PIPE, text=True)
    port = sim.stdout.readline().strip()
    device = ["-p", port, "-d", "MBM28C64", "-q", "-I", "bin"]
    start = time.monotonic()
    failures = 0
    try:
        with open(out, "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["cycle", "qvsim RSS KiB", "qvsim open files", "qvprog peak RSS KiB",
                        "seconds"])
            peak = 0
            for cycle in range(1, cycles + 1):
                for argv in ([qvprog, "write", *device, data], [qvprog, "verify", *device, data],
                             [qvprog, "read", *device, back]):
                    code, rss = run(argv)
                    peak = max(peak, rss)
                    if code != 0:
                        failures += 1
                        print(f"cycle {cycle}: exit {code} from {' '.join(argv)}",
                              file=sys.stderr)
                with open(back, "rb") as a, open(data, "rb") as b:
                    if a.read() != b.read():
                        failures += 1
                        print(f"cycle {cycle}: the chip read back differs", file=sys.stderr)
                os.remove(back)
                if cycle == 1 or cycle % every == 0 or cycle == cycles:
                    w.writerow([cycle, proc_status_kib(sim.pid, "VmRSS"),
                                len(os.listdir(f"/proc/{sim.pid}/fd")), peak,
                                round(time.monotonic() - start, 1)])
                    f.flush()
                    peak = 0
    finally:
        sim.terminate()
        sim.wait(timeout=20)
        for name in os.listdir(work):
            os.remove(os.path.join(work, name))
        os.rmdir(work)
    print(f"qvprog: {cycles} cycles, {failures} failures, {time.monotonic() - start:.0f} s")
    return 1 if failures else 0


def read_csv(path):
    with open(path) as f:
        rows = list(csv.reader(f))
    return rows[0], [[float(x) for x in r] for r in rows[1:] if r]


def summary(paths):
    for path in paths:
        head, rows = read_csv(path)
        print(f"{os.path.basename(path)}: {len(rows)} samples, cycles {rows[0][0]:.0f} to "
              f"{rows[-1][0]:.0f}")
        for i, name in enumerate(head[1:], 1):
            if name == "seconds":
                continue
            col = [r[i] for r in rows]
            print(f"  {name:24} start {col[0]:>10.0f}  end {col[-1]:>10.0f}  max {max(col):>10.0f}")


# A 3x5 font: enough for the charts' titles and numbers.
FONT = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111",
    "3": "111001111001111", "4": "101101111001001", "5": "111100111001111",
    "6": "111100111101111", "7": "111001001001001", "8": "111101111101111",
    "9": "111101111001111", " ": "000000000000000", "-": "000000111000000",
    ".": "000000000000010", ":": "000010000010000", "(": "001010010010001",
    ")": "100010010010100", "/": "001001010100100",
    "A": "010101111101101", "B": "110101110101110", "C": "111100100100111",
    "D": "110101101101110", "E": "111100110100111", "F": "111100110100100",
    "G": "111100101101111", "H": "101101111101101", "I": "111010010010111",
    "J": "001001001101111", "K": "101101110101101", "L": "100100100100111",
    "M": "101111111101101", "N": "110101101101101", "O": "111101101101111",
    "P": "111101111100100", "Q": "111101101111001", "R": "110101110101101",
    "S": "111100111001111", "T": "111010010010010", "U": "101101101101111",
    "V": "101101101101010", "W": "101101111111101", "X": "101101010101101",
    "Y": "101101010010010", "Z": "111001010100111",
}


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = bytearray(b"\xff" * (width * height * 3))

    def dot(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes(colour)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for s in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * s / steps), round(y0 + (y1 - y0) * s / steps), colour)

    def text(self, x, y, text, colour=(0, 0, 0), scale=2):
        for ch in text.upper():
            glyph = FONT.get(ch, FONT[" "])
            for i, bit in enumerate(glyph):
                if bit == "1":
                    for dx in range(scale):
                        for dy in range(scale):
                            self.dot(x + (i % 3) * scale + dx, y + (i // 3) * scale + dy, colour)
            x += 4 * scale

    def png(self, path):
        raw = b"".join(b"\x00" + bytes(self.px[y * self.w * 3:(y + 1) * self.w * 3])
                       for y in range(self.h))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


def plot(out, paths):
    panels = []
    for path in paths:
        head, rows = read_csv(path)
        tag = os.path.splitext(os.path.basename(path))[0]
        for i, name in enumerate(head[1:], 1):
            if name != "seconds" and rows:
                panels.append((f"{tag}: {name}", [r[0] for r in rows], [r[i] for r in rows]))
    pw, ph, cols = 480, 200, 2
    rows_n = (len(panels) + cols - 1) // cols
    c = Canvas(pw * cols, ph * max(rows_n, 1))
    for k, (title, xs, ys) in enumerate(panels):
        ox, oy = (k % cols) * pw, (k // cols) * ph
        left, top, right, bottom = ox + 70, oy + 30, ox + pw - 15, oy + ph - 30
        c.text(ox + 10, oy + 8, title)
        lo, hi = min(ys), max(ys)
        # From zero, so that a flat line reads as flat and growth shows at its true size.
        lo = min(0.0, lo)
        hi = hi if hi > lo else lo + 1
        c.line(left, top, left, bottom, (0, 0, 0))
        c.line(left, bottom, right, bottom, (0, 0, 0))
        c.text(ox + 4, top - 4, f"{hi:.0f}")
        c.text(ox + 4, bottom - 8, f"{lo:.0f}")
        c.text(left, bottom + 8, f"{xs[0]:.0f}")
        c.text(right - 40, bottom + 8, f"{xs[-1]:.0f}")
        x0, x1 = xs[0], xs[-1] if xs[-1] > xs[0] else xs[0] + 1
        pts = [(round(left + (x - x0) * (right - left) / (x1 - x0)),
                round(bottom - (y - lo) * (bottom - top) / (hi - lo))) for x, y in zip(xs, ys)]
        for (a, b), (p, q) in zip(pts, pts[1:]):
            c.line(a, b, p, q, (200, 30, 30))
        for a, b in pts:
            c.dot(a, b, (200, 30, 30))
    c.png(out)


def main():
    if len(sys.argv) >= 7 and sys.argv[1] == "qvprog":
        return qvprog_cycles(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]),
                             sys.argv[6])
    if len(sys.argv) >= 4 and sys.argv[1] == "plot":
        return plot(sys.argv[2], sys.argv[3:])
    if len(sys.argv) >= 3 and sys.argv[1] == "summary":
        return summary(sys.argv[2:])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
