#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test (unit, simulator,
# serial integration and the GUI tests under Wine) with one CTest summary at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh"
cd "$top/build/native"
ctest --output-on-failure -j "$(nproc)" --timeout 600
