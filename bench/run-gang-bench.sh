#!/usr/bin/env bash
# Gang scaling against simulated programmers pacing their lines: 1, 2, 4, 8 and 16 Quorvel-33s
# programmed at once by one qvprog (program, and run of a job without and with a serial number
# rule), the aggregate throughput against N times one programmer's and the host's processor time
# per port, every chip checked against the file (bench/gang_bench.py). At 38400 baud a 32 KiB
# device takes about 9 s on the line, a 512 KiB one about 2.5 minutes, at every N. As root,
# `--fifo 20` keeps a busy machine's scheduling delays out of the figures.
# usage: bench/run-gang-bench.sh [native build folder] [--sizes 32K,512K] [--ports 1,2,4,8,16]
#                                [--speed 38400] [--rounds N] [--kinds program,run,serial]
#                                [--no-job] [--fifo PRIORITY]
# The folder is configured (optimised build) only when it holds no build yet.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build/native
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
    build=$1
    shift
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target qvprog qvsim >/dev/null
exec python3 "$top/bench/gang_bench.py" --qvprog "$build/cli/qvprog" --qvsim "$build/sim/qvsim" "$@"
