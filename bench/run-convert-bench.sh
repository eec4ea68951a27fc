#!/usr/bin/env bash
# Whole-process file conversion: `qvprog convert` against `srec_cat` doing the same conversion,
# each format loaded (its file to binary) and saved (binary to its file), best of a few runs, with
# the ratio srec_cat time / qvprog time (target: at least 10 in every row).
# usage: bench/run-convert-bench.sh [native build folder] [rounds]
# Intel HEX moves 1 MiB, the reach of this program's 20-bit segment addresses; Tektronix hex 64 KiB,
# the reach of its 16-bit addresses (qvprog writes no file whose addresses repeat); the others
# 8 MiB. The program itself (bench/file_formats_bench) moves 8 MiB of Tektronix hex.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/native}
rounds=${2:-3}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target qvprog >/dev/null
qvprog=$build/cli/qvprog
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Data that is not all one value, so that no format can shorten it: a repeating pseudo-random run.
python3 - "$work" <<'EOF'
import random, sys
random.seed(11)
block = bytes(random.getrandbits(8) for _ in range(65536))
open(sys.argv[1] + "/data8.bin", "wb").write(block * 128)
open(sys.argv[1] + "/data1.bin", "wb").write(block * 16)
open(sys.argv[1] + "/data64k.bin", "wb").write(block)
EOF

now() { date +%s.%N; }
# Best wall time of `rounds` runs of the command, in seconds.
best() {
    local b=999 start t
    for ((r = 0; r < rounds; r++)); do
        start=$(now)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
        t=$(awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.4f", a - b }')
        b=$(awk -v a="$t" -v b="$b" 'BEGIN { print (a < b ? a : b) }')
    done
    echo "$b"
}

# name, qvprog format, srec_cat reading, srec_cat writing, data file
formats=(
    "Intel HEX|ihex|-intel|-intel -address-length=3|data1.bin"
    "Motorola S|srec|-motorola|-motorola -address-length=3|data8.bin"
    "Tektronix|tek|-tektronix|-tektronix|data64k.bin"
    "Binary|bin|-binary|-binary|data8.bin"
)
printf '%-16s %10s %10s %8s\n' conversion "qvprog s" "srec_cat s" ratio
short=0
for row in "${formats[@]}"; do
    IFS='|' read -r name fmt srec_in srec_out data <<<"$row"
    file=$work/file.$fmt
    "$qvprog" convert -q -I bin -O "$fmt" "$work/$data" "$file"
    # shellcheck disable=SC2086
    for direction in load save; do
        if [ "$direction" = load ]; then
            ours=$(best "$qvprog" convert -q -I "$fmt" -O bin "$file" "$work/out.bin")
            theirs=$(best srec_cat "$file" $srec_in -o "$work/srec.bin" -binary)
        else
            ours=$(best "$qvprog" convert -q -I bin -O "$fmt" "$work/$data" "$work/out.$fmt")
            theirs=$(best srec_cat "$work/$data" -binary -o "$work/srec.$fmt" $srec_out)
        fi
        ratio=$(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "%.1f", a / b }')
        awk -v r="$ratio" 'BEGIN { exit !(r < 10) }' && short=1
        printf '%-16s %10.3f %10.3f %7sx\n' "$name $direction" "$ours" "$theirs" "$ratio"
    done
done
if [ "$short" = 0 ]; then
    echo "target: qvprog at least 10 times faster in every row: met"
else
    echo "target: qvprog at least 10 times faster in every row: NOT met"
fi
