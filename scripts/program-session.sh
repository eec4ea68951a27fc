#!/usr/bin/env bash
# Sourced, not run: one session of the program as a user meets it, for the picture and bench
# scripts. A virtual display of its own (its screen kept in $work/Xvfb_screen0), a Wine prefix of
# its own (build/wine-shot), a simulated programmer on COM1, quorvel.exe and the GUI test driver.
#   session_prepare [qvsim options]  display, prefix, settings file and simulator
#   session_launch                   starts quorvel.exe and the driver
#   session_wait_started             until start-up has finished; the main window's handle in main
#   call VERB ARGS..., wait_window CLASS, child HANDLE CLASS: driver commands
# session_cleanup (set as the EXIT trap by session_prepare) stops everything that was started.
session_name=${session_name:-$(basename "$0")}
export WINEPREFIX="$top/build/wine-shot" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
xserver=
sim=
program=
session_cleanup() {
    if [ -n "${DRIVER_PID:-}" ]; then
        echo quit >&"${DRIVER[1]}" 2>/dev/null || true
    fi
    wineserver -k 2>/dev/null || true
    for pid in $program $sim $xserver; do kill "$pid" 2>/dev/null || true; done
    for pid in $program $sim $xserver; do wait "$pid" 2>/dev/null || true; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}

session_prepare() {
    trap session_cleanup EXIT
    # The virtual display keeps its screen in a file, the picture (scripts/screen-png.py).
    exec 8< <(exec Xvfb -displayfd 1 -fbdir "$work" -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
    xserver=$!
    read -r -t 20 display <&8 || { echo "$session_name: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$display"

    bash "$top/scripts/wine-prefix.sh" "$WINEPREFIX"

    # A settings file of its own each time: COM1, the window at a known place, no questions.
    settings="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/Brightfen/QVFORWIN/QVFORWIN.INI"
    mkdir -p "$(dirname "$settings")"
    printf '[ConnectQuorvel]\r\nUserQuorvel=33\r\nRomVersion=1.58\r\n' >"$settings"
    printf '[CommPort]\r\nCommName=COM1\r\nCommSpeed=9600\r\n' >>"$settings"
    printf '[WindowData]\r\nbottom=202\r\nleft=40\r\nright=696\r\ntop=40\r\n' >>"$settings"

    terminal=$(bash "$top/scripts/start-sim.sh" --pidfile "$work/sim.pid" --com com1 -- \
        "$@")
    sim=$(cat "$work/sim.pid")
    wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$terminal" /f >/dev/null 2>&1
    ln -sfn "$terminal" "$WINEPREFIX/dosdevices/com1"
}

session_launch() {
    wine "$top/build/win/quorvel.exe" >/dev/null 2>&1 &
    program=$!
    coproc DRIVER { exec wine "$top/build/win/tests/gui/driver/qvdriver.exe" 2>"$work/driver.log"; }
}

# One driver command (fields separated by tabs); its answer lines in ANSWER.
ANSWER=()
call() {
    local IFS=$'\t' header n line
    echo "$*" >&"${DRIVER[1]}"
    read -r -t 60 header <&"${DRIVER[0]}" || { echo "$session_name: no driver" >&2; exit 1; }
    header=${header%$'\r'}
    [ "${header%%$'\t'*}" = OK ] || { echo "$session_name: driver: $header" >&2; exit 1; }
    n=${header#OK$'\t'}
    ANSWER=()
    for ((i = 0; i < n; i++)); do
        read -r -t 60 line <&"${DRIVER[0]}"
        ANSWER+=("${line%$'\r'}")
    done
}
# Waits (20 s at most) until a visible top-level window of the class shows; its handle in FOUND.
FOUND=
wait_window() {
    local class=$1 end=$((SECONDS + 20)) row
    while [ $SECONDS -lt $end ]; do
        call windows
        for row in "${ANSWER[@]}"; do
            IFS=$'\t' read -r -a f <<<"$row"
            if [ "${f[1]}" = "$class" ] && [ "${f[3]}" = 1 ]; then
                FOUND=${f[0]}
                return 0
            fi
        done
        sleep "${session_poll:-0.2}"
    done
    echo "$session_name: no $class window appeared" >&2
    exit 1
}
# The first child of window $1 of class $2, its fields in CHILD (the driver's pipes do not reach
# a subshell, so nothing here runs in one).
CHILD=()
child() {
    local row
    call children "$1"
    for row in "${ANSWER[@]}"; do
        IFS=$'\t' read -r -a CHILD <<<"$row"
        [ "${CHILD[1]}" = "$2" ] && return 0
    done
    CHILD=()
}

session_wait_started() {
    # Start-up has finished when the main window is enabled, no message box or dialog is open and the
    # status bar shows the device (or asks for one).
    wait_window Quorvel
    main=$FOUND
    end=$((SECONDS + 30))
    while :; do
        call windows
        ready=0 dialogs=0
        for row in "${ANSWER[@]}"; do
            IFS=$'\t' read -r -a f <<<"$row"
            [ "${f[0]}" = "$main" ] && [ "${f[4]}" = 1 ] && ready=1
            [ "${f[1]}" = '#32770' ] && [ "${f[3]}" = 1 ] && dialogs=1
        done
        child "$main" msctls_statusbar32
        call status "${CHILD[0]:-0}"
        part0=${ANSWER[0]:-}
        part0=${part0%%$'\t'*}
        [ "$ready" = 1 ] && [ "$dialogs" = 0 ] && [ -n "$part0" ] && break
        if [ $SECONDS -ge $end ]; then
            echo "$session_name: start-up did not finish (a message box is open?)" >&2
            exit 1
        fi
        sleep "${session_poll:-0.2}"
    done
    call send "$main" 0 0 0
}
