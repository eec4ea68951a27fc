#!/bin/bash
# quorvel: starts the Windows program quorvel.exe under Wine, in a Wine prefix of its own.
set -eu

version=@PROJECT_VERSION@
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
exe=$(cd "$here/.." && pwd)/lib/quorvel/quorvel.exe
prefix=${QUORVEL_WINEPREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/quorvel/wine}

usage() {
    cat <<TEXT
Usage: quorvel [--port DEVICE | --sim [QVSIM OPTIONS...]]

Starts the Quorvel-11/22/33 programmer program (quorvel.exe) under Wine.

The program runs in a Wine prefix of its own, made on the first start (which takes
about half a minute), with each font the program asks for mapped to a Debian font
of its size and characters, so that its texts and dialogs show as they should
whatever other fonts the machine has. Its settings file stays in that prefix
between runs.

Options:
  --port DEVICE  make the program's COM port the serial device DEVICE (for
                 example /dev/ttyUSB0), the port of a real programmer
  --sim          attach a simulated programmer (qvsim) instead; the options
                 after --sim go to qvsim (qvsim --help), for example
                 --sim --model 22
  -h, --help     show this help and exit
  --version      show the version and exit

Without --port or --sim the program opens the port its settings name, as
Wine maps it (COM1 is /dev/ttyS0 unless the prefix maps it elsewhere).

The program needs a display: run it in a desktop session (or, without one,
as xvfb-run quorvel ...). Where no window manager runs, Wine draws the
windows' frames itself.

Environment:
  QUORVEL_WINEPREFIX  the Wine prefix (default: ~/.local/share/quorvel/wine)
TEXT
}

port=
sim=0
sim_args=()
while [ $# -gt 0 ]; do
    case "$1" in
    -h | --help) usage; exit 0 ;;
    --version) echo "quorvel $version"; exit 0 ;;
    --port)
        [ $# -ge 2 ] || { echo "quorvel: --port needs a device" >&2; exit 2; }
        port=$2; shift 2 ;;
    --port=*) port=${1#--port=}; shift ;;
    --sim) sim=1; shift; sim_args=("$@"); break ;;
    *) echo "quorvel: unknown option '$1' (quorvel --help)" >&2; exit 2 ;;
    esac
done
if [ ! -f "$exe" ]; then
    echo "quorvel: $exe is missing" >&2
    exit 1
fi
command -v wine >/dev/null || { echo "quorvel: wine is not installed" >&2; exit 1; }
# Without a display Wine would start nothing visible and end without a word.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "quorvel: no display (DISPLAY is not set): start it in a desktop session, or without" >&2
    echo "one as: xvfb-run quorvel ..." >&2
    exit 1
fi
if [ -n "$port" ]; then
    # Wine's link must name the device wherever the program is started from.
    case "$port" in /*) ;; *) port=$PWD/$port ;; esac
    if [ ! -c "$port" ]; then
        echo "quorvel: $port is not a serial device (a character device such as /dev/ttyUSB0)" >&2
        exit 1
    fi
fi

# No Mono or Gecko prompts, and no menu entries in the desktop for the prefix's own programs.
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$prefix"
# What the prefix holds: raise it when the setup below changes, so that existing prefixes take it.
ready=3
if [ "$(cat "$prefix/.quorvel-ready" 2>/dev/null)" != "$ready" ]; then
    echo "quorvel: preparing the Wine prefix $prefix (the first time takes about half a minute)..."
    [ -f "$prefix/system.reg" ] || wineboot -i >/dev/null 2>&1 || true
    # Every face the program asks for, mapped to a Debian font with its metrics and characters.
    bash "$(dirname "$exe")/wine-fonts.sh" "$prefix" || true
    wineserver -w || true
    echo "$ready" >"$prefix/.quorvel-ready"
fi

# The port the program opens: the one its settings file names, else COM1, for which a settings
# file is put in place on a first run with --port or --sim so that it connects without asking.
settings="$prefix/drive_c/users/$(whoami)/AppData/Roaming/Brightfen/QVFORWIN/QVFORWIN.INI"
com=$(sed -n 's/^CommName=\(COM[0-9]*\)\r\?$/\1/p' "$settings" 2>/dev/null | head -n 1 || true)
if [ -z "$com" ]; then
    com=COM1
    if [ ! -f "$settings" ] && { [ -n "$port" ] || [ "$sim" = 1 ]; }; then
        mkdir -p "$(dirname "$settings")"
        printf '[CommPort]\r\nCommName=COM1\r\nCommSpeed=9600\r\n' >"$settings"
        # The window's place and size at the program's normal size: a file without them would
        # be read as a window of no size.
        printf '[WindowData]\r\nbottom=242\r\nleft=112\r\nright=768\r\ntop=80\r\n' >>"$settings"
    fi
fi

# With a window manager, it frames the windows; without one (a bare X server) Wine must, or the
# windows have no title bar. Asked at every start, since the desktop may change; left as it is
# when xprop cannot tell.
if command -v xprop >/dev/null && wm=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null); then
    case "$wm" in
    *'window id'*) managed=Y ;;
    *) managed=N ;;
    esac
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1 || true
fi
map_port() { # Wine remakes its COM links from this key at every start; keep both in step
    wine reg add 'HKLM\Software\Wine\Ports' /v "$com" /d "$1" /f >/dev/null 2>&1 || true
    mkdir -p "$prefix/dosdevices"
    ln -sfn "$1" "$prefix/dosdevices/$(echo "$com" | tr 'A-Z' 'a-z')"
}

sim_pid=
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -n "$port" ]; then
    map_port "$port"
elif [ "$sim" = 1 ]; then
    qvsim=$here/qvsim
    [ -x "$qvsim" ] || qvsim=$(command -v qvsim) || { echo "quorvel: qvsim not found" >&2; exit 1; }
    exec 9< <(exec "$qvsim" "${sim_args[@]}")
    sim_pid=$!
    terminal=
    read -r -t 10 terminal <&9 || true
    if [ -z "$terminal" ]; then
        echo "quorvel: qvsim did not start" >&2
        exit 1
    fi
    map_port "$terminal"
    echo "quorvel: $com is a simulated programmer on $terminal"
fi

wine "$exe"
