#!/usr/bin/env python3
"""Runs a command a number of times and prints its best wall time and its best processor time
(user plus system, from the kernel's account of the process), in seconds.

usage: best_time.py ROUNDS COMMAND [ARGUMENTS...]

The command is started directly, not through a shell, and its output goes to /dev/null, so that
nothing but its own run is measured. On a machine busy with other work the wall time includes
waiting for a processor; the processor time does not.
"""
import os
import sys
import time


def run_once(argv, devnull):
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    rounds = int(sys.argv[1])
    argv = sys.argv[2:]
    devnull = os.open(os.devnull, os.O_WRONLY)
    runs = [run_once(argv, devnull) for _ in range(rounds)]
    print(f"{min(w for w, _ in runs):.5f} {min(c for _, c in runs):.5f}")


if __name__ == "__main__":
    main()
