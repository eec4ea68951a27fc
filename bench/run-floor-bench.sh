#!/usr/bin/env bash
# Whole operations against their floor: qvprog program of the largest device of each model, in
# both transfer forms, against qvsim pacing the line, each timed against the line time of every
# byte the wire log shows plus the programmer's busy time (bench/floor_bench.py). At 38400 baud
# the default cases take about half an hour; `--cases 33:block:HN58C256,33:raw:HN58C256` a minute.
# As root, `--fifo 20` runs qvsim and qvprog under SCHED_FIFO so that a busy machine's scheduling
# delays do not count as the host's.
# --checks: write, program, verify and read of an 8 KiB device on every model and form (about
# five minutes), to see what the commands' checks cost on a clean line.
# usage: bench/run-floor-bench.sh [native build folder] [--speed BAUD] [--rounds N] [--busy MS]
#                                 [--fifo PRIORITY] [--cases MODEL:FORM:DEVICE,...]
#                                 [--ops program,write,verify,read] [--checks]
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
exec python3 "$top/bench/floor_bench.py" --qvprog "$build/cli/qvprog" \
    --qvsim "$build/sim/qvsim" "$@"
