#!/usr/bin/env bash
# Soak: many write-verify-read cycles against a simulated programmer, watching for failures and
# for growth. First qvprog (each command a process of its own, against one long-running qvsim:
# qvsim's resident memory and open files, qvprog's peak resident memory); then the program under
# Wine driven through its menus by the GUI test driver (its resident memory, kernel handles, GDI
# and USER objects). Each every few cycles into a CSV, then one chart of them all (soak.png) and
# a summary. A small EEPROM on an unpaced line keeps 1,000 qvprog cycles to minutes.
# usage: scripts/soak.sh [--cycles N] [--gui-cycles N] [--every N] [--out DIR]
#        (defaults 1000, 100, 10 and build/soak; --gui-cycles 0 leaves the program out)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cycles=1000 gui_cycles=100 every=10 out=$top/build/soak
while [ $# -gt 0 ]; do
    case $1 in
    --cycles) cycles=$2 ;;
    --gui-cycles) gui_cycles=$2 ;;
    --every) every=$2 ;;
    --out) out=$2 ;;
    *) echo "usage: $0 [--cycles N] [--gui-cycles N] [--every N] [--out DIR]" >&2 && exit 2 ;;
    esac
    shift 2
done
mkdir -p "$out"
out=$(cd "$out" && pwd)
bash "$top/scripts/build.sh" qvprog qvsim >/dev/null
tool=$top/scripts/soak_tool.py
csvs=()
status=0

if [ "$cycles" -gt 0 ]; then
    echo "qvprog: $cycles write-verify-read cycles"
    python3 "$tool" qvprog "$top/build/native/cli/qvprog" "$top/build/native/sim/qvsim" \
        "$cycles" "$every" "$out/qvprog.csv" || status=1
    csvs+=("$out/qvprog.csv")
fi

if [ "$gui_cycles" -gt 0 ]; then
    echo "program under Wine: $gui_cycles read-write-verify cycles"
    # shellcheck disable=SC2034 # read by program-session.sh
    session_name=soak.sh
    session_poll=0.05
    # shellcheck source=program-session.sh
    source "$top/scripts/program-session.sh"
    # An EEPROM holding data, so that each cycle reads it, writes it back and verifies it.
    head -c 8192 /dev/urandom >"$work/chip.bin"
    # The wire log stays beside the figures: where a cycle fails, it shows what the line carried.
    session_prepare --model 33 --device 0E,FUJITSU,MBM28C64 --chip "$work/chip.bin" \
        --log "$out/wire.log"
    session_launch
    session_wait_started

    # The Unix process of quorvel.exe in this prefix.
    unix_pid=
    for pid in $(pgrep -f 'quorvel.exe' || true); do
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
            unix_pid=$pid && break
    done
    [ -n "$unix_pid" ] || { echo "soak.sh: no quorvel.exe process" >&2 && exit 1; }

    # Waits (60 s at most) for a visible dialog or message box that holds TEXT, and presses its
    # button BUTTON.
    answer() {
        local text=$1 button=$2 end=$((SECONDS + 60)) row box b
        while [ $SECONDS -lt $end ]; do
            call windows
            local boxes=()
            for row in "${ANSWER[@]}"; do
                IFS=$'\t' read -r -a f <<<"$row"
                [ "${f[1]}" = '#32770' ] && [ "${f[3]}" = 1 ] && boxes+=("${f[0]}|${f[2]}")
            done
            for box in "${boxes[@]}"; do
                local handle=${box%%|*} title=${box#*|} seen=0
                [ "$title" = "$text" ] && seen=1
                call children "$handle"
                for row in "${ANSWER[@]}"; do
                    IFS=$'\t' read -r -a f <<<"$row"
                    [ "${f[1]}" = Static ] && [[ "${f[2]}" == *"$text"* ]] && seen=1
                done
                if [ $seen = 1 ]; then
                    for row in "${ANSWER[@]}"; do
                        IFS=$'\t' read -r -a b <<<"$row"
                        if [ "${b[1]}" = Button ] && [ "${b[2]}" = "$button" ]; then
                            call click "${b[0]}"
                            return 0
                        fi
                    done
                fi
            done
            sleep "$session_poll"
        done
        echo "soak.sh: no window with '$text' came; open dialogs:" >&2
        for box in "${boxes[@]}"; do
            echo "  ${box#*|}:" >&2
            call children "${box%%|*}"
            for row in "${ANSWER[@]}"; do
                IFS=$'\t' read -r -a f <<<"$row"
                [ "${f[1]}" = Static ] && echo "    ${f[2]}" >&2
            done
        done
        return 1
    }
    # One operation from the menu: the range dialog as it opens, its confirmation, its result.
    operation() {
        local id=$1 title=$2
        call command "$main" "$id"
        answer "$title" OK && answer 'Device(' OK && answer 'Check Sum' OK || return 1
        local end=$((SECONDS + 30))
        while [ $SECONDS -lt $end ]; do
            call info "$main"
            IFS=$'\t' read -r -a f <<<"${ANSWER[0]}"
            [ "${f[4]}" = 1 ] && return 0
            sleep "$session_poll"
        done
        echo "soak.sh: the main window stayed disabled after $title" >&2
        return 1
    }
    # Wine 8 answers 0 for the handle and GUI object counts of another process; the Unix side's
    # open files and threads and the process's top-level windows stand beside them.
    echo 'cycle,RSS KiB,handles,GDI objects,USER objects,open files,threads,windows,seconds' \
        >"$out/program.csv"
    csvs+=("$out/program.csv")
    start=$SECONDS failures=0
    for ((cycle = 1; cycle <= gui_cycles; cycle++)); do
        # Read 43, Write 42, Verify (Compare) 45.
        if ! { operation 43 Read && operation 42 Write && operation 45 Verify; }; then
            failures=$((failures + 1))
            echo "soak.sh: cycle $cycle failed" >&2
            break
        fi
        if [ "$cycle" = 1 ] || [ $((cycle % every)) = 0 ] || [ "$cycle" = "$gui_cycles" ]; then
            call resources "$main"
            IFS=$'\t' read -r -a r <<<"${ANSWER[0]}"
            rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$unix_pid/status")
            threads=$(awk '/^Threads:/ { print $2 }' "/proc/$unix_pid/status")
            files=$(find "/proc/$unix_pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
            call windows
            windows=0
            for row in "${ANSWER[@]}"; do
                IFS=$'\t' read -r -a f <<<"$row"
                [ "${f[5]}" = "${r[0]}" ] && windows=$((windows + 1))
            done
            echo "$cycle,$rss,${r[1]},${r[2]},${r[3]},$files,$threads,$windows,$((SECONDS - start))" \
                >>"$out/program.csv"
        fi
    done
    echo "program: $((cycle - 1)) cycles, $failures failures, $((SECONDS - start)) s"
    [ $failures = 0 ] || status=1
fi

python3 "$tool" plot "$out/soak.png" "${csvs[@]}"
python3 "$tool" summary "${csvs[@]}" | tee "$out/summary.txt"
echo "figures in $out (soak.png)"
exit $status
