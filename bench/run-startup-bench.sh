#!/usr/bin/env bash
# Start-up and memory of quorvel.exe under Wine, with a stored, reachable programmer (a simulated
# Quorvel-33 on COM1 named in the settings file). Each round, with the Wine server and the GUI test
# driver already running, times two launches until what they show is seen:
# - bench/wine's empty window (qvblank.exe, linked like the program, with its libraries): Wine's own
#   start of a windowed program, up to its first window showing;
# - quorvel.exe until the main window is enabled with the connected device in its status bar.
# The program's own start-up time is the second less the first: its code, the image erase and the
# probe of the programmer. Both are seen by the same polling, so its delay cancels out. Also printed:
# the time from the main window showing until the device shows (the probe, mostly), and the
# program's resident memory then (the 8 MiB image is erased to FF, so wholly in memory) beside the
# empty window's, so that Wine's own share can be told apart. Best of a few rounds.
# usage: bench/run-startup-bench.sh [rounds]   (best of rounds; 3 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
bash "$top/scripts/build.sh" qvsim >/dev/null
session_name=run-startup-bench.sh
session_poll=0.02
# shellcheck source=../scripts/program-session.sh
source "$top/scripts/program-session.sh"
session_prepare

minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
# The Unix process of quorvel.exe in this session's prefix (other prefixes may run one too).
wine_pid() {
    local pid
    for pid in $(pgrep -f "$1" || true); do
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
            echo "$pid" && return 0
    done
    return 0
}
best_total=999 best_wine=999 best_connect=999 rss_kib=0 base_kib=0
for ((round = 1; round <= rounds; round++)); do
    wineserver -p 2>/dev/null || true
    coproc DRIVER { exec wine "$top/build/win/tests/gui/driver/qvdriver.exe" 2>"$work/driver.log"; }
    call windows # the driver is ready

    # Wine's own share: an empty window of the same kind, from launch until it shows.
    start=$EPOCHREALTIME
    wine "$top/build/win/bench/wine/qvblank.exe" >/dev/null 2>&1 &
    blank=$!
    wait_window QvBlank
    wine_time=$(minus "$EPOCHREALTIME" "$start")
    blank_window=$FOUND
    blank_pid=$(wine_pid 'qvblank\.exe')

    start=$EPOCHREALTIME
    wine "$top/build/win/quorvel.exe" >/dev/null 2>&1 &
    program=$!
    wait_window Quorvel
    shown=$EPOCHREALTIME
    session_wait_started
    total=$(minus "$EPOCHREALTIME" "$start")
    connect=$(minus "$EPOCHREALTIME" "$shown")
    pid=$(wine_pid 'quorvel\.exe')
    if [ -n "$pid" ] && [ -n "$blank_pid" ]; then
        rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
        base=$(awk '/^VmRSS/ {print $2}' "/proc/$blank_pid/status")
        [ "$rss" -gt "$rss_kib" ] && rss_kib=$rss base_kib=$base
    fi
    printf 'round %d: start-up %.3f s, Wine'"'"'s empty window %.3f s, main window shown to connected %.3f s\n' \
        "$round" "$total" "$wine_time" "$connect"
    less "$connect" "$best_connect" && best_connect=$connect
    less "$total" "$best_total" && best_total=$total
    less "$wine_time" "$best_wine" && best_wine=$wine_time
    call command "$main" 14
    call post "$blank_window" 16 0 0 # WM_CLOSE
    wait "$program" 2>/dev/null || true
    wait "$blank" 2>/dev/null || true
    program=
    echo quit >&"${DRIVER[1]}" 2>/dev/null || true
    wait "$DRIVER_PID" 2>/dev/null || true
done
own=$(minus "$best_total" "$best_wine")
printf '\nstart-up to a connected main window:  %.3f s\n' "$best_total"
printf 'Wine starting an empty window:        %.3f s\n' "$best_wine"
printf 'the program'"'"'s own start-up time:     %.3f s (target below 1 s)\n' "$own"
printf 'main window showing to the device:    %.3f s\n' "$best_connect"
printf 'resident memory, image in memory:     %d KiB = image 8192 KiB + %d KiB\n' \
    "$rss_kib" $((rss_kib - 8192))
printf 'the empty window (Wine'"'"'s share):      %d KiB\n' "$base_kib"
printf 'the program beyond Wine and image:    %d KiB (target below 16384 KiB)\n' \
    $((rss_kib - 8192 - base_kib))
