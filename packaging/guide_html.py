#!/usr/bin/env python3
"""Makes the user guide's HTML page: docs/user-guide.md as one page, with its pictures beside it.

usage: guide_html.py GUIDE.md OUTDIR
Writes OUTDIR/user-guide.html and copies every picture the guide shows into OUTDIR.
"""
import html
import re
import shutil
import sys
from pathlib import Path

import markdown

STYLE = """
body { font-family: sans-serif; max-width: 52em; margin: 2em auto; padding: 0 1em;
       line-height: 1.45; color: #222; }
pre, code { font-family: monospace; background: #f4f4f4; }
pre { padding: 0.6em; overflow-x: auto; }
img { max-width: 100%; border: 1px solid #ccc; }
nav ul { columns: 2; }
"""


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    source = Path(sys.argv[1])
    out = Path(sys.argv[2])
    text = source.read_text(encoding="utf-8")
    out.mkdir(parents=True, exist_ok=True)

    pictures = re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", text)
    for name in pictures:
        picture = source.parent / name
        if "/" in name or not picture.is_file():
            sys.exit(f"guide_html.py: the guide shows {name}, which is not beside it")
        shutil.copyfile(picture, out / name)

    converter = markdown.Markdown(extensions=["extra", "sane_lists", "toc"],
                                  extension_configs={"toc": {"toc_depth": "2-2"}})
    body = converter.convert(text)
    title_match = re.search(r"^# (.+)$", text, re.MULTILINE)
    title = html.escape(title_match.group(1).strip() if title_match else source.stem)
    page = (
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        f"<title>{title}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n"
        f"<nav>\n{converter.toc}</nav>\n{body}\n</body>\n</html>\n"
    )
    (out / "user-guide.html").write_text(page, encoding="utf-8")


if __name__ == "__main__":
    main()
