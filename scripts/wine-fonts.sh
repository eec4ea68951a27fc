#!/usr/bin/env bash
# Gives a Wine prefix the fonts quorvel.exe asks for, each mapped to a Debian font with its metrics
# and characters, so that the program looks the same whatever other fonts the machine has:
# without this, Wine takes a face it cannot find from fontconfig's fallback order, which depends on
# every font installed (a Courier New Bold one pixel taller, a dialog face without "～" or "％").
#   - the fonts themselves are linked into the prefix's font folder, where Wine reads them whatever
#     fontconfig is told;
#   - the faces the program names but no Debian font has are replaced by name: the proportional
#     Japanese Gothic of most dialogs by Liberation Sans Narrow, whose Latin letters are as narrow
#     as that face's, for which the dialogs were laid out (in a Latin face of normal width, or in
#     IPA P Gothic, the option dialog's radio buttons lose the end of "Normal  Mode"); the fixed
#     Japanese Gothic and Fixedsys (the progress window's face, on a Japanese system a fixed
#     Gothic) by IPA Gothic, whose half-width letters are half its height as theirs are; Courier
#     New by Liberation Mono and Arial by Liberation Sans (drawn to those faces' widths). The hex
#     view asks for "Courier New Bold", a full name rather than a family, which Wine would
#     otherwise take from whichever fixed-pitch font comes first;
#   - the Latin faces a dialog, a menu or a message box is drawn in (Tahoma, which Wine's menus
#     and dialogs use; the replacements above) take the characters they lack, the
#     Japanese ones, from an IPA Gothic, while their own Latin glyphs stay: a backslash in a menu
#     is a backslash, not the yen sign a Japanese face draws for it.
# Run with WINEPREFIX set, after wineboot. Used by scripts/wine-prefix.sh and the Debian package's
# launcher (installed beside quorvel.exe there).
# Usage: wine-fonts.sh PREFIX
set -eu
prefix=${1:?usage: wine-fonts.sh PREFIX}
fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"

ipa=/usr/share/fonts/opentype/ipafont-gothic
liberation=/usr/share/fonts/truetype/liberation2
narrow=/usr/share/fonts/truetype/liberation
wine_fonts=/usr/share/wine/fonts
# Debian's Wine does not find the fonts it ships (it draws the caption buttons as the letters
# "0 1 r" without Marlett, and takes Tahoma from fontconfig's fallbacks); links to them in the
# prefix are found.
for file in "$ipa/ipag.ttf" "$ipa/ipagp.ttf" \
    "$liberation"/LiberationMono-{Regular,Bold,Italic,BoldItalic}.ttf \
    "$liberation"/LiberationSans-{Regular,Bold,Italic,BoldItalic}.ttf \
    "$narrow"/LiberationSansNarrow-{Regular,Bold,Italic,BoldItalic}.ttf \
    "$wine_fonts/marlett.ttf" "$wine_fonts/tahoma.ttf" "$wine_fonts/tahomabd.ttf"; do
    if [ -f "$file" ]; then
        ln -sfn "$file" "$fonts/$(basename "$file")"
    else
        echo "wine-fonts.sh: $file is missing; the program's texts may not show as they should" >&2
    fi
done

add() { wine reg add "$@" /f >/dev/null 2>&1; }
# Face names are replaced through a Unicode registry file: `reg add` would take the Japanese names
# through the code page of the locale it runs in, which may not hold them.
replacements="$prefix/qv-font-replacements.reg"
{
    printf 'Windows Registry Editor Version 5.00\n\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
    printf '"%s"="%s"\n' 'ＭＳ Ｐゴシック' 'Liberation Sans Narrow' 'MS PGothic' 'Liberation Sans Narrow' \
        'ＭＳ ゴシック' IPAGothic 'MS Gothic' IPAGothic \
        Fixedsys IPAGothic \
        'Courier New' 'Liberation Mono' 'Courier New Bold' 'Liberation Mono' \
        Courier 'Liberation Mono' Arial 'Liberation Sans'
} | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16 >"$replacements"
# Wine's drive Z: is the Unix root.
wine regedit /S "Z:${replacements//\//\\}" >/dev/null 2>&1
rm -f "$replacements"

link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2' 'MS Sans Serif' Arial 'Liberation Sans' \
    'Liberation Sans Narrow'; do
    add "$link" /v "$face" /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic'
done
# Fixedsys too, for a Wine that finds its own Fixedsys, which has no Japanese glyphs, and so
# leaves the name unreplaced.
for face in 'Courier New' 'Courier New Bold' Courier 'Liberation Mono' Fixedsys; do
    add "$link" /v "$face" /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic'
done
