#!/usr/bin/env python3
"""Checks the pictures that the README and the user guide show: each is there and is a PNG, and
the help window's picture is no older than the guide's sections it shows.

usage: documented_pictures.py --top SOURCE [--stamp]

scripts/make-pictures.sh makes the pictures from the built program and then runs this with
--stamp, which records in docs/pictures.txt the guide's section headings as the help window
showed them. Without --stamp, a guide whose sections differ from those recorded fails: the
picture of the help window would show a contents list the guide no longer has.
"""
import argparse
import re
import sys
from pathlib import Path

STAMP = "docs/pictures.txt"
HELP_PICTURE = "help-window.png"


def shown_pictures(top):
    """(document, path of the picture) for every picture a document shows."""
    found = []
    for name in ("README.md", "docs/user-guide.md"):
        document = top / name
        for target in re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", document.read_text("utf-8")):
            found.append((name, document.parent / target))
    return found


def sections(top):
    text = (top / "docs/user-guide.md").read_text("utf-8")
    return [line[3:].strip() for line in text.splitlines() if line.startswith("## ")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--top", required=True, type=Path)
    parser.add_argument("--stamp", action="store_true")
    options = parser.parse_args()
    top = options.top
    if options.stamp:
        (top / STAMP).write_text(
            "# What the pictures show, recorded by scripts/make-pictures.sh; do not edit.\n" +
            "".join(f"{HELP_PICTURE} section: {s}\n" for s in sections(top)), encoding="utf-8")
        return 0
    faults = []
    for document, picture in shown_pictures(top):
        if not picture.is_file():
            faults.append(f"{document} shows {picture.name}, which is missing")
        elif picture.read_bytes()[:8] != b"\x89PNG\r\n\x1a\n":
            faults.append(f"{document} shows {picture.name}, which is no PNG")
    stamp = top / STAMP
    recorded = []
    if stamp.is_file():
        prefix = f"{HELP_PICTURE} section: "
        recorded = [line[len(prefix):] for line in stamp.read_text("utf-8").splitlines()
                    if line.startswith(prefix)]
    if recorded != sections(top):
        faults.append(f"docs/{HELP_PICTURE} shows the sections {recorded}, the guide has "
                      f"{sections(top)}: run bash scripts/make-pictures.sh")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print("every documented picture is there and the help window's is current")
    return 0


if __name__ == "__main__":
    sys.exit(main())
