#!/usr/bin/env bash
# Builds the native tree and runs the transfer benchmark: qvsim paces the line at 38400 baud, a
# bank goes down and up in both forms, and a Quorvel-11 writes, compares and reads a range in text
# and binary records, each stream against its floor (the line time of its bytes plus the 50 ms
# pause before each record the host sends) with the host's processor time. With the defaults
# (a whole bank, 16 KiB) about nine minutes of line time; `0x10000 0x2000` takes about two.
# Usage: bench/run-transfer-bench.sh [native build folder] [bank bytes] [Quorvel-11 bytes]
# The folder is configured (optimised build) only when it holds no build yet.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/native}
shift || true
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target transfer_bench qvsim
"$build/bench/transfer_bench" "$@"
