#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test: first the sanitizer
# build (build/asan: the native unit, simulator and integration tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of each fuzz target), then the plain build with the
# GUI tests under Wine, ending with its CTest summary. Fails when either run has a failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh"
bash "$top/scripts/build-sanitized.sh"

# Every sanitizer report ends its test with a failure and a stack trace.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
sanitized=0
# One test at a time: the sanitizers slow the simulator and the host several times over, and the
# probe and the simulator's split replies keep the programmer's 50 ms windows.
(cd "$top/build/asan" && ctest --output-on-failure -j 1 --timeout 600) || sanitized=1
unset ASAN_OPTIONS UBSAN_OPTIONS

plain=0
(cd "$top/build/native" && ctest --output-on-failure -j "$(nproc)" --timeout 600) || plain=1
if [ "$sanitized" -ne 0 ]; then
    echo "The sanitizer build (build/asan) had failures: see its summary above." >&2
fi
exit $((sanitized | plain))
