#!/usr/bin/env bash
# Makes every picture that the README and the user guide show, from the built program, with
# scripts/screenshot.sh, and records in docs/pictures.txt what the help window's picture shows
# (the guide's sections), so that a test can tell when that picture is older than the guide.
#
# usage: bash scripts/make-pictures.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# picture, then the screenshot tool's --show and any qvsim options
pictures=(
    "docs/main-window.png main"
    "docs/device-dialog.png device"
    "docs/hex-view.png hexview-menu"
    "docs/help-window.png help"
    "docs/chip-read-back.png readback"
    "docs/progress-window.png progress"
)
for entry in "${pictures[@]}"; do
    read -r picture show options <<<"$entry"
    echo "Making $picture (--show $show)..."
    # shellcheck disable=SC2086 # the options are words
    bash "$top/scripts/screenshot.sh" --show "$show" --out "$top/$picture" $options
done
python3 "$top/tests/docs/documented_pictures.py" --top "$top" --stamp
echo "Pictures made; docs/pictures.txt names the guide's sections the help window showed."
