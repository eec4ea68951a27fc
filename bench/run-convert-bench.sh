#!/usr/bin/env bash
# Whole-process file conversion: `qvprog convert` against `srec_cat` doing the same conversion,
# each format loaded (its file to binary) and saved (binary to its file), best of a few runs, with
# the ratio srec_cat time / qvprog time (target: at least 10 in every row).
# usage: bench/run-convert-bench.sh [native build folder] [rounds]
# The data volumes are what each format can hold: Intel HEX (with linear address records past
# 1 MiB), Motorola S and binary 8 MiB, the whole image; Tektronix hex 64 KiB, the reach of its
# 16-bit addresses.
# 8 MiB of Tektronix hex exists only as a file whose addresses repeat every 64 KiB: qvprog writes
# none, and srec_cat warns about every repeated byte while reading one, so such a file would time
# srec_cat's warnings, not a conversion. The program itself (bench/file_formats_bench) moves 8 MiB
# of Tektronix hex.
# Times are whole process, best of `rounds` runs (bench/best_time.py): wall clock, which the target
# is about, and beside it processor time (user and system), which waiting for a processor on a busy
# machine does not inflate; the load average is printed with the results. The last row is a process
# that does nothing: for the 64 KiB rows, srec_cat's whole run is only a few times that, which
# bounds any ratio there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/native}
rounds=${2:-5}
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
open(sys.argv[1] + "/data64k.bin", "wb").write(block)
EOF

# Best wall time and best processor time of `rounds` runs of the command, in seconds.
best() { python3 "$top/bench/best_time.py" "$rounds" "$@"; }

# name, qvprog format, srec_cat reading, srec_cat writing, data file
formats=(
    "Intel HEX|ihex|-intel|-intel|data8.bin"
    "Motorola S|srec|-motorola|-motorola -address-length=3|data8.bin"
    "Tektronix|tek|-tektronix|-tektronix|data64k.bin"
    "Binary|bin|-binary|-binary|data8.bin"
)
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), rounds: $rounds"
printf '%-16s %10s %10s %7s   %10s %10s %7s\n' conversion "qvprog s" "srec_cat s" ratio \
    "qvprog cpu" "srec_cat" ratio
short=0
for row in "${formats[@]}"; do
    IFS='|' read -r name fmt srec_in srec_out data <<<"$row"
    file=$work/file.$fmt
    "$qvprog" convert -q -I bin -O "$fmt" "$work/$data" "$file"
    # shellcheck disable=SC2086
    for direction in load save; do
        if [ "$direction" = load ]; then
            read -r ours ours_cpu < <(best "$qvprog" convert -q -I "$fmt" -O bin "$file" "$work/out.bin")
            read -r theirs theirs_cpu < <(best srec_cat "$file" $srec_in -o "$work/srec.bin" -binary)
        else
            read -r ours ours_cpu < <(best "$qvprog" convert -q -I bin -O "$fmt" "$work/$data" "$work/out.$fmt")
            read -r theirs theirs_cpu < <(best srec_cat "$work/$data" -binary -o "$work/srec.$fmt" $srec_out)
        fi
        ratio=$(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "%.1f", a / b }')
        cpu_ratio=$(awk -v a="$theirs_cpu" -v b="$ours_cpu" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
        awk -v r="$ratio" 'BEGIN { exit !(r < 10) }' && short=1
        printf '%-16s %10.4f %10.4f %6sx   %10.4f %10.4f %6sx\n' "$name $direction" "$ours" "$theirs" \
            "$ratio" "$ours_cpu" "$theirs_cpu" "$cpu_ratio"
    done
done
# A floor no conversion goes below: starting and ending a process that does nothing.
read -r floor floor_cpu < <(best /bin/true)
printf '%-16s %10.4f %21s %10.4f\n' "/bin/true" "$floor" "" "$floor_cpu"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$short" = 0 ]; then
    echo "target: qvprog at least 10 times faster in every row: met"
else
    echo "target: qvprog at least 10 times faster in every row: NOT met"
fi
