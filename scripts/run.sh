#!/usr/bin/env bash
# Builds the program and starts it under Wine, with a simulated programmer on COM1 unless a real
# port is given. Safe to run again: it installs only what is missing and keeps its Wine prefix
# (build/wine-run) and so the program's settings between runs.
#
# usage: bash scripts/run.sh [--port DEVICE] [qvsim options...]
#   (nothing)          a simulated Quorvel-33 with current firmware is attached at the port the
#                      program opens (COM1 on a first run, else the port of its settings file)
#   qvsim options      choose another simulated programmer or a fault, for example
#                      --model 11 | --model 22 --speed 19200 | --firmware 1.57 |
#                      --silent-after 5 | --not-blank 100=7F  (sim/README.md lists them all)
#   --port DEVICE      use a real programmer instead: that port is DEVICE (for example
#                      /dev/ttyUSB0)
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
bash "$top/scripts/build.sh" qvsim qvprog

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
    echo "For a picture of the program, run: bash scripts/screenshot.sh (its own display)."
fi

echo "Preparing the Wine prefix $WINEPREFIX (the first time takes about half a minute)..."
bash "$top/scripts/wine-prefix.sh" "$WINEPREFIX"
# The prefix lets Wine frame the windows itself, as a bare X server needs; on a desktop whose
# window manager frames them, that manager takes them over again.
if [ -z "${pids[*]}" ] && command -v xprop >/dev/null &&
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d Y /f >/dev/null 2>&1 || true
fi

# The port the program will open: the one in its settings file, or COM1 on a first run, when a
# settings file naming COM1 is put in place so that the program connects without asking.
settings="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/Brightfen/QVFORWIN/QVFORWIN.INI"
com=$(sed -n 's/^CommName=\(COM[0-9]*\)\r\?$/\1/p' "$settings" 2>/dev/null | head -n 1 || true)
if [ -z "$com" ]; then
    com=COM1
    if [ ! -f "$settings" ]; then
        mkdir -p "$(dirname "$settings")"
        printf '[ConnectQuorvel]\r\nUserQuorvel=33\r\nRomVersion=1.58\r\n' >"$settings"
        printf '[CommPort]\r\nCommName=COM1\r\nCommSpeed=9600\r\n' >>"$settings"
        printf '[WindowData]\r\nbottom=242\r\nleft=112\r\nright=768\r\ntop=80\r\n' >>"$settings"
    fi
fi
link=$(echo "$com" | tr 'A-Z' 'a-z')

# Wine remakes its COM links from this key whenever the prefix starts; keep both in step.
map_port() {
    wine reg add 'HKLM\Software\Wine\Ports' /v "$com" /d "$1" /f >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/dosdevices"
    ln -sfn "$1" "$WINEPREFIX/dosdevices/$link"
}
if [ -n "$port" ]; then
    map_port "$port"
    echo "$com is the real port $port."
else
    pidfile="$top/build/wine-run.sim.pid"
    terminal=$(bash "$top/scripts/start-sim.sh" --pidfile "$pidfile" --com "$link" -- \
        "${sim_args[@]}")
    pids+=("$(cat "$pidfile")")
    map_port "$terminal"
    echo "$com is a simulated programmer on $terminal (qvsim ${sim_args[*]:-with its defaults})."
fi

echo "Starting quorvel.exe; close it to end."
wine "$top/build/win/quorvel.exe"
