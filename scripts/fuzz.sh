#!/usr/bin/env bash
# Long fuzz runs. Builds the fuzz targets in build/asan and runs each named target (default: all)
# in turn, for SECONDS (-t, default 600 when no -r is given) or until it has tried RUNS inputs
# (-r), on WORKERS processes (-j, default all cores but one), growing its corpus in
# build/asan/tests/fuzz/corpus/TARGET from the seeds, the fixtures and the kept regressions.
# Each target's whole output goes to build/asan/tests/fuzz/logs/TARGET.log.
# Inputs that find a fault land in build/asan/tests/fuzz/findings/; once mended, copy each into
# tests/fuzz/regressions/TARGET so that every test run tries it again.
# With -m nothing is fuzzed: each target's seeds and grown corpus are minimised (-merge=1) into
# a fresh tests/fuzz/seeds/TARGET.
# usage: fuzz.sh [-t SECONDS] [-r RUNS] [-j WORKERS] [-m] [TARGET...]
#   targets: file_readers_fuzz round_trip_fuzz reply_parsers_fuzz sim_commands_fuzz operations_fuzz
#            operations_chip_fuzz (QV_FUZZ_CHIP_RULE=1 in the environment: its successes must be true)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=
runs=
workers=$(($(nproc) > 1 ? $(nproc) - 1 : 1))
minimise=0
while [ $# -gt 0 ]; do
    case "$1" in
    -t) seconds=$2 && shift 2 ;;
    -r) runs=$2 && shift 2 ;;
    -j) workers=$2 && shift 2 ;;
    -m) minimise=1 && shift ;;
    -*) echo "usage: fuzz.sh [-t SECONDS] [-r RUNS] [-j WORKERS] [-m] [TARGET...]" >&2 && exit 2 ;;
    *) break ;;
    esac
done
[ -z "$seconds" ] && [ -z "$runs" ] && seconds=600
limits=()
[ -n "$seconds" ] && limits+=(-max_total_time="$seconds")
[ -n "$runs" ] && limits+=(-runs="$runs")
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(file_readers_fuzz round_trip_fuzz reply_parsers_fuzz sim_commands_fuzz operations_fuzz
        operations_chip_fuzz)
fi
bash "$top/scripts/build-sanitized.sh" "${targets[@]}"

fuzz="$top/build/asan/tests/fuzz"
findings="$fuzz/findings"
mkdir -p "$findings" "$fuzz/logs"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
    corpus="$fuzz/corpus/$target"
    seeds="$top/tests/fuzz/seeds/$target"
    mkdir -p "$corpus"
    if [ "$minimise" -eq 1 ]; then
        # The kept regressions run on every test anyway: the seeds need not repeat them.
        fresh=$(mktemp -d)
        "$fuzz/$target" -merge=1 "$fresh" "$seeds" "$corpus" >"$fuzz/logs/$target-merge.log" 2>&1 ||
            status=1
        rm -rf "$seeds" && mkdir -p "$seeds" && cp "$fresh"/* "$seeds"/ && rm -rf "$fresh"
        echo "== $target: $(find "$seeds" -type f | wc -l) seeds, $(du -sb "$seeds" | cut -f1) bytes"
        continue
    fi
    folders=()
    for f in "$top/tests/fuzz/regressions/$target" "$seeds"; do
        [ -d "$f" ] && folders+=("$f")
    done
    [ "$target" = file_readers_fuzz ] && folders+=("$top/tests/files/fixtures")
    log="$fuzz/logs/$target.log"
    echo "== $target: ${limits[*]} on $workers worker(s), log $log"
    # One worker runs in this process: the fork mode would start a process for each short job,
    # which runs its seeds again and spends its own first thousand leak checks.
    mode=()
    [ "$workers" -gt 1 ] && mode=(-fork="$workers" -ignore_crashes=0)
    (cd "$findings" && "$fuzz/$target" "${limits[@]}" "${mode[@]}" -print_final_stats=1 \
        -artifact_prefix="$findings/$target-" "$corpus" "${folders[@]}") >"$log" 2>&1 || status=1
    tail -n 25 "$log"
done
ls -l "$findings"
exit $status
