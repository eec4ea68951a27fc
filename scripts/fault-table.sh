#!/usr/bin/env bash
# Prints the fault table: every simulator fault against every device command of every model and
# transfer form, as the native fault-table test runs it over the in-process simulator (what the
# user was shown, and how long the case took on the simulator's clock). The test compares the same
# table with tests/operations/fault_table.txt; after a deliberate change, `fault-table.sh --update`
# writes the new table there to be reviewed and committed.
# usage: fault-table.sh [--update]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/native"
cmake -S "$top" -B "$build" -DQV_WIN_BUILD_DIR="$top/build/win" >/dev/null
cmake --build "$build" -j2 --target fault_table_test >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
QV_FAULT_TABLE_OUT="$out" "$build/tests/operations/fault_table_test" >/dev/null 2>&1 || status=$?
cat "$out"
if [ "${1:-}" = "--update" ]; then
    cp "$out" "$top/tests/operations/fault_table.txt"
    echo "written to tests/operations/fault_table.txt" >&2
elif [ $status -ne 0 ]; then
    echo "fault table test failed (run build/native/tests/operations/fault_table_test for why)" >&2
fi
exit $status
