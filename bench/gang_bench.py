#!/usr/bin/env python3
"""Gang scaling: 1, 2, 4, 8 and 16 simulated Quorvel-33 programmers, each pacing its line at the
chosen speed, programmed at once by one `qvprog program` (and `qvprog run` of a job, when this
qvprog has production jobs). For each size and N it prints the wall time, the aggregate
throughput against N times one programmer's, and the host's processor time per port (qvprog and
the processes it starts, user plus system, from the kernel's account) as a share of one core
over the run. qvsim's own processor time is printed apart: it stands for the programmers.

usage: gang_bench.py --qvprog PATH --qvsim PATH [--sizes 32K,512K] [--ports 1,2,4,8,16]
                     [--speed 38400] [--rounds 1] [--no-job]
"""
import argparse
import os
import random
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

    def __init__(self, prefix, qvsim, n, speed, device):
        self.procs = []
        self.ports = []
        for _ in range(n):
            p = subprocess.Popen(
                [*prefix, qvsim, "--model", "33", "--speed", str(speed), "--pace", "--device",
                 device],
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


def one_run(args, kind, size, n, work):
    name, simdevice = DEVICES[size]
    sims = Sims(args.prefix, args.qvsim, n, args.speed, simdevice)
    try:
        ports = []
        for port in sims.ports:
            ports += ["-p", port]
        data = os.path.join(work, f"data-{size}.bin")
        if kind == "program":
            argv = [*args.prefix, args.qvprog, "program", *ports, "-d", name, "--speed",
                    str(args.speed), "-q", "-I", "bin", data]
        else:
            job = os.path.join(work, f"gang-{size}.qvjob")
            argv = [*args.prefix, args.qvprog, "run", job, *ports, "--speed", str(args.speed),
                    "-q"]
        sim_cpu0 = sims.cpu()
        code, wall, cpu = run_measured(argv)
        sim_cpu = sims.cpu() - sim_cpu0
    finally:
        sims.stop()
    if code != 0:
        sys.exit(f"failed with exit {code}: {' '.join(argv)}")
    return wall, cpu, sim_cpu


def make_job(args, size, work):
    name, _ = DEVICES[size]
    job = os.path.join(work, f"gang-{size}.qvjob")
    data = os.path.join(work, f"data-{size}.bin")
    r = subprocess.run([args.qvprog, "job", "new", job, "--model", "33", "-d", name, "--file",
                        data, "--force"], capture_output=True, text=True, cwd=work)
    if r.returncode != 0:
        print(f"  (no job of {size // 1024} KiB: {(r.stderr or r.stdout).strip()})")
        return False
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qvprog", required=True)
    ap.add_argument("--qvsim", required=True)
    ap.add_argument("--sizes", default="32K,512K")
    ap.add_argument("--ports", default="1,2,4,8,16")
    ap.add_argument("--speed", type=int, default=38400)
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--fifo", type=int, default=0,
                    help="run qvsim and qvprog under SCHED_FIFO at this priority (root), so that "
                    "other work on the machine does not delay their wake-ups")
    ap.add_argument("--no-job", action="store_true")
    args = ap.parse_args()
    args.prefix = ["chrt", "-f", str(args.fifo)] if args.fifo > 0 else []
    sizes = [parse_size(s) for s in args.sizes.split(",")]
    counts = [int(n) for n in args.ports.split(",")]
    for size in sizes:
        if size not in DEVICES:
            sys.exit(f"no device of {size} bytes here; choose from "
                     + ", ".join(f"{s // 1024}K" for s in DEVICES))
    kinds = ["program"]
    if not args.no_job:
        if has_jobs(args.qvprog):
            kinds.append("run")
        else:
            print("this qvprog has no production jobs (qvprog run): the job variant is left out")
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
        for kind in kinds:
            for size in sizes:
                if kind == "run" and not make_job(args, size, work):
                    continue
                print(f"\nqvprog {kind}, {size // 1024} KiB ({DEVICES[size][0]}):")
                print("    N    wall s   KiB/s total   vs N x one   host cpu s   "
                      "host per port   qvsim cpu s")
                single = None
                for n in counts:
                    best = min((one_run(args, kind, size, n, work) for _ in range(args.rounds)),
                               key=lambda r: r[0])
                    wall, cpu, sim_cpu = best
                    rate = n * size / wall
                    if n == 1 or single is None:
                        single = rate / n
                    share = rate / (n * single)
                    print(f"  {n:3d}  {wall:8.2f}  {rate / 1024:12.2f}  {100 * share:10.1f}%  "
                          f"{cpu:10.3f}  {100 * cpu / n / wall:12.2f}%  {sim_cpu:11.3f}",
                          flush=True)


if __name__ == "__main__":
    main()
