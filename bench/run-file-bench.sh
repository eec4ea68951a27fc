#!/usr/bin/env bash
# Builds the native tree (Release) and runs the data-file benchmark: our load and save of an
# 8 MiB image in each format against srec_cat doing the same conversion.
# Usage: bench/run-file-bench.sh [build folder] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/bench-release}
rounds=${2:-3}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target file_formats_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/file_formats_bench" "$work" "$rounds"
