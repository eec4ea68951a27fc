#!/usr/bin/env bash
# The packages' tests, one case a run: build (cpack both packages and unpack them), programs,
# contents, launcher, zip, lintian. CTest passes the folders in the environment.
# usage: package_test.sh CASE
set -euo pipefail
case_name=${1:?usage: package_test.sh CASE}
: "${QV_BINARY_DIR:?}" "${QV_SOURCE_DIR:?}" "${QV_PACKAGE_OUT:?}" "${QV_VERSION:?}"
win=${QV_WIN_BUILD_DIR:-$QV_SOURCE_DIR/build/win}
out=$QV_PACKAGE_OUT
root=$out/root
deb=$out/deb/quorvel_${QV_VERSION}_amd64.deb
zip=$out/zip/quorvel-${QV_VERSION}-win64.zip
zipdir=$out/unzipped/quorvel-${QV_VERSION}-win64

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
expect_file() { [ -f "$1" ] || fail "missing $1"; }

# The mingw build's qvprog.exe, when it has one (the zip takes it then).
windows_qvprog() {
    local f
    for f in "$win/qvprog.exe" "$win/cli/qvprog.exe"; do
        [ -f "$f" ] && { echo "$f"; return 0; }
    done
    return 1
}

case "$case_name" in
build)
    rm -rf "$out"
    mkdir -p "$out/deb" "$out/zip" "$root" "$out/unzipped"
    (cd "$QV_BINARY_DIR" && cpack --config CPackConfig.cmake -B "$out/deb") >"$out/cpack-deb.log" 2>&1 ||
        { cat "$out/cpack-deb.log"; exit 1; }
    (cd "$QV_BINARY_DIR" && cpack --config CPackWindowsZip.cmake -B "$out/zip") \
        >"$out/cpack-zip.log" 2>&1 || { cat "$out/cpack-zip.log"; exit 1; }
    [ -f "$deb" ] || { echo "no $deb" >&2; exit 1; }
    [ -f "$zip" ] || { echo "no $zip" >&2; exit 1; }
    dpkg-deb -x "$deb" "$root"
    (cd "$out/unzipped" && cmake -E tar xf "$zip")
    ls -l "$deb" "$zip"
    ;;

programs)
    bin=$root/usr/bin
    for program in qvprog qvsim quorvel; do
        help=$("$bin/$program" --help) || fail "$program --help exits with $?"
        grep -qi "^usage: $program" <<<"$help" || fail "$program --help has no usage line"
        version=$("$bin/$program" --version) || fail "$program --version exits with $?"
        [ "$version" = "$program $QV_VERSION" ] ||
            fail "$program --version says '$version', the package is $QV_VERSION"
    done
    # Every page reads without a warning from man or groff, and says what it is for.
    for page in qvprog qvsim quorvel; do
        file=$root/usr/share/man/man1/$page.1.gz
        expect_file "$file"
        text=$(MANWIDTH=100 LC_ALL=C.UTF-8 man --warnings -l "$file" 2>"$out/man-$page.err") ||
            fail "man -l $page.1.gz exits with $?"
        [ -s "$out/man-$page.err" ] && fail "man -l $page.1.gz: $(cat "$out/man-$page.err")"
        for section in NAME SYNOPSIS DESCRIPTION 'SEE ALSO'; do
            grep -q "^$section" <<<"$text" || fail "$page.1 has no $section"
        done
        grep -q "^ *$page - " <<<"$text" || fail "$page.1 has no NAME line"
    done
    # qvprog's page holds every command with its own options, as the command's help has them.
    text=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/qvprog.1.gz")
    while read -r command _; do
        grep -q "^   $command\$" <<<"$text" || fail "qvprog.1 has no section for $command"
        usage=$("$bin/qvprog" "$command" --help | sed -n 1p)
        grep -qF -- "$usage" <<<"$text" || fail "qvprog.1 lacks '$usage'"
    done < <("$bin/qvprog" --completion-table)
    # The qvsim page lists every switch of its help under OPTIONS, each with its text on a line
    # of its own, and its synopsis shows how it is called.
    text=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/qvsim.1.gz")
    options=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$text")
    while IFS= read -r entry; do
        switch=$(sed -E 's/^  (--[^ ]+( [^ ]+)?)  .*/\1/' <<<"$entry")
        grep -qxF -- "       $switch" <<<"$options" ||
            fail "qvsim.1's OPTIONS lack '$switch' on a line of its own"
    done < <("$bin/qvsim" --help | grep -- '^  --')
    grep -A2 '^SYNOPSIS' <<<"$text" | grep 'qvsim \[options\]' >/dev/null || fail "qvsim.1's SYNOPSIS: $text"
    ;;

contents)
    for f in usr/bin/qvprog usr/bin/qvsim usr/bin/quorvel; do
        [ -x "$root/$f" ] || fail "$f is not an executable"
    done
    for f in usr/lib/quorvel/quorvel.exe usr/share/bash-completion/completions/qvprog \
        usr/share/doc/quorvel/copyright usr/share/doc/quorvel/changelog.gz \
        usr/share/doc/quorvel/user-guide.html usr/share/doc/quorvel/README.md \
        usr/share/doc/quorvel/user-guide.md usr/share/applications/quorvel.desktop \
        usr/share/icons/hicolor/32x32/apps/quorvel.png usr/share/icons/hicolor/64x64/apps/quorvel.png; do
        expect_file "$root/$f"
    done
    # The Windows program is the mingw build's, without its debug sections.
    exe=$root/usr/lib/quorvel/quorvel.exe
    if [ -f "$exe" ]; then
        [ "$(head -c 2 "$exe")" = MZ ] || fail "quorvel.exe is not a Windows program"
        x86_64-w64-mingw32-objdump -h "$exe" | grep '\.debug' >/dev/null &&
            fail "quorvel.exe keeps debug sections"
        [ "$(stat -c %s "$exe")" -le "$(stat -c %s "$win/quorvel.exe")" ] ||
            fail "quorvel.exe is larger than the build's"
    fi
    # The package depends on Wine for the launcher.
    depends=$(dpkg-deb -f "$QV_PACKAGE_OUT/deb/quorvel_${QV_VERSION}_amd64.deb" Depends)
    grep -qw wine <<<"$depends" || fail "Depends lacks wine: $depends"
    # ... and on the fonts its launcher maps the program's faces to.
    for font in fonts-ipafont-gothic fonts-liberation2 fonts-liberation fonts-wine; do
        grep -qw -- "$font" <<<"$depends" || fail "Depends lacks $font: $depends"
    done
    # qvprog's log is Debian's shared SQLite, so that its security updates reach it.
    grep -qw libsqlite3-0 <<<"$depends" || fail "Depends lacks libsqlite3-0: $depends"
    objdump -p "$root/usr/bin/qvprog" | grep -q 'NEEDED *libsqlite3\.so\.0' ||
        fail "qvprog is not linked with the shared libsqlite3"
    # The completion needs bash-completion to be loaded at all.
    recommends=$(dpkg-deb -f "$QV_PACKAGE_OUT/deb/quorvel_${QV_VERSION}_amd64.deb" Recommends)
    grep -qw bash-completion <<<"$recommends" || fail "Recommends lacks bash-completion: $recommends"
    # The menu entry starts the launcher and names an icon that the package holds.
    desktop=$root/usr/share/applications/quorvel.desktop
    if [ -f "$desktop" ]; then
        grep -qx 'Exec=quorvel' "$desktop" || fail "quorvel.desktop does not start quorvel"
        grep -qx 'Icon=quorvel' "$desktop" || fail "quorvel.desktop names another icon"
        command -v desktop-file-validate >/dev/null &&
            { desktop-file-validate "$desktop" || fail "quorvel.desktop does not validate"; }
    fi
    for size in 32 64; do
        icon=$root/usr/share/icons/hicolor/${size}x$size/apps/quorvel.png
        [ -f "$icon" ] && { file "$icon" | grep "PNG image data, $size x $size" >/dev/null ||
            fail "$icon is not a $size x $size PNG: $(file "$icon")"; }
    done
    # The guide: every chapter of the source, every picture it shows beside it.
    guide=$root/usr/share/doc/quorvel/user-guide.html
    if [ -f "$guide" ]; then
        chapters=$(grep -c '^## ' "$QV_SOURCE_DIR/docs/user-guide.md")
        headings=$(grep -c '<h2 id=' "$guide")
        [ "$chapters" = "$headings" ] ||
            fail "the guide has $chapters chapters, its HTML $headings headings"
        for picture in $(grep -o '<img [^>]*src="[^"]*"' "$guide" | sed 's/.*src="//;s/"$//'); do
            expect_file "$root/usr/share/doc/quorvel/$picture"
        done
        grep -q '<img ' "$guide" || fail "the guide's HTML shows no picture"
        grep -q '<pre><code[^>]*>qvprog probe' "$guide" || fail "the guide's examples are not code"
    fi
    ;;

launcher)
    # The launcher from the unpacked package, with a Wine that records how it was called:
    # it must start the packaged quorvel.exe with the COM port mapped as asked, and stop the
    # simulator it started when the program ends.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/bin" "$work/home"
    cat >"$work/bin/wine" <<'WINE'
#!/bin/bash
printf '%s\n' "$*" >>"$FAKE_WINE_LOG"
case "$1" in
*.exe)
    link=$WINEPREFIX/dosdevices/com1
    printf 'com1 -> %s (%s)\n' "$(readlink "$link")" "$([ -e "$link" ] && echo present || echo absent)" \
        >>"$FAKE_WINE_LOG" ;;
esac
exit 0
WINE
    printf '#!/bin/bash\nmkdir -p "$WINEPREFIX/drive_c/windows/Fonts"\n' >"$work/bin/wineboot"
    printf '#!/bin/bash\nexit 0\n' >"$work/bin/wineserver"
    chmod +x "$work/bin/"*
    export FAKE_WINE_LOG=$work/wine.log HOME=$work/home PATH=$work/bin:$PATH
    unset QUORVEL_WINEPREFIX XDG_DATA_HOME WAYLAND_DISPLAY
    # The stand-in Wine needs no X server; the launcher only asks that there be a display.
    export DISPLAY=:97

    # No display: a clear message and a failure, before anything is started.
    DISPLAY= "$root/usr/bin/quorvel" --sim >"$work/out" 2>&1 && fail "quorvel runs without a display"
    grep -q 'no display' "$work/out" || fail "no word of the missing display: $(cat "$work/out")"
    [ -s "$work/wine.log" ] && fail "Wine was started without a display"
    pgrep -f "$root/usr/bin/qvsim" >/dev/null && fail "qvsim was started without a display"

    # A port that is not a character device is refused; a relative one is made absolute.
    "$root/usr/bin/quorvel" --port "$work/out" >"$work/said" 2>&1 && fail "quorvel takes a file as port"
    grep -q 'is not a serial device' "$work/said" || fail "no word of the file: $(cat "$work/said")"
    (cd /dev && "$root/usr/bin/quorvel" --port null) >"$work/out" 2>&1 ||
        fail "quorvel --port null in /dev exits with $?: $(cat "$work/out")"
    grep -q 'Ports /v COM1 /d /dev/null' "$work/wine.log" || fail "the relative port stayed relative"
    rm -rf "$work/home/.local" && : >"$work/wine.log"

    # Whether a window manager frames the windows: asked of the X server where xprop can.
    printf '#!/bin/bash\necho "_NET_SUPPORTING_WM_CHECK:  no such atom on any window."\n' >"$work/bin/xprop"
    chmod +x "$work/bin/xprop"
    prefix=$work/home/.local/share/quorvel/wine
    exe=$root/usr/lib/quorvel/quorvel.exe

    "$root/usr/bin/quorvel" --port /dev/null >"$work/out" 2>&1 || fail "quorvel --port exits with $?"
    grep -qxF "$exe" "$work/wine.log" || fail "quorvel did not start $exe: $(cat "$work/wine.log")"
    grep -q 'Ports /v COM1 /d /dev/null' "$work/wine.log" || fail "COM1 was not mapped to /dev/null"
    [ "$(readlink "$prefix/dosdevices/com1")" = /dev/null ] || fail "no com1 link to /dev/null"
    grep -q 'FontLink' "$work/wine.log" || fail "the prefix's fonts were not linked"
    grep -q 'regedit /S Z:.*qv-font-replacements.reg' "$work/wine.log" ||
        fail "the program's faces were not replaced: $(cat "$work/wine.log")"
    for font in ipag.ttf ipagp.ttf LiberationMono-Regular.ttf LiberationSansNarrow-Regular.ttf \
        tahoma.ttf; do
        [ -e "$prefix/drive_c/windows/Fonts/$font" ] || fail "the prefix's font folder lacks $font"
    done
    # A prefix made by an earlier launcher, which mapped fewer faces, is set up again once.
    echo 1 >"$prefix/.quorvel-ready"
    : >"$work/wine.log"
    "$root/usr/bin/quorvel" --port /dev/null >"$work/out" 2>&1 || fail "quorvel --port exits with $?"
    grep -q 'regedit /S' "$work/wine.log" || fail "an older prefix kept its old fonts"
    : >"$work/wine.log"
    "$root/usr/bin/quorvel" --port /dev/null >"$work/out" 2>&1 || fail "quorvel --port exits with $?"
    grep -q 'regedit /S' "$work/wine.log" && fail "the prefix's fonts were set up at every start"
    settings=$prefix/drive_c/users/$(whoami)/AppData/Roaming/Brightfen/QVFORWIN/QVFORWIN.INI
    grep -q '^CommName=COM1' "$settings" || fail "no settings file naming COM1"
    # A first start at the program's normal size: the window's place is in the file.
    for key in bottom=242 left=112 right=768 top=80; do
        grep -q "^$key" "$settings" || fail "the settings file lacks [WindowData] $key"
    done
    grep -q 'X11 Driver /v Managed /d N' "$work/wine.log" ||
        fail "Wine was not told to frame the windows without a window manager"
    printf '#!/bin/bash\necho "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x1400001"\n' >"$work/bin/xprop"
    : >"$work/wine.log"
    "$root/usr/bin/quorvel" --port /dev/null >"$work/out" 2>&1 || fail "quorvel --port exits with $?"
    grep -q 'X11 Driver /v Managed /d Y' "$work/wine.log" ||
        fail "Wine frames the windows although a window manager runs"

    : >"$work/wine.log"
    "$root/usr/bin/quorvel" --sim --model 22 >"$work/out" 2>&1 || fail "quorvel --sim exits with $?"
    grep -q 'com1 -> /dev/pts/[0-9]* (present)' "$work/wine.log" ||
        fail "the program did not find the simulator at com1: $(cat "$work/wine.log" "$work/out")"
    terminal=$(sed -n 's/^com1 -> \(\/dev\/pts\/[0-9]*\) .*/\1/p' "$work/wine.log")
    # The simulator goes with the launcher: its terminal is gone within 5 seconds.
    for _ in $(seq 50); do
        pgrep -f "$root/usr/bin/qvsim --model 22" >/dev/null || break
        sleep 0.1
    done
    pgrep -f "$root/usr/bin/qvsim --model 22" >/dev/null && fail "qvsim still runs after quorvel"
    [ -n "$terminal" ] || fail "no terminal seen"
    "$root/usr/bin/quorvel" --bogus >/dev/null 2>&1 && fail "quorvel accepts --bogus"
    ;;

zip)
    for f in quorvel.exe user-guide.html README.txt LICENSE.txt; do expect_file "$zipdir/$f"; done
    # The README and the licence as Notepad shows them: CR LF line ends, the licence whole.
    if [ -f "$zipdir/LICENSE.txt" ]; then
        cmp -s "$zipdir/LICENSE.txt" <(sed 's/$/\r/' "$QV_SOURCE_DIR/packaging/copyright") ||
            fail "LICENSE.txt is not packaging/copyright with CR LF line ends"
    fi
    if [ -f "$zipdir/README.txt" ]; then
        grep -qv $'\r$' "$zipdir/README.txt" && fail "README.txt has lines without CR LF"
        head -n 1 "$zipdir/README.txt" | grep -qF "Quorvel for Win32 $QV_VERSION" ||
            fail "README.txt does not open with the program and its version"
    fi
    for picture in $(grep -o '<img [^>]*src="[^"]*"' "$zipdir/user-guide.html" |
        sed 's/.*src="//;s/"$//'); do
        expect_file "$zipdir/$picture"
    done
    if qvprog_exe=$(windows_qvprog); then
        echo "build/win has $qvprog_exe: the zip must hold it"
        expect_file "$zipdir/qvprog.exe"
    else
        echo "build/win has no qvprog.exe: the zip holds quorvel.exe alone"
        [ -e "$zipdir/qvprog.exe" ] && fail "the zip holds a qvprog.exe the build did not make"
    fi
    ;;

lintian)
    command -v lintian >/dev/null || { echo "lintian is not installed" >&2; exit 1; }
    status=0
    lintian --pedantic --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1 || status=$?
    cat "$out/lintian.txt"
    [ "$status" -eq 0 ] || fail "lintian exits with $status"
    grep -q '^E: ' "$out/lintian.txt" && fail "lintian reports errors"
    # Built with the flags Debian builds with: PIE, RELRO and BIND_NOW, stack protector, FORTIFY.
    grep -q 'hardening-' "$out/lintian.txt" && fail "lintian reports hardening tags"
    for program in qvprog qvsim; do
        flags=$(readelf -d -h "$root/usr/bin/$program")
        grep -q 'DYN (Position-Independent Executable' <<<"$flags" || fail "$program is not PIE"
        grep -q 'BIND_NOW' <<<"$flags" || fail "$program is not bound at start (BIND_NOW)"
        readelf -l "$root/usr/bin/$program" | grep GNU_RELRO >/dev/null || fail "$program has no RELRO"
        symbols=$(readelf --dyn-syms -W "$root/usr/bin/$program")
        grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
        grep -q '_chk@' <<<"$symbols" || fail "$program uses no fortified call"
    done
    ;;

*)
    echo "package_test.sh: unknown case $case_name" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "package $case_name: ok"
