#!/usr/bin/env bash
# The Windows installer as a Windows user meets it, under Wine in a fresh prefix of its own: made
# by cpack, installed silently, its files, Start menu entries and registry entries present, the
# program started from its Start menu entry, a production job opened through the .qvjob
# association, and the uninstaller taking away everything the install added. Twice: with /PATH=1
# (bin\ on the machine's PATH, and installed again over itself) and without (the PATH left as
# it was); then beside a PATH too long to change safely.
# CTest passes the folders in the environment.
set -euo pipefail
: "${QV_BINARY_DIR:?}" "${QV_SOURCE_DIR:?}" "${QV_INSTALLER_OUT:?}" "${QV_VERSION:?}"
win=${QV_WIN_BUILD_DIR:-$QV_SOURCE_DIR/build/win}
top=$QV_SOURCE_DIR
session_name=installer_test
# Xvfb, the simulator on COM1, the driver's commands and the cleanup of all of them.
# shellcheck source=../../scripts/program-session.sh
source "$top/scripts/program-session.sh"
export WINEPREFIX=$work/prefix
# Wine would mirror the Start menu entries and the association into the desktop menus of $HOME;
# its menu builder stays off, and $HOME is the test's own besides.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" HOME=$work/home
mkdir -p "$HOME"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

out=$QV_INSTALLER_OUT
setup=$out/quorvel-$QV_VERSION-win64-setup.exe
rm -rf "$out" && mkdir -p "$out"
made=$SECONDS
(cd "$QV_BINARY_DIR" && cpack --config CPackWindowsInstaller.cmake -B "$out") >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
[ -f "$setup" ] || { echo "no $setup" >&2; exit 1; }
echo "installer made in $((SECONDS - made)) s: $(stat -c %s "$setup") bytes"

session_prepare --model 33
drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Quorvel for Win32"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel for Win32"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel for Win32'
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'

# A job of our own in a folder with a blank: 32 KiB for an Am27C256, and its log beside it.
jobs="$work/my jobs"
mkdir -p "$jobs/fw"
seq 1 9000 | head -c 32768 >"$jobs/fw/boot.bin"
"$QV_BINARY_DIR/cli/qvprog" job new "$jobs/boot.qvjob" --model 33 -d Am27C256 -m AMD \
    --file "$jobs/fw/boot.bin" >"$work/job.log" 2>&1 || { cat "$work/job.log"; exit 1; }
# The title names the job and, as a station, its counts so far.
job_title='Quorvel for Win32 - boot.bin  (Job: boot)  good 0, failed 0'

# One registry value as reg.exe shows it ("" when absent); the default value for an empty name.
value() {
    local shown
    if [ -n "$2" ]; then
        shown=$(timeout 60 wine reg query "$1" /v "$2" 2>/dev/null) || return 0
    else
        shown=$(timeout 60 wine reg query "$1" /ve 2>/dev/null) || return 0
    fi
    sed -n 's/^    [^ ].*    REG_[A-Z_]*    //p' <<<"$shown" | tr -d '\r' | head -n 1
}
expect_value() {
    local got
    got=$(value "$1" "$2")
    [ "$got" = "$3" ] || fail "$1 ${2:-(default)} is '$got', not '$3'"
}
# The prefix's registry as Wine keeps it (every key, and every value under its key), without the
# times Wine stamps on keys it writes, and without what Wine keeps for itself (its settings, and
# the dates of the devices it finds at each start).
registry() {
    timeout 60 wineserver -w
    awk '/^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key); print key; next }
         /^#/ || /^$/ { next }
         { print key "\t" $0 }' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" |
        grep -v -e '^\[Software\\\\Wine' -e '^\[System\\\\CurrentControlSet\\\\Control\\\\Class\\\\' |
        LC_ALL=C sort
}
# The prefix's files outside Windows' own folder and the temporary folders (where the copy of
# the uninstaller that ran the uninstall stays behind).
files() {
    (cd "$drive" && find . -path ./windows -prune -o -path './users/*/Temp' -prune \
        -o -path './users/*/AppData/Local/Temp' -prune -o -print) | LC_ALL=C sort
}

# Waits (60 s at most) until the program's main window shows `title`, enabled and with no dialog.
wait_for_main_title() {
    local end=$((SECONDS + 60)) row
    FOUND=
    while [ $SECONDS -lt $end ]; do
        call windows
        for row in "${ANSWER[@]}"; do
            IFS=$'\t' read -r -a f <<<"$row"
            if [ "${f[1]}" = Quorvel ] && [ "${f[2]}" = "$1" ] && [ "${f[4]}" = 1 ]; then
                FOUND=${f[0]}
                return 0
            fi
        done
        sleep 0.2
    done
    fail "no main window titled '$1': $(printf '%s\n' "${ANSWER[@]}" | cut -f2-3 | tr '\n' '|')"
    return 1
}
# Starts `wine start /wait ARGS` (as Explorer starts a shortcut or a document) and the driver.
launch() {
    timeout 120 wine start /wait "$@" >/dev/null 2>&1 &
    program=$!
    coproc DRIVER { exec wine "$win/tests/gui/driver/qvdriver.exe" 2>"$work/driver.log"; }
    driver=$DRIVER_PID
}
# Ends the program as File > Exit does (when its main window was found) and waits (30 s at most)
# for it and for the driver; a program that stays is a failure, and Wine's processes are ended.
finish() {
    [ -n "$FOUND" ] && call command "$FOUND" 14 # IDM_EXIT
    { echo quit >&"${DRIVER[1]}"; } 2>/dev/null || true
    local end=$((SECONDS + 30))
    while kill -0 "$program" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.2; done
    if kill -0 "$program" 2>/dev/null; then
        fail "the program did not end after File > Exit"
        timeout 20 wineserver -k || true
    fi
    wait "$program" 2>/dev/null || true
    program=
    wait "$driver" 2>/dev/null || true
}

# The uninstaller, silently. It goes on in a copy of itself in the temporary folder; that copy has
# ended when every Wine process of the prefix has (registry waits for them).
uninstall() {
    timeout 60 wine 'C:\Program Files\Quorvel for Win32\Uninstall.exe' /S >/dev/null 2>&1 ||
        fail "the uninstaller exits with $?"
}

run_case() {
    local path_option=$1 before_registry before_files installed
    echo "--- install /S $path_option"
    before_registry=$(registry)
    before_files=$(files)
    before_path=$(value "$environment" PATH)

    timeout 120 wine "$setup" /S $path_option >"$work/setup.log" 2>&1 ||
        fail "the installer exits with $?: $(cat "$work/setup.log")"
    for f in bin/quorvel.exe bin/qvprog.exe doc/user-guide.html README.txt LICENSE.txt Uninstall.exe; do
        [ -f "$folder/$f" ] || fail "no $f in the installed folder"
    done
    for picture in $(grep -o '<img [^>]*src="[^"]*"' "$folder/doc/user-guide.html" |
        sed 's/.*src="//;s/"$//'); do
        [ -f "$folder/doc/$picture" ] || fail "the guide's $picture is not installed"
    done
    cmp -s "$folder/LICENSE.txt" <(sed 's/$/\r/' "$top/packaging/copyright") ||
        fail "LICENSE.txt is not the licence with CR LF line ends"
    for link in 'Quorvel for Win32' 'User Guide' Uninstall; do
        [ -f "$menu/$link.lnk" ] || fail "no Start menu entry '$link'"
    done
    expect_value "$uninstall_key" DisplayName 'Quorvel for Win32'
    expect_value "$uninstall_key" DisplayVersion "$QV_VERSION"
    expect_value "$uninstall_key" Publisher 'Quorvel for Win32 developers'
    expect_value "$uninstall_key" UninstallString '"C:\Program Files\Quorvel for Win32\Uninstall.exe"'
    expect_value 'HKLM\Software\Classes\.qvjob' '' Quorvel.Job
    expect_value 'HKLM\Software\Classes\Quorvel.Job\shell\open\command' '' \
        '"C:\Program Files\Quorvel for Win32\bin\quorvel.exe" "%1"'
    installed=$(value "$environment" PATH)
    if [ "$path_option" = /PATH=1 ]; then
        [ "$installed" = "$before_path;C:\Program Files\Quorvel for Win32\bin" ] ||
            fail "/PATH=1: the machine's PATH is '$installed'"
        # The tool is found by its name on that PATH.
        version=$(cd "$work" && timeout 60 wine cmd /c 'qvprog --version' 2>/dev/null | tr -d '\r') || true
        [ "$version" = "qvprog $QV_VERSION" ] || fail "qvprog on the PATH says '$version'"
        # Installed again over itself: the earlier one is uninstalled first, and bin\ stays on
        # the PATH once.
        timeout 120 wine "$setup" /S $path_option >"$work/setup.log" 2>&1 ||
            fail "the installer over an installed one exits with $?: $(cat "$work/setup.log")"
        [ -f "$folder/bin/quorvel.exe" ] || fail "quorvel.exe is gone after installing again"
        installed=$(value "$environment" PATH)
        [ "$installed" = "$before_path;C:\Program Files\Quorvel for Win32\bin" ] ||
            fail "/PATH=1 again: the machine's PATH is '$installed'"
    else
        [ "$installed" = "$before_path" ] || fail "a silent install changed the PATH: '$installed'"
    fi

    # The program from its Start menu entry, up to its main window, then a job opened as
    # Explorer opens a double-clicked one.
    launch "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvel for Win32\\Quorvel for Win32.lnk"
    wait_for_main_title 'Quorvel for Win32 - Nothing' || true
    finish
    launch /unix "$jobs/boot.qvjob"
    wait_for_main_title "$job_title" || true
    finish

    echo "--- uninstall /S"
    installed_registry=$(registry)
    uninstall
    after_registry=$(registry)
    local added removed left
    added=$(LC_ALL=C comm -13 <(echo "$before_registry") <(echo "$installed_registry"))
    removed=$(LC_ALL=C comm -23 <(echo "$before_registry") <(echo "$installed_registry"))
    grep -q 'Quorvel.Job' <<<"$added" || fail "the registry comparison saw no install"
    left=$(LC_ALL=C comm -12 <(echo "$added") <(echo "$after_registry"))
    [ -z "$left" ] || fail "the uninstaller left in the registry:"$'\n'"$left"
    left=$(LC_ALL=C comm -23 <(echo "$removed") <(echo "$after_registry"))
    [ -z "$left" ] || fail "the uninstaller did not put back:"$'\n'"$left"
    left=$(LC_ALL=C comm -13 <(echo "$before_files") <(files))
    [ -z "$left" ] || fail "the uninstaller left files:"$'\n'"$left"
    [ "$(value "$environment" PATH)" = "$before_path" ] || fail "the PATH is not as it was"
}

run_case /PATH=1
run_case ""

# A PATH longer than the installer reads whole is left as it is, and the install goes on.
echo "--- install /S /PATH=1 beside a long PATH"
long=$(value "$environment" PATH)
for i in $(seq 1 60); do long+=";C:\Tools\folder number $i"; done
timeout 60 wine reg add "$environment" /v PATH /t REG_EXPAND_SZ /d "$long" /f >/dev/null 2>&1
[ "$(value "$environment" PATH)" = "$long" ] || fail "the long PATH was not set"
timeout 120 wine "$setup" /S /PATH=1 >"$work/setup.log" 2>&1 ||
    fail "the installer exits with $? beside a long PATH: $(cat "$work/setup.log")"
[ -f "$folder/bin/qvprog.exe" ] || fail "nothing installed beside a long PATH"
now=$(value "$environment" PATH)
[ "$now" = "$long" ] || fail "the installer changed a long PATH to '$now'"
expect_value "$uninstall_key" DoNotAddToPath 1
uninstall
timeout 60 wineserver -w
[ "$(value "$environment" PATH)" = "$long" ] || fail "the uninstaller changed a long PATH"
[ -e "$folder" ] && fail "the uninstaller left $folder"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "package installer: ok"
