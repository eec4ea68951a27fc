#!/usr/bin/env bash
# The documents' checker catches what it is for: a block that says not what it is, a command that
# fails (a verify of a blank chip), a transcript whose output differs; and passes the rest.
# usage: checker_test.sh CHECKER SOURCE BUILD
set -euo pipefail
checker=$1 top=$2 bin=$3
said=$(python3 "$checker" --top "$top" --bin "$bin" --document "$top/tests/docs/fixtures/broken.md" 2>&1) &&
    { echo "FAIL: the broken document passed"; exit 1; }
failures=0
expect() {
    grep -qF -- "$1" <<<"$said" || { echo "FAIL: not reported: $1"; failures=$((failures + 1)); }
}
expect "broken.md:8: a block of kind ''"
expect "broken.md:12: the block ended with exit 3"
expect "broken.md:17: 'qvprog --version' printed"
for line in 3: 21:; do
    grep -q "broken.md:$line" <<<"$said" && { echo "FAIL: broken.md:$line reported"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] || { echo "$said"; exit 1; }
echo "the checker reports each broken block and only those"
