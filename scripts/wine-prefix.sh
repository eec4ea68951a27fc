#!/usr/bin/env bash
# Creates a private Wine prefix for quorvel.exe: 64-bit, no Mono or Gecko prompts, windows
# unmanaged (no stall when a window hides under a bare X server), every face the program asks for
# mapped to a Debian font with its metrics and characters (wine-fonts.sh); for tests, no
# debugger started for a process that crashes.
# Usage: wine-prefix.sh PREFIX [--tests]   (safe to run again: it redoes only what changed)
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX [--tests]}
tests=${2:-}
# Raise this when the settings below change, so that existing prefixes take them.
version="7${tests:+ tests}"
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ "$(cat "$prefix/.qv-ready" 2>/dev/null)" = "$version" ] && exit 0

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$prefix/system.reg" ] || wineboot -i >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
if [ "$tests" = --tests ]; then
    # A process that crashes in a test prefix ends at once with Wine's one line about the fault
    # on its error output: the debugger Wine would start puts up windows of its own that the tests
    # would then see, and holds the crashed process meanwhile. Wine names the debugger in this
    # key; no such program means none starts.
    aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
    wine reg add "$aedebug" /v Debugger /d 'no-debugger-here.exe' /f >/dev/null 2>&1
    wine reg add "$aedebug" /v Auto /d 1 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
fi
# The faces the program asks for, each a Debian font with its metrics and characters.
bash "$(dirname "$0")/wine-fonts.sh" "$prefix"
wineserver -w
echo "$version" >"$prefix/.qv-ready"
