#!/usr/bin/env bash
# Opening an 8 MiB Intel HEX file in quorvel.exe under Wine beside `wine qvprog.exe convert` of the
# same file. The program's figure runs from the OK of its LOADFILE dialog until the main window is
# enabled again with the progress window gone: the reader's work and the end of the worker, which
# the main window learns from the worker itself (its one-second timer only the fallback). The
# tool's figure is a whole process, Wine's start-up included. Best of a few rounds each.
# usage: bench/run-open-bench.sh [rounds]   (3 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
bash "$top/scripts/build.sh" qvsim qvprog >/dev/null
session_name=run-open-bench.sh
session_poll=0.005
# shellcheck source=../scripts/program-session.sh
source "$top/scripts/program-session.sh"
session_prepare

# One driver row in f, empty fields kept (a tab is white space to read, which would merge them).
fields() { IFS=$'\x1f' read -r -a f <<<"${1//$'\t'/$'\x1f'}"; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# 8 MiB of varied bytes as Intel HEX, made by our own tool.
head -c $((8 * 1024 * 1024)) /dev/urandom >"$work/big.bin"
"$top/build/native/cli/qvprog" convert "$work/big.bin" "$work/big.hex" >/dev/null
hex_windows="Z:${work//\//\\}\\big.hex"
out_windows="Z:${work//\//\\}\\out.bin"

best_tool=999
for ((round = 1; round <= rounds; round++)); do
    start=$EPOCHREALTIME
    wine "$top/build/win/qvprog.exe" convert "$hex_windows" "$out_windows" >/dev/null 2>&1
    took=$(minus "$EPOCHREALTIME" "$start")
    printf 'round %d: wine qvprog.exe convert %.3f s\n' "$round" "$took"
    less "$took" "$best_tool" && best_tool=$took
done
cmp -s "$work/big.bin" "$work/out.bin" || { echo "$session_name: convert changed the data" >&2; exit 1; }

session_launch
session_wait_started

# Whether the main window is enabled with no dialog, message box or progress window left open.
settled() {
    local row
    call windows
    local enabled=0 others=0
    for row in "${ANSWER[@]}"; do
        fields "$row"
        [ "${f[0]}" = "$main" ] && [ "${f[4]}" = 1 ] && enabled=1
        [ "${f[0]}" != "$main" ] && [ "${f[3]}" = 1 ] && [ "${f[5]:-}" = "$program_pid" ] && others=1
    done
    [ "$enabled" = 1 ] && [ "$others" = 0 ]
}
call info "$main"
fields "${ANSWER[0]}"
program_pid=${f[5]}

best_open=999
for ((round = 1; round <= rounds; round++)); do
    call drop "$main" "${hex_windows//\\/\\\\}" # the driver reads \ as one backslash
    # LOADFILE: the dialog with the file's OK button.
    end=$((SECONDS + 20))
    ok=
    while [ -z "$ok" ]; do
        [ $SECONDS -lt $end ] || { echo "$session_name: no LOADFILE dialog" >&2; exit 1; }
        call windows
        for row in "${ANSWER[@]}"; do
            fields "$row"
            if [ "${f[1]}" = '#32770' ] && [ "${f[3]}" = 1 ]; then
                call children "${f[0]}"
                for c in "${ANSWER[@]}"; do
                    fields "$c"
                    [ "${f[6]:-}" = 111 ] && ok=${f[0]}
                done
            fi
        done
    done
    start=$EPOCHREALTIME
    call click "$ok"
    end=$((SECONDS + 30))
    # The progress window shows at once; then wait for everything to close again.
    until settled; do
        [ $SECONDS -lt $end ] || { echo "$session_name: the load did not end" >&2; exit 1; }
    done
    took=$(minus "$EPOCHREALTIME" "$start")
    printf 'round %d: open in the program %.3f s\n' "$round" "$took"
    less "$took" "$best_open" && best_open=$took
done

printf '\nopening 8 MiB of Intel HEX in the program:  %.3f s\n' "$best_open"
printf 'wine qvprog.exe convert of the same file:   %.3f s\n' "$best_tool"
awk -v a="$best_open" -v b="$best_tool" \
    'BEGIN { printf "ratio:                                      %.2f (target at most 2)\n", a / b }'
