#!/usr/bin/env python3
"""Whole operations against their floor: `qvprog program` (blank check, write, verify) of one
device per model in both transfer forms, against a simulated programmer pacing its line; with
--ops also `write`, `verify` (a chip that holds the file) and `read` (a chip that holds it, the
file read back compared), so that what each command's checks cost on a clean line shows per model
and form; --checks runs all four on an 8 KiB device of every model and form (about five minutes). The
floor is read from qvsim's wire log of the same run: the line time of every byte that crossed
the line either way (10 bits a byte) plus the time the programmer itself was busy (--busy, per
long operation). A Quorvel-11 stream also has the host's look for an error line before each
record, which waits its read time-out on a quiet line: the terminal takes the host's record at
once while qvsim reads it at the line's rate, so each pause runs while the record before it is
still on the line, and the stream's floor is the longer of its line time and its pauses.

Printed per case: qvprog's wall time (best of the rounds), the time on the line from the host
opening the terminal to closing it, the floor, and the excess of each over the floor; the host's
processor time.

usage: floor_bench.py --qvprog PATH --qvsim PATH [--speed 38400] [--rounds 1] [--busy MS]
                      [--cases CASE,...] [--ops program,write,verify,read] [--checks]
A case is MODEL:FORM:DEVICE, e.g. 33:block:M27C160; FORM is block or raw (Quorvel-22/33: by the
firmware the programmer reports) or text or binary (Quorvel-11: Normal or Hi Speed).
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

# The firmware that gives each form (block transfers from Quorvel-22 1.35 and Quorvel-33 1.57).
FIRMWARE = {(33, "block"): "1.58", (33, "raw"): "1.56", (22, "block"): "1.37",
            (22, "raw"): "1.34", (11, "text"): "1.02", (11, "binary"): "1.02"}
# The largest device of each model's catalogue and its size in bytes.
DEVICES = {"M27C160": (33, "C0", 0x200000), "Am27C040": (22, "70", 0x80000),
           "M5M27C101": (11, "0A", 0x20000), "HN58C256": (33, "2E", 0x8000),
           "M5M27C256": (11, "08", 0x8000), "MBM27C256": (22, "23", 0x8000),
           "Am27C64": (33, "04", 0x2000), "HN27C64": (11, "01", 0x2000)}
DEFAULT_CASES = ("33:block:M27C160,33:raw:M27C160,22:block:Am27C040,22:raw:Am27C040,"
                 "11:text:M5M27C101,11:binary:M5M27C101")
CHECKS_CASES = ("33:block:Am27C64,33:raw:Am27C64,22:block:Am27C64,22:raw:Am27C64,"
                "11:text:HN27C64,11:binary:HN27C64")
OPS = ("program", "write", "verify", "read")
# The host's look for an error line before each record of a Quorvel-11 stream.
RECORD_PAUSE = 0.050

LOG_LINE = re.compile(r"^(\d+\.\d+) (RX|TX|NOTE|CMD|RECORD) (.*)$")


def run_case(args, model, form, device, work, op="program"):
    size = DEVICES[device][2]
    # The Quorvel-11 talks at 9600 baud only.
    speed = 9600 if model == 11 else args.speed
    data = os.path.join(work, f"data-{size}.bin")
    if not os.path.exists(data):
        rng = random.Random(size)
        with open(data, "wb") as f:
            f.write(bytes(rng.randrange(256) for _ in range(size)))
    log = os.path.join(work, "wire.log")
    # A verify and a read meet a chip that holds the file; a write and a program a blank one.
    chip = ["--chip", data] if op in ("verify", "read") else []
    back = os.path.join(work, "back.bin")
    if os.path.exists(back):
        os.remove(back)
    sim = subprocess.Popen([*args.prefix, args.qvsim, "--model", str(model), "--speed",
                            str(speed), "--pace", "--firmware", FIRMWARE[(model, form)], "--busy",
                            str(args.busy), "--log", log, *chip],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        port = sim.stdout.readline().strip()
        argv = [*args.prefix, args.qvprog, op, "-p", port, "-d", device, "--speed",
                str(speed), "-q", "--reply-timeout", "60", "-I", "bin",
                back if op == "read" else data]
        if form == "binary":
            argv.insert(len(argv) - 1, "--high-speed")
        result = os.open(os.path.join(work, "result.txt"), os.O_RDWR | os.O_CREAT | os.O_TRUNC)
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, result, 1)])
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
        os.close(result)
    finally:
        sim.terminate()
        sim.wait(timeout=30)
    if os.waitstatus_to_exitcode(status) != 0:
        with open(os.path.join(work, "result.txt"), errors="replace") as f:
            sys.exit(f"failed: {' '.join(argv)}\n{f.read().strip()}")
    if op == "read":
        with open(back, "rb") as got, open(data, "rb") as want:
            if got.read() != want.read():
                sys.exit(f"read back differs: {' '.join(argv)}")
    rx = tx = records = longops = 0
    opened = closed = None
    with open(log, errors="replace") as f:
        for line in f:
            m = LOG_LINE.match(line)
            if not m:
                continue
            t, tag, text = float(m.group(1)), m.group(2), m.group(3)
            if tag == "RX":
                rx += int(text.split(":", 1)[0])
            elif tag == "TX":
                tx += int(text.split(":", 1)[0])
            elif tag == "RECORD":
                records += 1
            elif tag == "CMD" and text[:2] in ("BL", "ER", "WT", "PG", "CP", "RD", "CL", "RB"):
                longops += 1
            elif tag == "NOTE" and text.startswith("host opened") and opened is None:
                opened = t
            elif tag == "NOTE" and text.startswith("host closed"):
                closed = t
    line_time = (rx + tx) * 10 / speed
    busy = longops * args.busy / 1000
    pauses = records * RECORD_PAUSE if model == 11 else 0.0
    return {"speed": speed, "wall": wall, "span": (closed or 0) - (opened or 0), "rx": rx, "tx": tx,
            "line": line_time, "busy": busy, "pauses": pauses,
            "floor": max(line_time, pauses) + busy,
            "cpu": usage.ru_utime + usage.ru_stime}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qvprog", required=True)
    ap.add_argument("--qvsim", required=True)
    ap.add_argument("--speed", type=int, default=38400)
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--fifo", type=int, default=0,
                    help="run qvsim and qvprog under SCHED_FIFO at this priority (root), so that "
                    "other work on the machine does not delay their wake-ups")
    ap.add_argument("--busy", type=int, default=0)
    ap.add_argument("--cases", default=DEFAULT_CASES)
    ap.add_argument("--ops", default="program")
    ap.add_argument("--checks", action="store_true",
                    help="every command of --ops' list on an 8 KiB device of every model and form")
    args = ap.parse_args()
    if args.checks:
        args.cases = CHECKS_CASES
        args.ops = ",".join(OPS)
    ops = args.ops.split(",")
    if any(op not in OPS for op in ops):
        sys.exit(f"--ops takes {','.join(OPS)}")
    args.prefix = ["chrt", "-f", str(args.fifo)] if args.fifo > 0 else []
    cases = []
    for c in args.cases.split(","):
        model, form, device = c.split(":")
        if (int(model), form) not in FIRMWARE or device not in DEVICES:
            sys.exit(f"unknown case {c}")
        cases.append((int(model), form, device))
    with open("/proc/loadavg") as f:
        print(f"load average at the start: {' '.join(f.read().split()[:3])}, "
              f"{os.cpu_count()} processors")
    print(f"qvprog {','.join(ops)} at {args.speed} baud (Quorvel-11: 9600) paced by qvsim "
          f"(--busy {args.busy}); best of {args.rounds} round(s)"
          + (f", under SCHED_FIFO {args.fifo}" if args.fifo else ""))
    # open: from the host opening the terminal to closing it; wall: the whole qvprog run.
    print(f"{'case':32} {'bytes rx+tx':>15} {'line s':>8} {'pauses s':>8} {'floor s':>8} "
          f"{'open s':>8} {'excess':>7} {'wall s':>8} {'excess':>7} {'cpu s':>6}")
    with tempfile.TemporaryDirectory() as work:
        for model, form, device in cases:
            for op in ops:
                runs = [run_case(args, model, form, device, work, op)
                        for _ in range(args.rounds)]
                r = min(runs, key=lambda x: x["wall"])
                floor = r["floor"]
                name = f"{model}:{form}:{device}" + ("" if ops == ["program"] else f" {op}")
                print(f"{name:32} {r['rx']:>7}+{r['tx']:<7} {r['line']:8.2f} "
                      f"{r['pauses']:8.2f} {floor:8.2f} {r['span']:8.2f} "
                      f"{100 * (r['span'] / floor - 1):6.1f}% "
                      f"{r['wall']:8.2f} {100 * (r['wall'] / floor - 1):6.1f}% {r['cpu']:6.2f}",
                      flush=True)

if __name__ == "__main__":
    main()
