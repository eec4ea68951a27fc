#!/usr/bin/env bash
# Takes a picture of the program as a user sees it: starts a virtual display, a simulated
# programmer and quorvel.exe (as scripts/run.sh does), optionally opens a menu, a dialog or a
# window, and writes a PNG of the screen, menus and tooltips included. Every process
# it starts is stopped again. Safe to run again; on a fresh machine run it as root once, so that
# it can install what it needs (scripts/install-deps.sh).
#
# usage: bash scripts/screenshot.sh [--show WHAT] [--out FILE.png] [--whole] [qvsim options...]
#   --show WHAT   main (default): the main window after start-up, connected
#                 file-menu | device-menu | help-menu: that menu of the main window, open
#                 device: the device selection dialog
#                 help | help-howto: the help window at its contents or at Help How To
#                 hexview: the hex view of the image
#                 hexview-menu: the hex view with its menu open (Undo and Redo at its top)
#                 readback: a chip read into the image and shown in the hex view, the device
#                 selected (the README's picture; qvsim options are its own)
#                 progress: the progress window of a read under way at 9600 baud, once it
#                 tells the time left (the read is left to the clean-up)
#                 option | version: those dialogs
#   --out FILE    the picture (default: screenshot.png)
#   --whole       the whole screen (1024 x 768) rather than the program's windows alone
#   qvsim options choose the simulated programmer (for example --model 11); sim/README.md
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

show=main
out=screenshot.png
whole=0
sim_args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --show) show=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --whole) whole=1; shift ;;
    -h | --help) sed -n '2,19p' "$0"; exit 0 ;;
    *) sim_args+=("$1"); shift ;;
    esac
done
case "$show" in
main | file-menu | device-menu | help-menu | device | help | help-howto | hexview | hexview-menu | \
    readback | progress | option | version) ;;
*) echo "screenshot.sh: unknown --show $show" >&2; exit 2 ;;
esac
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac

if [ "$(id -u)" = 0 ]; then
    bash "$top/scripts/install-deps.sh"
fi
bash "$top/scripts/build.sh" qvsim >/dev/null

session_name=screenshot.sh
# shellcheck source=program-session.sh
source "$top/scripts/program-session.sh"
if [ "$show" = readback ]; then
    # A Quorvel-33 that remembers an Am27C64 holding a small demonstration ROM.
    python3 - "$work/chip.bin" <<'CHIP'
import math, sys
text = b"QUORVEL DEMO ROM 1.0  (C) QUORVEL FOR WIN32  "
rom = bytearray(0x2000)
rom[0:4] = bytes([0xC3, 0x40, 0x00, 0x00])
rom[0x10:0x10 + len(text)] = text
for i in range(0x40, 0x140):
    rom[i] = i & 0xFF
for i in range(0x140, 0x240):
    rom[i] = int(127.5 + 127.5 * math.sin(2 * math.pi * (i - 0x140) / 256))
rom[0x240:] = b"\xFF" * (len(rom) - 0x240)
open(sys.argv[1], "wb").write(rom)
CHIP
    sim_args=(--device 4,AMD,Am27C64 --chip "$work/chip.bin" "${sim_args[@]}")
elif [ "$show" = progress ]; then
    # Paced at the line's rate, so that the read lasts long enough to be seen.
    sim_args=(--device 23,AMD,Am27C256 --pace "${sim_args[@]}")
fi
session_prepare "${sim_args[@]}"
session_launch
session_wait_started

alt_key() { # Alt + letter opens that menu of the window ($2, the main window by default)
    call foreground "${2:-$main}"
    call key 18 down
    call key "$(printf '%d' "'$1")" press
    call key 18 up
}
# Until the operation has ended (120 s at most): answers its message boxes with OK, and returns
# once the main window is enabled again with no dialog or box left open.
finish_operation() {
    local end=$((SECONDS + 120)) row quiet=0 open enabled
    while [ $SECONDS -lt $end ]; do
        call windows
        open=0 enabled=0
        for row in "${ANSWER[@]}"; do
            IFS=$'\t' read -r -a f <<<"$row"
            [ "${f[0]}" = "$main" ] && [ "${f[4]}" = 1 ] && enabled=1
            [ "${f[1]}" = '#32770' ] && [ "${f[3]}" = 1 ] || continue
            open=1
            child "${f[0]}" Button
            [ ${#CHILD[@]} -gt 0 ] && call click "${CHILD[0]}"
        done
        if [ "$open" = 0 ] && [ "$enabled" = 1 ]; then
            quiet=$((quiet + 1))
            [ "$quiet" -ge 3 ] && return 0
        else
            quiet=0
        fi
        sleep 0.3
    done
    echo "screenshot.sh: the operation did not end" >&2
    exit 1
}

case "$show" in
readback)
    call command "$main" 43
    wait_window '#32770'
    range_dialog=$FOUND
    call command "$range_dialog" 111 # OK: the range as the dialog opens, the whole device
    finish_operation
    call command "$main" 94
    wait_window 'Second Class'
    # Below the main window (40,40 to 696,202), so that the picture shows both.
    call move "$FOUND" 40 208 656 330
    call foreground "$main"
    call mouse 1020 760 move # the pointer out of the picture
    ;;
progress)
    call command "$main" 43
    wait_window '#32770'
    call command "$FOUND" 111 # OK: the whole device
    # The range's confirmation answered with OK, then the progress window waited for until its
    # time left shows (60 s at most).
    end=$((SECONDS + 60)) shown=0
    while [ $SECONDS -lt $end ] && [ "$shown" = 0 ]; do
        call windows
        rows=("${ANSWER[@]}")
        for row in "${rows[@]}"; do
            IFS=$'\t' read -r -a f <<<"$row"
            [ "${f[1]}" = '#32770' ] && [ "${f[3]}" = 1 ] || continue
            window=${f[0]}
            call children "$window"
            for kid in "${ANSWER[@]}"; do
                IFS=$'\t' read -r -a k <<<"$kid"
                if [ "${k[6]}" = 3006 ] && [ "${k[2]#About}" != "${k[2]}" ]; then
                    shown=1
                elif [ "${k[1]}" = Static ] && [ "${k[2]#Device(}" != "${k[2]}" ]; then
                    child "$window" Button
                    [ ${#CHILD[@]} -gt 0 ] && call click "${CHILD[0]}"
                fi
            done
        done
        [ "$shown" = 1 ] || sleep 0.3
    done
    [ "$shown" = 1 ] || { echo "screenshot.sh: the progress window told no time left" >&2; exit 1; }
    call mouse 1020 760 move
    ;;
file-menu) alt_key F; wait_window '#32768' ;;
device-menu) alt_key D; wait_window '#32768' ;;
help-menu) alt_key H; wait_window '#32768' ;;
device) call command "$main" 5013; wait_window '#32770' ;;
help) call command "$main" 61; wait_window QuorvelHelp ;;
help-howto) call command "$main" 60; wait_window QuorvelHelp ;;
hexview) call command "$main" 94; wait_window 'Second Class' ;;
hexview-menu)
    call command "$main" 94
    wait_window 'Second Class'
    # A byte typed first, so that Undo is there to take it back.
    call foreground "$FOUND"
    call key 49 press
    call key 50 press
    alt_key E "$FOUND"
    wait_window '#32768'
    ;;
option) call command "$main" 17; wait_window '#32770' ;;
version) call command "$main" 40003; wait_window '#32770' ;;
esac

# The part of the screen the program's windows cover, with a margin.
region=()
if [ "$whole" = 0 ]; then
    call windows
    l=99999 t=99999 r=0 b=0
    for row in "${ANSWER[@]}"; do
        # Split at each tab, empty fields kept (a menu's window has no title; read alone would
        # merge the tabs around it and shift the rectangle's fields).
        IFS=$'\x1f' read -r -a f <<<"${row//$'\t'/$'\x1f'}"
        [ "${f[3]}" = 1 ] || continue
        case "${f[1]}" in
        Quorvel | QuorvelHelp | 'Second Class' | '#32770' | '#32768' | tooltips_class32) ;;
        *) continue ;;
        esac
        [ "${f[9]}" -gt "${f[7]}" ] && [ "${f[10]}" -gt "${f[8]}" ] || continue
        ((f[7] < l)) && l=${f[7]}
        ((f[8] < t)) && t=${f[8]}
        ((f[9] > r)) && r=${f[9]}
        ((f[10] > b)) && b=${f[10]}
    done
    if [ "$r" -gt 0 ]; then
        l=$((l < 8 ? 0 : l - 8)) t=$((t < 8 ? 0 : t - 8))
        region=("$l" "$t" $((r + 8 - l)) $((b + 8 - t)))
    fi
fi

# The picture is taken once the screen has stopped changing (painting is done), 10 s at most.
end=$((SECONDS + 10))
previous=
while [ $SECONDS -lt $end ]; do
    sleep 0.3
    current=$(md5sum <"$work/Xvfb_screen0")
    [ "$current" = "$previous" ] && break
    previous=$current
done
python3 "$top/scripts/screen-png.py" "$work/Xvfb_screen0" "$out" "${region[@]}"
echo "$out"
