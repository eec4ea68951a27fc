#!/usr/bin/env bash
# Creates a private Wine prefix for quorvel.exe: 64-bit, no Mono or Gecko prompts, windows
# unmanaged (no stall when a window hides under a bare X server), Japanese glyphs linked into
# the dialog fonts so that code-page-932 texts show as the characters they are; for tests, no
# debugger started for a process that crashes.
# Usage: wine-prefix.sh PREFIX [--tests]   (safe to run again: it redoes only what changed)
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX [--tests]}
tests=${2:-}
# Raise this when the settings below change, so that existing prefixes take them.
version="4${tests:+ tests}"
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
link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2' 'MS Sans Serif'; do
    wine reg add "$link" /v "$face" /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f >/dev/null 2>&1
done
wine reg add "$link" /v 'Courier New' /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f >/dev/null 2>&1
# Debian's Wine does not find the Marlett font it ships, and draws the caption buttons as the
# letters "0 1 r"; a copy in the prefix's own font folder is found.
fonts="$prefix/drive_c/windows/Fonts"
if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ -d "$fonts" ]; then
    cp -f /usr/share/wine/fonts/marlett.ttf "$fonts/"
fi
wineserver -w
echo "$version" >"$prefix/.qv-ready"
