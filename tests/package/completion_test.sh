#!/usr/bin/env bash
# qvprog's bash completion, run by bash itself: words as bash would split them, the completion
# function called, COMPREPLY compared with what qvprog's own help says.
# usage: completion_test.sh COMPLETION_FILE QVPROG
set -uo pipefail
completion=${1:?usage: completion_test.sh COMPLETION_FILE QVPROG}
qvprog=${2:?usage: completion_test.sh COMPLETION_FILE QVPROG}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: sourcing $completion" >&2; exit 1; }
[ "$(complete -p qvprog 2>&1)" = "complete -F _qvprog qvprog" ] ||
    fail "complete -p qvprog: $(complete -p qvprog 2>&1)"

# complete WORD... : the words of the line, the last one being completed; the sorted
# completions in REPLY, one a line.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _qvprog qvprog "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    REPLY=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
}
sorted() { printf '%s\n' "$@" | sort; }
expect() { # expect "WORDS..." EXPECTED... (WORDS ending in a blank: an empty word is completed)
    local words=$1 split
    shift
    read -r -a split <<<"$words"
    [ "${words% }" != "$words" ] && split+=("")
    complete_words "${split[@]}"
    local want
    want=$(sorted "$@")
    [ "$REPLY" = "$want" ] || fail "'$words': got [$(echo $REPLY)], want [$(echo $want)]"
}

# The commands: those qvprog --help lists, read from its help text, not from the table.
commands=$("$qvprog" --help | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z]\+\) .*/\1/p')
[ -n "$commands" ] || fail "no commands in qvprog --help"
# shellcheck disable=SC2086
expect "qvprog " $commands help --help --version
expect "qvprog con" convert
expect "qvprog help " $commands
expect "qvprog help ver" verify
expect "qvprog --v" --version

# Each command's options, as its own --help lists them (option lines begin with a dash).
for command in $commands; do
    options=$("$qvprog" "$command" --help |
        grep -E '^ +-' | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | tr -d ' ,' | sort -u)
    # shellcheck disable=SC2086
    expect "qvprog $command -" $options
done
# Sub-commands, as the command's usage line names them, before any file; then files again.
subs=$("$qvprog" job --help | sed -n 1p | grep -oE '(\(| \| )[a-z-]+ ' | tr -d '(| ')
[ "$(echo $subs)" = "new show seal new-log adopt-log" ] || fail "job --help names the sub-commands [$(echo $subs)]"
# shellcheck disable=SC2086
expect "qvprog job " $subs
expect "qvprog job s" seal show
expect "qvprog job se" seal
expect "qvprog job --force n" new new-log
expect "qvprog job new --model " 11 22 33

# Options by command, not one list for all: read takes no --force, write does.
expect "qvprog read --f" --format
expect "qvprog write --f" --force --format
expect "qvprog convert --in" --input-format --input-offset

# Values. The formats as the help of -I names them ("FILE's format: ihex, srec, tek or bin").
formats=$("$qvprog" read --help | sed -n '/--format FMT/,/^ *-/p' | sed '$d' | tr -s ' \n' ' ' |
    sed -n "s/.*FILE's format: \(.*\) (default.*/\1/p" | sed 's/, / /g; s/ or / /')
[ -n "$formats" ] || fail "no formats in qvprog read --help"
# shellcheck disable=SC2086
expect "qvprog read --format " $formats
expect "qvprog read -I s" srec
expect "qvprog convert -O t" tek
# shellcheck disable=SC2086
expect "qvprog convert --output-format = " $formats
expect "qvprog convert --input-format = b" bin
expect "qvprog program --mode " all odd even
expect "qvprog verify --mode e" even
expect "qvprog program --byte-order evenh" evenhigh
expect "qvprog job new --byte-order " evenlow evenhigh
expect "qvprog devices --model " 11 22 33
expect "qvprog probe --speed 1" 19200
# An option's value is not taken for an option: after --start the word is an address.
expect "qvprog read --start -"
# A value of an option that takes none is an operand: files.
mkdir -p "$work/files" && touch "$work/files/chip.hex" "$work/files/chip.s19"
(
    cd "$work/files" || exit 1
    complete_words qvprog read --json ch
    [ "$REPLY" = "$(sorted chip.hex chip.s19)" ] || { echo "FAIL: files: [$REPLY]" >&2; exit 1; }
    # After the sub-command, and for a command that has none, files again.
    for words in "job new --force ch" "job show ch" "run ch"; do
        # shellcheck disable=SC2086
        complete_words qvprog $words
        [ "$REPLY" = "$(sorted chip.hex chip.s19)" ] ||
            { echo "FAIL: files after '$words': [$REPLY]" >&2; exit 1; }
    done
) || failures=$((failures + 1))

# Ports: only those present, under each pattern, none for a pattern that matches nothing.
mkdir -p "$work/dev/serial/by-id"
touch "$work/dev/ttyS0" "$work/dev/ttyS1" "$work/dev/ttyUSB0"
ln -s ../../ttyUSB0 "$work/dev/serial/by-id/usb-Maker_Adapter-if00-port0"
ln -s ../../ttyUSB7 "$work/dev/serial/by-id/usb-Gone-if00-port0" # a dangling link
saved=("${_qvprog_port_patterns[@]}")
_qvprog_port_patterns=("$work/dev/ttyS*" "$work/dev/ttyUSB*" "$work/dev/ttyACM*"
    "$work/dev/serial/by-id/*")
expect "qvprog blank -p " "$work/dev/ttyS0" "$work/dev/ttyS1" "$work/dev/ttyUSB0" \
    "$work/dev/serial/by-id/usb-Maker_Adapter-if00-port0"
expect "qvprog read --port $work/dev/ttyU" "$work/dev/ttyUSB0"
expect "qvprog read --port = $work/dev/ttyS" "$work/dev/ttyS0" "$work/dev/ttyS1"
# A path no pattern covers (qvsim's pseudo-terminal) completes as a file name.
expect "qvprog probe --port $work/files/chip.h" "$work/files/chip.hex"
_qvprog_port_patterns=("${saved[@]}")
# The shipped patterns: what exists under /dev, as the shell's own glob finds it.
present=()
for p in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/*; do
    [ -e "$p" ] && present+=("$p")
done
# shellcheck disable=SC2086
expect "qvprog probe --port " "${present[@]}"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "completion: ok"
