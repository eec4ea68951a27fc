#!/usr/bin/env python3
"""Runs the commands that the README, the user guide and qvprog's own --help show, as written.

usage: documented_commands.py --top SOURCE --bin BUILD [--only README.md|guide|help]

Every fenced block of README.md and docs/user-guide.md says what it is by the word after its
opening fence, and a block without one fails, so that no example escapes by being left unmarked:

  sh                  commands: run in bash with -e and pipefail, in a scratch folder
  console             a transcript: each "$ command" is run and what it printed must match the
                      lines below it (spaces and line breaks aside, since the guide wraps them)
  ini, text           not commands (a file's contents, a drawing)
  sh-needs-display    commands that start the program's window and stay until it is closed
  sh-needs-server     commands that need a PostgreSQL server the reader names

The guide's examples name the ports /dev/ttyUSB0 and /dev/ttyUSB1 and files such as
firmware.hex; here those ports are two simulated Quorvel-33s (fresh for each block, with a blank
chip) and the files are small ones made in a scratch folder, one for each document, in which its
blocks run one after another as a reader would run them. That substitution is the only change to
what is run.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

RUN_KINDS = {"sh", "console"}
QUIET_KINDS = {"ini", "text", "sh-needs-display", "sh-needs-server"}
PORTS = ("/dev/ttyUSB0", "/dev/ttyUSB1")
COMMAND_TIMEOUT = 120
# Each command's example stands alone, on programmers with a blank chip, except where it checks a
# chip against a file: that chip holds the file.
HELP_CHIPS = {"verify": "firmware.bin"}


def blocks(path):
    """(line number, kind, text) of each fenced block of a Markdown file."""
    found, inside, kind, start, body = [], False, "", 0, []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        stripped = line.strip()
        if stripped.startswith("```"):
            if inside:
                found.append((start, kind, "\n".join(body) + "\n"))
                inside = False
            else:
                inside, kind, start, body = True, stripped[3:].strip(), number, []
            continue
        if inside:
            # A block indented under a list item keeps its own indentation relative to the fence.
            body.append(line)
    if inside:
        found.append((start, kind, "\n".join(body) + "\n"))
    return found


def intel_hex(data, base=0):
    """Intel HEX text of data from file address base, 16 bytes a record."""
    lines, upper = [], None
    for at in range(0, len(data), 16):
        address = base + at
        if address >> 16 != upper:
            upper = address >> 16
            record = bytes([2, 0, 0, 4, upper >> 8, upper & 0xFF])
            lines.append(":" + record.hex().upper() + "%02X" % (-sum(record) & 0xFF))
        chunk = data[at:at + 16]
        record = bytes([len(chunk), (address >> 8) & 0xFF, address & 0xFF, 0]) + chunk
        lines.append(":" + record.hex().upper() + "%02X" % (-sum(record) & 0xFF))
    lines.append(":00000001FF")
    return "\r\n".join(lines) + "\r\n"


def motorola_s19(data):
    lines = []
    for at in range(0, len(data), 16):
        chunk = data[at:at + 16]
        record = bytes([len(chunk) + 3, at >> 8, at & 0xFF]) + chunk
        lines.append("S1" + record.hex().upper() + "%02X" % (~sum(record) & 0xFF))
    lines.append("S9030000FC")
    return "\r\n".join(lines) + "\r\n"


def make_files(folder):
    """The data files the guide's examples name, small and of our own."""
    data = bytes((i * 7 + 3) & 0xFF for i in range(0x2000))
    (folder / "firmware.hex").write_text(intel_hex(data), newline="")
    (folder / "firmware.s19").write_text(motorola_s19(data), newline="")
    (folder / "firmware.bin").write_bytes(data)
    (folder / "boot.hex").write_text(intel_hex(data[:0x1000]), newline="")
    (folder / "dump.bin").write_bytes(bytes(range(256)) * 16)
    (folder / "stm32.hex").write_text(intel_hex(bytes(0x20000), 0x8000000), newline="")


class Simulators:
    """Simulated programmers on pseudo-terminals for the ports the examples name."""

    def __init__(self, top, binary, folder, chip=None):
        self.top, self.binary, self.folder, self.processes = top, binary, folder, []
        self.chip = chip

    def start(self):
        terminals = []
        for index, _ in enumerate(PORTS):
            pidfile = self.folder / f".sim{index}.pid"
            said = self.folder / f".sim{index}.out"
            # qvsim keeps the script's standard output: a file, so that nothing waits for its end.
            try:
                with open(said, "w") as out:
                    subprocess.run(["bash", str(self.top / "scripts/start-sim.sh"), "--qvsim",
                                    str(self.binary / "sim/qvsim"), "--pidfile", str(pidfile),
                                    "--"] + (["--chip", str(self.folder / self.chip)]
                                             if self.chip else []),
                                   check=True, stdout=out, stdin=subprocess.DEVNULL, timeout=30)
            finally:
                # A simulator that started is stopped again, also when its start went wrong.
                if pidfile.is_file() and pidfile.read_text().strip():
                    self.processes.append(int(pidfile.read_text()))
            terminals.append(said.read_text().strip())
            pidfile.unlink()
            said.unlink()
        return terminals

    def stop(self):
        for pid in self.processes:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        self.processes = []


def environment(binary, folder):
    env = dict(os.environ)
    env["PATH"] = f"{binary / 'cli'}:{binary / 'sim'}:{env['PATH']}"
    env["TMPDIR"] = str(folder)
    env["HOME"] = str(folder)
    env.pop("DISPLAY", None)
    return env


def substitute(text, terminals):
    for name, terminal in zip(PORTS, terminals):
        text = text.replace(name, terminal)
    return text


def run_sh(text, cwd, env):
    script = "set -eo pipefail\n" + text
    return subprocess.run(["bash", "-c", script], cwd=cwd, env=env, capture_output=True,
                          text=True, timeout=COMMAND_TIMEOUT, stdin=subprocess.DEVNULL)


def words(text):
    return " ".join(text.split())


def check_console(text, cwd, env, where):
    """Each '$ command' of a transcript, with the lines after it as what it prints."""
    faults, steps = [], []
    for line in text.splitlines():
        if line.startswith("$ "):
            steps.append([line[2:], []])
        elif steps:
            steps[-1][1].append(line)
    for command, expected in steps:
        done = subprocess.run(["bash", "-c", command], cwd=cwd, env=env, capture_output=True,
                              text=True, timeout=COMMAND_TIMEOUT, stdin=subprocess.DEVNULL)
        shown = words(done.stdout + done.stderr)
        if shown != words("\n".join(expected)):
            faults.append(f"{where}: '{command}' printed:\n{done.stdout}{done.stderr}"
                          f"but the document shows:\n" + "\n".join(expected))
    return faults


def run_block(top, binary, folder, where, kind, text, start_in, chip=None):
    sims = Simulators(top, binary, folder, chip)
    try:
        terminals = sims.start()
        env = environment(binary, folder)
        cwd = start_in if start_in is not None else folder
        text = substitute(text, terminals)
        if kind == "console":
            return check_console(text, cwd, env, where)
        done = run_sh(text, cwd, env)
        if done.returncode != 0:
            return [f"{where}: the block ended with exit {done.returncode}:\n{text}"
                    f"--- its output:\n{done.stdout}{done.stderr}"]
        return []
    except subprocess.TimeoutExpired as e:
        return [f"{where}: still running after {e.timeout} s: {e.cmd}"]
    finally:
        sims.stop()


class Scratch:
    """A folder with the files the examples name, as a reader following one document has it."""

    def __enter__(self):
        self.folder = Path(tempfile.mkdtemp(prefix="qv-doc-"))
        make_files(self.folder)
        return self.folder

    def __exit__(self, *_):
        shutil.rmtree(self.folder, ignore_errors=True)


def document_faults(top, binary, name, path=None):
    path = path if path is not None else top / name
    faults = []
    with Scratch() as folder:
        for line, kind, text in blocks(path):
            faults += block_faults(top, binary, folder, name, line, kind, text)
    return faults


def block_faults(top, binary, folder, name, line, kind, text):
    where = f"{name}:{line}"
    if kind in QUIET_KINDS:
        return []
    if kind not in RUN_KINDS:
        return [f"{where}: a block of kind '{kind}': say what it is "
                f"({', '.join(sorted(RUN_KINDS | QUIET_KINDS))})"]
    # The README's commands start in the checkout, as its reader does; the guide's in a folder
    # with the files they name.
    start_in = top if name == "README.md" else None
    return run_block(top, binary, folder, where, kind, text, start_in)


def help_examples(binary):
    """(command, example) from each command's --help."""
    qvprog = str(binary / "cli/qvprog")
    listing = subprocess.run([qvprog, "--help"], capture_output=True, text=True,
                             check=True).stdout
    commands = re.findall(r"^  ([a-z]+) ", listing.split("Commands:")[1], re.MULTILINE)
    found = []
    for command in commands:
        text = subprocess.run([qvprog, command, "--help"], capture_output=True, text=True,
                              check=True).stdout
        example = text.split("\nExample:\n")
        if len(example) != 2:
            found.append((command, None))
            continue
        found.append((command, "\n".join(line.strip() for line in example[1].splitlines())))
    return found


def help_faults(top, binary):
    faults = []
    with Scratch() as folder:
        for command, example in help_examples(binary):
            if example is None:
                faults.append(f"qvprog {command} --help shows no example")
                continue
            faults += run_block(top, binary, folder, f"qvprog {command} --help", "sh",
                                example + "\n", None, HELP_CHIPS.get(command))
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--top", required=True, type=Path)
    parser.add_argument("--bin", required=True, type=Path)
    parser.add_argument("--only", choices=["README.md", "guide", "help"])
    # Another document, run as the guide is (the checker's own test gives it broken ones).
    parser.add_argument("--document", type=Path)
    options = parser.parse_args()
    if options.document is not None:
        faults = document_faults(options.top, options.bin, options.document.name,
                                 options.document)
        for fault in faults:
            print(fault, file=sys.stderr)
        return 1 if faults else 0
    faults = []
    if options.only in (None, "README.md"):
        faults += document_faults(options.top, options.bin, "README.md")
    if options.only in (None, "guide"):
        faults += document_faults(options.top, options.bin, "docs/user-guide.md")
    if options.only in (None, "help"):
        faults += help_faults(options.top, options.bin)
    for fault in faults:
        print(fault, file=sys.stderr)
        print(file=sys.stderr)
    if faults:
        print(f"{len(faults)} documented command(s) do not work as written", file=sys.stderr)
        return 1
    print("every documented command works as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
