#!/usr/bin/env bash
# Long fuzz runs. Builds the fuzz targets in build/asan and runs each named target (default: all)
# for SECONDS (default 600) on all cores but one, growing its corpus in
# build/asan/tests/fuzz/corpus/TARGET from the seeds, the fixtures and the kept regressions.
# Inputs that find a fault land in build/asan/tests/fuzz/findings/; once mended, copy each into
# tests/fuzz/regressions/TARGET so that every test run tries it again.
# usage: fuzz.sh [-t SECONDS] [TARGET...]
#   targets: file_readers_fuzz round_trip_fuzz reply_parsers_fuzz sim_commands_fuzz operations_fuzz
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=600
if [ "${1:-}" = "-t" ]; then
    seconds=$2
    shift 2
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(file_readers_fuzz round_trip_fuzz reply_parsers_fuzz sim_commands_fuzz operations_fuzz)
fi
bash "$top/scripts/build-sanitized.sh" "${targets[@]}"

fuzz="$top/build/asan/tests/fuzz"
findings="$fuzz/findings"
mkdir -p "$findings"
workers=$(($(nproc) > 1 ? $(nproc) - 1 : 1))
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
    corpus="$fuzz/corpus/$target"
    mkdir -p "$corpus"
    folders=()
    for f in "$top/tests/fuzz/regressions/$target" "$top/tests/fuzz/seeds/$target"; do
        [ -d "$f" ] && folders+=("$f")
    done
    [ "$target" = file_readers_fuzz ] && folders+=("$top/tests/files/fixtures")
    echo "== $target: $seconds s on $workers worker(s)"
    (cd "$findings" && "$fuzz/$target" -max_total_time="$seconds" -fork="$workers" \
        -ignore_crashes=0 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$corpus" "${folders[@]}") 2>&1 | tail -n 25 || status=1
done
ls -l "$findings"
exit $status
