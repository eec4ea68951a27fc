#!/usr/bin/env python3
"""Gang scaling: 1, 2, 4, 8 and 16 simulated Quorvel-33 programmers, each pacing its line at the
chosen speed, programmed at once by one `qvprog program`, and by `qvprog run` of a production job
without and with a serial number rule (when this qvprog has production jobs). For each size and N
it prints the wall time, the aggregate throughput against N times one programmer's, and the
host's processor time per port (qvprog and the processes it starts, user plus system, from the
kernel's account) as a share of one core over the run. qvsim's own processor time is printed
apart: it stands for the programmers.

After every run each simulated chip is compared with the data file: equal, or for a serial rule
equal but for its number's bytes, which hold a number of its own that the production log records
for that port. A job run's cost per chip is shown beside the same N's `qvprog program`: the
host's processor and wall time per chip more than a plain program, and what the log file grew by.

usage: gang_bench.py --qvprog PATH --qvsim PATH [--sizes 32K,512K] [--ports 1,2,4,8,16]
                     [--speed 38400] [--rounds 1] [--kinds program,run,serial] [--no-job]
                     [--fifo PRIORITY]
"""
import argparse
import os
import random
import sqlite3
import subprocess
import sys
import tempfile
import time

# A Quorvel-33 device of each size: an EEPROM for 32 KiB, the common 4 Mbit EPROM for 512 KiB.
DEVICES = {
    0x8000: ("HN58C256", "2E,HITACHI,HN58C256"),
    0x20000: ("HN58C1001P", "4E,HITACHI,HN58C1001P"),
    0x80000: ("Am27C040", "70,AMD,Am27C040"),
}
# The serial rule of the numbered job: four bytes, low byte first, at this image address.
SERIAL_AT = 0x100
SERIAL_LENGTH = 4


def parse_size(text):
    text = text.strip().upper()
    if text.endswith("K"):
        return int(text[:-1]) * 1024
    return int(text, 0)


def clock_ticks(pid):
    """User plus system time of a live process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Sims:
    """N qvsim processes, each on its own pseudo-terminal with an erased chip."""

    def __init__(self, prefix, qvsim, n, speed, device, work):
        self.procs = []
        self.ports = []
        self.dumps = []
        for i in range(n):
            dump = os.path.join(work, f"chip-{i}.bin")
            if os.path.exists(dump):
                os.remove(dump)
            self.dumps.append(dump)
            p = subprocess.Popen(
                [*prefix, qvsim, "--model", "33", "--speed", str(speed), "--pace", "--device",
                 device, "--dump", dump],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            self.procs.append(p)
            line = p.stdout.readline().strip()
            if not line.startswith("/dev/"):
                self.stop()
                sys.exit(f"qvsim did not start: {line!r}")
            self.ports.append(line)

    def cpu(self):
        return sum(clock_ticks(p.pid) for p in self.procs)

    def stop(self):
        for p in self.procs:
            p.terminate()
        for p in self.procs:
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def run_measured(argv):
    """Runs argv to its end; its wall time and the processor time of it and its children."""
    devnull = os.open(os.devnull, os.O_RDWR)
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 0), (os.POSIX_SPAWN_DUP2, devnull, 1),
               (os.POSIX_SPAWN_DUP2, devnull, 2)]
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(devnull)
    return os.waitstatus_to_exitcode(status), wall, usage.ru_utime + usage.ru_stime


def has_jobs(qvprog):
    return subprocess.run([qvprog, "run", "--help"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def job_path(work, kind, size):
    return os.path.join(work, f"gang-{kind}-{size}.qvjob")


def log_path(work, kind, size):
    return os.path.join(work, f"gang-{kind}-{size}.qvlog")


def log_serials(log, ports):
    """The serial number the log recorded for each port's last good chip."""
    found = {}
    with sqlite3.connect(log) as db:
        for port, serial in db.execute(
                "SELECT port, serial FROM qv_chips WHERE exit_code = 0 ORDER BY id"):
            if port in ports:
                found[port] = serial
    return found


def log_chips(log):
    """Chips recorded in a job's log, and how many of them are good."""
    if not os.path.exists(log):
        return 0, 0
    with sqlite3.connect(log) as db:
        return db.execute(
            "SELECT COUNT(*), COALESCE(SUM(exit_code = 0), 0) FROM qv_chips").fetchone()


def check_chips(kind, size, sims, work):
    """Every simulated chip against the data file; exits with the first difference."""
    with open(os.path.join(work, f"data-{size}.bin"), "rb") as f:
        data = f.read()
    serials = log_serials(log_path(work, kind, size), sims.ports) if kind == "serial" else {}
    numbers = set()
    for port, dump in zip(sims.ports, sims.dumps):
        try:
            with open(dump, "rb") as f:
                chip = f.read()
        except OSError as e:
            sys.exit(f"{port}: no chip dump: {e}")
        if kind == "serial":
            field = chip[SERIAL_AT:SERIAL_AT + SERIAL_LENGTH]
            number = int.from_bytes(field, "little")
            if serials.get(port) != number:
                sys.exit(f"{port}: the chip holds serial {number}, the log says "
                         f"{serials.get(port)}")
            if number in numbers:
                sys.exit(f"{port}: serial {number} is on two chips")
            numbers.add(number)
            chip = chip[:SERIAL_AT] + data[SERIAL_AT:SERIAL_AT + SERIAL_LENGTH] + \
                chip[SERIAL_AT + SERIAL_LENGTH:]
        if chip != data:
            first = next((i for i in range(min(len(chip), len(data))) if chip[i] != data[i]),
                         min(len(chip), len(data)))
            sys.exit(f"{port}: the chip differs from the file at 0x{first:X} "
                     f"({len(chip)} bytes against {len(data)})")


def one_run(args, kind, size, n, work):
    name, simdevice = DEVICES[size]
    sims = Sims(args.sim_prefix, args.qvsim, n, args.speed, simdevice, work)
    log = log_path(work, kind, size)
    before = log_chips(log) if kind != "program" else (0, 0)
    try:
        ports = []
        for port in sims.ports:
            ports += ["-p", port]
        data = os.path.join(work, f"data-{size}.bin")
        if kind == "program":
            argv = [*args.prefix, args.qvprog, "program", *ports, "-d", name, "--speed",
                    str(args.speed), "-q", "-I", "bin", data]
        else:
            argv = [*args.prefix, args.qvprog, "run", job_path(work, kind, size), *ports,
                    "--speed", str(args.speed), "-q"]
        sim_cpu0 = sims.cpu()
        code, wall, cpu = run_measured(argv)
        sim_cpu = sims.cpu() - sim_cpu0
    finally:
        sims.stop()
    if code != 0:
        sys.exit(f"failed with exit {code}: {' '.join(argv)}")
    check_chips(kind, size, sims, work)
    if kind != "program":
        chips, good = log_chips(log)
        if chips - before[0] != n or good - before[1] != n:
            sys.exit(f"the log recorded {chips - before[0]} chips for {n} ports, "
                     f"{good - before[1]} of them good")
    return wall, cpu, sim_cpu


def make_job(args, kind, size, work):
    name, _ = DEVICES[size]
    job = job_path(work, kind, size)
    argv = [args.qvprog, "job", "new", job, "--model", "33", "-d", name, "--file",
            f"data-{size}.bin", "-I", "bin", "--log", log_path(work, kind, size), "--force"]
    if kind == "serial":
        argv += ["--serial-at", hex(SERIAL_AT), "--serial-length", str(SERIAL_LENGTH),
                 "--serial-encoding", "binary-le"]
    r = subprocess.run(argv, capture_output=True, text=True, cwd=work)
    if r.returncode != 0:
        print(f"  (no job of {size // 1024} KiB: {(r.stderr or r.stdout).strip()})")
        return False
    # The log is made at its first use; a station's log is there already, so it is made here,
    # by a run that finds no programmer, and not inside the first measured run.
    subprocess.run([args.qvprog, "run", job, "-p", os.path.join(work, "no-such-port"), "-q"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work)
    if not os.path.exists(log_path(work, kind, size)):
        sys.exit(f"qvprog run made no log for {job}")
    return True


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qvprog", required=True)
    ap.add_argument("--qvsim", required=True)
    ap.add_argument("--sizes", default="32K,512K")
    ap.add_argument("--ports", default="1,2,4,8,16")
    ap.add_argument("--speed", type=int, default=38400)
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--fifo", type=int, default=0,
                    help="run qvprog under SCHED_FIFO at this priority and qvsim one above (root), "
                    "so that other work on the machine does not delay their wake-ups")
    ap.add_argument("--kinds", default="program,run,serial",
                    help="program (qvprog program), run (qvprog run of a job), serial (the same "
                    "job numbering its chips)")
    ap.add_argument("--no-job", action="store_true", help="program only")
    args = ap.parse_args()
    # The job commands run in the scratch folder.
    args.qvprog = os.path.abspath(args.qvprog)
    args.qvsim = os.path.abspath(args.qvsim)
    args.prefix = ["chrt", "-f", str(args.fifo)] if args.fifo > 0 else []
    # A programmer answers whatever the host's processor is doing: under SCHED_FIFO the simulated
    # ones run a step above the host, so that sixteen members starting at once cannot hold a
    # simulator's reply back past the probe's read time-out (the probe would then move on to
    # other speeds and find nothing).
    args.sim_prefix = ["chrt", "-f", str(args.fifo + 1)] if args.fifo > 0 else []
    sizes = [parse_size(s) for s in args.sizes.split(",")]
    counts = [int(n) for n in args.ports.split(",")]
    for size in sizes:
        if size not in DEVICES:
            sys.exit(f"no device of {size} bytes here; choose from "
                     + ", ".join(f"{s // 1024}K" for s in DEVICES))
    kinds = [k for k in args.kinds.split(",") if k]
    for k in kinds:
        if k not in ("program", "run", "serial"):
            sys.exit(f"unknown kind {k}: choose from program, run, serial")
    if args.no_job:
        kinds = [k for k in kinds if k == "program"]
    elif any(k != "program" for k in kinds) and not has_jobs(args.qvprog):
        print("this qvprog has no production jobs (qvprog run): the job variants are left out")
        kinds = [k for k in kinds if k == "program"]
    with open("/proc/loadavg") as f:
        print(f"load average at the start: {' '.join(f.read().split()[:3])}, "
              f"{os.cpu_count()} processors")
    print(f"line {args.speed} baud paced by qvsim; best of {args.rounds} round(s) by wall time"
          + (f"; under SCHED_FIFO {args.fifo}" if args.fifo else ""))
    with tempfile.TemporaryDirectory() as work:
        rng = random.Random(7)
        for size in sizes:
            with open(os.path.join(work, f"data-{size}.bin"), "wb") as f:
                # A first byte that no text format begins with, so that a guess reads binary.
                f.write(b"\0" + bytes(rng.randrange(256) for _ in range(size - 1)))
        # The plain program's wall and processor time per chip, by size and N, for the job rows.
        plain = {}
        titles = {"program": "qvprog program", "run": "qvprog run of a job",
                  "serial": "qvprog run of a job with a serial number rule"}
        for kind in kinds:
            for size in sizes:
                if kind != "program" and not make_job(args, kind, size, work):
                    continue
                print(f"\n{titles[kind]}, {size // 1024} KiB ({DEVICES[size][0]}); every chip "
                      "checked against the file:")
                print("    N    wall s   KiB/s total   vs N x one   host cpu s   "
                      "host per port   qvsim cpu s  load"
                      + ("   +cpu ms/chip  +wall ms" if kind != "program" else ""))
                single = None
                for n in counts:
                    best = min((one_run(args, kind, size, n, work) for _ in range(args.rounds)),
                               key=lambda r: r[0])
                    wall, cpu, sim_cpu = best
                    rate = n * size / wall
                    if n == 1 or single is None:
                        single = rate / n
                    share = rate / (n * single)
                    row = (f"  {n:3d}  {wall:8.2f}  {rate / 1024:12.2f}  {100 * share:10.1f}%  "
                           f"{cpu:10.3f}  {100 * cpu / n / wall:12.2f}%  {sim_cpu:11.3f}  "
                           f"{load_average():>5}")
                    if kind == "program":
                        plain[(size, n)] = (wall, cpu / n)
                    elif (size, n) in plain:
                        pwall, pcpu = plain[(size, n)]
                        row += f"  {1000 * (cpu / n - pcpu):12.1f}  {1000 * (wall - pwall):8.0f}"
                    print(row, flush=True)
                if kind != "program":
                    log = log_path(work, kind, size)
                    chips = log_chips(log)[0]
                    print(f"  the log: {chips} chips (one of them the run that made it) in "
                          f"{os.path.getsize(log)} bytes (SQLite, with its schema and index)")


if __name__ == "__main__":
    main()
