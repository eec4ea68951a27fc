#!/usr/bin/env bash
# Starts the programmer simulator qvsim in the background and prints the path of its terminal.
#
# usage: scripts/start-sim.sh [--qvsim PATH] [--pidfile FILE] [--com NAME] [--timeout SECONDS]
#                             [--] [qvsim options...]
#
#   --qvsim PATH      the qvsim program (default: $QVSIM, else build/native/sim/qvsim, else
#                     build/sim-native/sim/qvsim under the repository)
#   --pidfile FILE    write qvsim's process id to FILE; stop it with: kill "$(cat FILE)"
#   --com NAME        attach it as a Wine COM port: qvsim makes $WINEPREFIX/dosdevices/NAME
#                     (for example com1) a link to its terminal and removes the link when it ends
#   --timeout SECONDS how long to wait for qvsim's first line (10)
#   everything else   passed to qvsim (sim/README.md: --model, --speed, --firmware, faults...)
#
# Prints the terminal path (for example /dev/pts/4) as its only output line once qvsim is ready,
# and exits 0; qvsim keeps running until it gets SIGTERM or SIGINT. Exits 1 (qvsim stopped again)
# when qvsim does not start. Example, a Quorvel-33 as COM1 of a Wine prefix:
#   WINEPREFIX=$PWD/build/wine scripts/start-sim.sh --pidfile sim.pid --com com1 --model 33
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

qvsim=${QVSIM:-}
pidfile=
com=
timeout=10
args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --qvsim) qvsim=$2; shift 2 ;;
    --pidfile) pidfile=$2; shift 2 ;;
    --com) com=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --) shift; args+=("$@"); break ;;
    *) args+=("$1"); shift ;;
    esac
done

if [ -z "$qvsim" ]; then
    for candidate in "$top/build/native/sim/qvsim" "$top/build/sim-native/sim/qvsim"; do
        if [ -x "$candidate" ]; then
            qvsim=$candidate
            break
        fi
    done
fi
if [ -z "$qvsim" ] || [ ! -x "$qvsim" ]; then
    echo "start-sim.sh: qvsim not found; build it (scripts/build.sh) or pass --qvsim" >&2
    exit 1
fi
if [ -n "$com" ]; then
    if [ -z "${WINEPREFIX:-}" ]; then
        echo "start-sim.sh: --com needs WINEPREFIX" >&2
        exit 1
    fi
    mkdir -p "$WINEPREFIX/dosdevices"
    args+=(--link "$WINEPREFIX/dosdevices/$com")
fi

# qvsim's first line comes through a private pipe; it writes nothing to standard output after it.
dir=$(mktemp -d "${TMPDIR:-/tmp}/start-sim.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/out"
"$qvsim" "${args[@]}" >"$dir/out" </dev/null &
pid=$!
exec 3<"$dir/out"
if ! IFS= read -r -t "$timeout" -u 3 path || [ -z "$path" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "start-sim.sh: qvsim did not start" >&2
    exit 1
fi
exec 3<&-
if [ -n "$pidfile" ]; then
    echo "$pid" >"$pidfile"
fi
echo "$path"
