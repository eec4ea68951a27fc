#!/usr/bin/env bash
# Builds build/asan: the native core, simulator, command-line tool and their non-GUI tests with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang), plus the libFuzzer targets and their
# short runs as tests. Run its tests with scripts/test.sh or `ctest` in build/asan with the
# options below.
# usage: build-sanitized.sh [targets...]   (no targets: everything)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

options=()
case "${CI:-}" in
true | TRUE | 1 | yes | YES | on | ON) options+=(-DQV_WERROR=ON) ;;
esac

# No QV_WIN_BUILD_DIR: the GUI tests run under Wine against the mingw build and stay out of here.
cmake -S "$top" -B "$top/build/asan" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON -DQV_FUZZ=ON "${options[@]}" >/dev/null
if [ $# -gt 0 ]; then
    cmake --build "$top/build/asan" -j "$jobs" --target "$@"
else
    cmake --build "$top/build/asan" -j "$jobs"
fi
