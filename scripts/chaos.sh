#!/usr/bin/env bash
# Long chaos runs: COUNT seeds from FIRST of the chaos test (a random command, device, range and a
# fault at a random position, over the in-process simulator), in build/native. Each failing seed
# is printed with what it drew, what the user met and the line that runs it again alone:
#   QV_CHAOS_SEED=N build/native/tests/operations/chaos_test --gtest_filter=Chaos.RandomSeeds
# Once the fault a seed found is mended, keep the seed in Chaos.KeptSeeds.
# --noise: the same cases with line noise on the simulated line instead of a fault
# (Chaos.NoiseSeeds), every seed of the run.
# usage: chaos.sh [-n COUNT] [-s FIRST] [-v] [--noise]
#        (defaults: 5000 seeds from 1; -v prints every seed)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
count=5000
first=1
verbose=0
test=Chaos.RandomSeeds
while [ $# -gt 0 ]; do
    case "$1" in
    -n) count=$2; shift 2 ;;
    -s) first=$2; shift 2 ;;
    -v) verbose=1; shift ;;
    --noise) test=Chaos.NoiseSeeds; shift ;;
    *) echo "usage: chaos.sh [-n COUNT] [-s FIRST] [-v] [--noise]" >&2; exit 2 ;;
    esac
done
build="$top/build/native"
cmake -S "$top" -B "$build" -DQV_WIN_BUILD_DIR="$top/build/win" >/dev/null
cmake --build "$build" -j2 --target chaos_test >/dev/null
start=$(date +%s)
status=0
QV_CHAOS_FIRST="$first" QV_CHAOS_COUNT="$count" QV_CHAOS_VERBOSE="$verbose" \
    "$build/tests/operations/chaos_test" --gtest_filter="$test" --gtest_brief=1 ||
    status=$?
echo "chaos ($test): seeds $first to $((first + count - 1)) in $(($(date +%s) - start)) s:" \
    "$([ $status -eq 0 ] && echo all held || echo some failed, see above)"
exit $status
