#!/usr/bin/env bash
# Builds both configurations: build/win (quorvel.exe and the GUI test driver) and build/native
# (core, simulator, command-line tool, tests, benchmarks).
# usage: build.sh [native targets...]   (no targets: everything)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

# Under CI (CI=true, as .ci/run sets it) warnings are errors. Passed on every configure, because
# a build folder configured before keeps its cached choice otherwise.
options=()
case "${CI:-}" in
true | TRUE | 1 | yes | YES | on | ON) options+=(-DQV_WERROR=ON) ;;
esac

cmake -S "$top" -B "$top/build/win" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
cmake --build "$top/build/win" -j "$jobs"

cmake -S "$top" -B "$top/build/native" -DQV_WIN_BUILD_DIR="$top/build/win" "${options[@]}" >/dev/null
if [ $# -gt 0 ]; then
    cmake --build "$top/build/native" -j "$jobs" --target "$@"
else
    cmake --build "$top/build/native" -j "$jobs"
fi
