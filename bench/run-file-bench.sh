#!/usr/bin/env bash
# Builds the native tree (Release) and runs the data-file benchmark: our load and save of an
# 8 MiB image in each format against srec_cat doing the same conversion.
# Usage: bench/run-file-bench.sh [native build folder] [rounds]
# The folder is configured (optimised build) only when it holds no build yet.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/native}
rounds=${2:-5}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target file_formats_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/file_formats_bench" "$work" "$rounds"
