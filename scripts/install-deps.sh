#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need. Safe to run again:
# it installs only what is missing.
set -euo pipefail

packages=(
    cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev python3
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
    wine wine64 xvfb xauth fonts-ipafont-gothic fonts-liberation2 fonts-liberation
    # What Wine only recommends but the GUI tests rely on: its own fonts, anti-aliased text and
    # the X extensions for screen size, input and cursors.
    fonts-wine libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxfixes3
    srecord
    # The sanitizer build and the fuzz targets: clang with its sanitizer and libFuzzer runtimes.
    clang libclang-rt-14-dev
    # The production log: SQLite and the PostgreSQL client, and a PostgreSQL server its tests start.
    libsqlite3-dev libpq-dev postgresql
    # The packages (packaging/): manual pages from the programs' help, the user guide as HTML,
    # the Debian package's dependencies and checks, and man to read the pages in the tests.
    help2man python3-markdown dpkg-dev lintian man-db
    # ... and what the package tests look into it with: ELF headers, pictures, the menu entry.
    binutils file desktop-file-utils
    # The Windows installer: NSIS's makensis, which CPack runs.
    nsis
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Other monospace and Japanese fonts for the GUI font tests' second run (tests/gui), which adds
# them through a font configuration of its own. Unpacked, not installed: installed, they would be
# in every test's fonts, and the first run would no longer show the program without them.
extra_fonts=/opt/quorvel-test-fonts
extra_packages=(fonts-urw-base35 fonts-noto-mono fonts-droid-fallback)
if [ "$(cat "$extra_fonts/.unpacked" 2>/dev/null)" != "${extra_packages[*]}" ]; then
    echo "Unpacking into $extra_fonts: ${extra_packages[*]}"
    download=$(mktemp -d)
    chown _apt "$download" 2>/dev/null || true
    (cd "$download" && apt-get download -q "${extra_packages[@]}") ||
        { apt-get update -q && (cd "$download" && apt-get download -q "${extra_packages[@]}"); }
    rm -rf "$extra_fonts"
    mkdir -p "$extra_fonts"
    for deb in "$download"/*.deb; do
        dpkg-deb -x "$deb" "$extra_fonts"
    done
    rm -rf "$download"
    echo "${extra_packages[*]}" >"$extra_fonts/.unpacked"
fi
