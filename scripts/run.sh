#!/usr/bin/env bash
# Builds the program and starts it under Wine, with a simulated programmer on COM1 unless a real
# port is given. Safe to run again: it installs only what is missing and keeps its Wine prefix
# (build/wine-run) and so the program's settings between runs.
#
# usage: bash scripts/run.sh [--port DEVICE] [qvsim options...]
#   (nothing)          a simulated Quorvel-33 with current firmware is COM1
#   qvsim options      choose another simulated programmer or a fault, for example
#                      --model 11 | --model 22 --speed 19200 | --firmware 1.57 |
#                      --silent-after 5 | --not-blank 100=7F  (sim/README.md lists them all)
#   --port DEVICE      use a real programmer instead: COM1 is DEVICE (for example /dev/ttyUSB0)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

port=
sim_args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --port) port=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) sim_args+=("$1"); shift ;;
    esac
done

bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" qvsim

export WINEPREFIX="$top/build/wine-run" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    exec 8< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
    pids+=($!)
    read -r -t 20 display <&8 || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$display"
    echo "No display found: the program runs on a virtual display (Xvfb) at $DISPLAY."
    echo "Look at it with: xwd -display $DISPLAY -root | convert xwd:- screen.png"
fi

echo "Preparing the Wine prefix $WINEPREFIX (the first time takes about half a minute)..."
bash "$top/scripts/wine-prefix.sh" "$WINEPREFIX"

# Wine remakes its COM links from this key whenever the prefix starts; keep both in step.
map_com1() {
    wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$1" /f >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/dosdevices"
    ln -sfn "$1" "$WINEPREFIX/dosdevices/com1"
}
if [ -n "$port" ]; then
    map_com1 "$port"
    echo "COM1 is the real port $port."
else
    pidfile="$top/build/wine-run.sim.pid"
    terminal=$(bash "$top/scripts/start-sim.sh" --pidfile "$pidfile" --com com1 -- \
        "${sim_args[@]}")
    pids+=("$(cat "$pidfile")")
    map_com1 "$terminal"
    echo "COM1 is a simulated programmer on $terminal (qvsim ${sim_args[*]:-with its defaults})."
fi

echo "Starting quorvel.exe; close it to end."
wine "$top/build/win/quorvel.exe"
