#!/usr/bin/env bash
# Noise soak: RUNS qvprog runs of write, program, verify and read, on every model and form,
# against a qvsim whose line flips, drops and doubles bytes (scripts/noise_soak.py); prints each
# run that ended in a false success, a chip blamed for the line or a hang, with the line that
# repeats it, and a count by model, form and command. Exit 1 when any was found.
# usage: scripts/noise-soak.sh [-n RUNS] [-s FIRST] [-j WORKERS]   (defaults 2000 from 1, 4)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=2000 first=1 workers=4
while [ $# -gt 0 ]; do
    case "$1" in
    -n) runs=$2 ;;
    -s) first=$2 ;;
    -j) workers=$2 ;;
    *) echo "usage: noise-soak.sh [-n RUNS] [-s FIRST] [-j WORKERS]" >&2 && exit 2 ;;
    esac
    shift 2
done
build="$top/build/native"
cmake -S "$top" -B "$build" -DQV_WIN_BUILD_DIR="$top/build/win" >/dev/null
cmake --build "$build" -j4 --target qvprog qvsim >/dev/null
exec python3 "$top/scripts/noise_soak.py" "$build/cli/qvprog" "$build/sim/qvsim" "$runs" \
    "$first" "$workers"
