#!/usr/bin/env bash
# Creates a private Wine prefix for quorvel.exe: 64-bit, no Mono or Gecko prompts, windows
# unmanaged (no stall when a window hides under a bare X server), and Japanese glyphs linked into
# the dialog fonts so that code-page-932 texts show as the characters they are.
# Usage: wine-prefix.sh PREFIX   (safe to run again: it redoes only what changed)
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX}
# Raise this when the settings below change, so that existing prefixes take them.
version=3
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ "$(cat "$prefix/.qv-ready" 2>/dev/null)" = "$version" ] && exit 0

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$prefix/system.reg" ] || wineboot -i >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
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
