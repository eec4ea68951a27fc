#!/usr/bin/env python3
"""Noise soak: thousands of qvprog runs (write, program, verify, read) against a qvsim whose line
damages bytes (bit flips, drops, doubles, at 1e-5 to 1e-2 a byte, from a random command on), on
every model and form, checking that no success has wrong data, that no chip that is right is
blamed (exit 3), and that no run hangs. Each run is reproducible from its number: the line that
repeats it is printed with every finding.

usage: noise_soak.py QVPROG QVSIM RUNS [FIRST] [WORKERS]
"""
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

FORMS = [(11, "normal", "1.02"), (11, "binary", "1.02"), (22, "raw", "1.30"),
         (22, "block", "1.37"), (33, "raw", "1.50"), (33, "block", "1.58")]
DEVICE = {11: ("HN27C64", 0x2000), 22: ("Am27C64", 0x2000), 33: ("Am27C64", 0x2000)}
OPS = ["write", "program", "verify", "read"]
KINDS = ["flip", "drop", "double"]
RUN_LIMIT = 120  # seconds: a qvprog run past this is a hang


def draw(number):
    """The run's case, from its number alone."""
    rng = random.Random(number)
    model, form, firmware = rng.choice(FORMS)
    op = rng.choice(OPS)
    noise = []
    for _ in range(rng.randint(1, 3)):
        noise.append(f"{rng.choice(['rx', 'tx'])}:{rng.choice(KINDS)}:"
                     f"{10 ** rng.uniform(-5, -2):.3g}")
    return {"model": model, "form": form, "firmware": firmware, "op": op, "noise": noise,
            "seed": rng.randrange(1 << 31), "from": rng.randint(4, 12),
            "differs": op == "verify" and rng.random() < 0.5, "data": rng.randrange(1 << 31)}


def run_one(qvprog, qvsim, number):
    c = draw(number)
    name, size = DEVICE[c["model"]]
    rng = random.Random(c["data"])
    data = bytes(rng.randrange(256) for _ in range(size))
    with tempfile.TemporaryDirectory() as work:
        datafile = os.path.join(work, "data.bin")
        chipfile = os.path.join(work, "chip.bin")
        dump = os.path.join(work, "dump.bin")
        back = os.path.join(work, "back.bin")
        with open(datafile, "wb") as f:
            f.write(data)
        chip = bytearray(data if c["op"] in ("verify", "read") else b"\xff" * size)
        if c["differs"]:
            chip[rng.randrange(size)] ^= 0x10
        with open(chipfile, "wb") as f:
            f.write(chip)
        simargv = [qvsim, "--model", str(c["model"]), "--firmware", c["firmware"], "--chip",
                   chipfile, "--dump", dump, "--noise-seed", str(c["seed"]),
                   "--noise-commands", str(c["from"])]
        for n in c["noise"]:
            simargv += ["--noise", n]
        sim = subprocess.Popen(simargv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        try:
            port = sim.stdout.readline().strip()
            argv = [qvprog, c["op"], "-p", port, "-d", name, "-q", "--reply-timeout", "5", "-I",
                    "bin", back if c["op"] == "read" else datafile]
            if c["form"] == "binary":
                argv.insert(2, "--high-speed")
            try:
                done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                      text=True, errors="replace", timeout=RUN_LIMIT)
                code, message = done.returncode, done.stderr.strip().replace("\n", " | ")
            except subprocess.TimeoutExpired:
                code, message = None, ""
        finally:
            sim.terminate()
            sim.wait(timeout=30)
        with open(dump, "rb") as f:
            after = f.read()[:size]
        finding = None
        if code is None:
            finding = "hang"
        elif code == 0:
            if c["op"] in ("write", "program") and after != data:
                finding = "false success: the chip does not hold the file"
            elif c["op"] == "verify" and c["differs"]:
                finding = "false success: the verify passed on a chip that differs"
            elif c["op"] == "read":
                with open(back, "rb") as f:
                    if f.read() != bytes(chip):
                        finding = "false success: the file read does not hold the chip"
        elif code == 3 and not c["differs"]:
            finding = "chip blamed for the line"
        return number, c, code, finding, message


def main():
    qvprog, qvsim, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    first = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    workers = int(sys.argv[5]) if len(sys.argv) > 5 else 4
    counts = {}
    findings = {}
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        jobs = [pool.submit(run_one, qvprog, qvsim, n) for n in range(first, first + runs)]
        for job in concurrent.futures.as_completed(jobs):
            number, c, code, finding, message = job.result()
            key = (c["model"], c["form"], c["op"])
            counts[key] = counts.get(key, 0) + 1
            if finding:
                findings.setdefault(finding, []).append(key)
                print(f"run {number}: {finding}: {c['model']} {c['form']} {c['op']} noise "
                      f"{' '.join(c['noise'])} from command {c['from']} seed {c['seed']}; exit "
                      f"{code} {message[:160]}\n  again: noise_soak.py QVPROG QVSIM 1 {number} 1",
                      flush=True)
    print(f"{runs} runs from {first}:")
    for finding, keys in sorted(findings.items()):
        print(f"  {len(keys):5} {finding}")
        by = {}
        for k in keys:
            by[k] = by.get(k, 0) + 1
        for k, n in sorted(by.items()):
            print(f"        {n:4} of {counts[k]:4} {k[0]} {k[1]} {k[2]}")
    if not findings:
        print("  no false success, no chip blamed, no hang")
    sys.exit(1 if findings else 0)


if __name__ == "__main__":
    main()
