#!/usr/bin/env bash
# Start-up and memory of quorvel.exe under Wine, with a stored, reachable programmer (a simulated
# Quorvel-33 on COM1 named in the settings file). Prints, best of a few rounds:
# - the time from starting the program until the main window is enabled with the device in its
#   status bar, and that less the time Wine takes to start and end a small console program;
# - the time from the main window showing (Wine and its display set up) until the connected
#   device shows: the program's own start-up, the image erase and the probe included;
# - the program's resident memory then (the 8 MiB image is erased to FF, so wholly in memory),
#   beside that of the small program, so that Wine's own share can be told apart.
# usage: bench/run-startup-bench.sh [rounds]   (best of rounds; 3 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
bash "$top/scripts/build.sh" qvsim >/dev/null
session_name=run-startup-bench.sh
session_poll=0.05
# shellcheck source=../scripts/program-session.sh
source "$top/scripts/program-session.sh"
session_prepare

now() { date +%s.%N; }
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
    # Wine's own share: start a program and see it end, with the Wine server already running.
    wineserver -p 2>/dev/null || true
    start=$(now)
    wine "$top/build/win/tests/gui/driver/qvdriver.exe" </dev/null >/dev/null 2>&1
    wine_time=$(minus "$(now)" "$start")

    start=$(now)
    session_launch
    wait_window Quorvel
    shown=$(now)
    session_wait_started
    total=$(minus "$(now)" "$start")
    connect=$(minus "$(now)" "$shown")
    # Beside it, the driver: a small program of ours with Wine's share of memory and no image.
    pid=$(wine_pid 'quorvel\.exe') driver=$(wine_pid 'qvdriver\.exe')
    if [ -n "$pid" ] && [ -n "$driver" ]; then
        rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
        base=$(awk '/^VmRSS/ {print $2}' "/proc/$driver/status")
        [ "$rss" -gt "$rss_kib" ] && rss_kib=$rss base_kib=$base
    fi
    printf 'round %d: start-up %.2f s, Wine alone %.2f s, main window shown to connected %.2f s\n' \
        "$round" "$total" "$wine_time" "$connect"
    less "$connect" "$best_connect" && best_connect=$connect
    less "$total" "$best_total" && best_total=$total
    less "$wine_time" "$best_wine" && best_wine=$wine_time
    call command "$main" 14
    wait "$program" 2>/dev/null || true
    program=
    echo quit >&"${DRIVER[1]}" 2>/dev/null || true
    wait "$DRIVER_PID" 2>/dev/null || true
done
own=$(minus "$best_total" "$best_wine")
printf '\nstart-up to a connected main window: %.2f s, of which Wine starting a program %.2f s\n' \
    "$best_total" "$best_wine"
printf 'the program'"'"'s own start-up time:    %.2f s (target below 1 s)\n' "$own"
printf 'from the main window showing to the connected device: %.2f s\n' "$best_connect"
printf 'resident memory, image in memory:   %d KiB = image 8192 KiB + %d KiB\n' \
    "$rss_kib" $((rss_kib - 8192))
printf 'a small Wine program (the driver):   %d KiB\n' "$base_kib"
printf 'the program beyond Wine and image:  %d KiB (target below 16384 KiB)\n' \
    $((rss_kib - 8192 - base_kib))
