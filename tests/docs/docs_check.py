#!/usr/bin/env python3
"""Checks the README and docs/ against the tree they describe.

1. Every path they name exists: each relative link, and each `code span` that names a file
   or folder of the repository (it starts with one of the repository's top-level entries).
   Folders that builds make (build/, build-win/, ...) are not in the repository, and files a
   change would add are named in italics, not as code: neither is checked.
2. The controls agree: the README's table under "## Controls", the manual page's CONTROLS
   section and the Windows readme's list name the same inputs with the same effects; the
   Windows readme keeps to 80 columns.
3. The tile kinds agree: as many as tests/data/game_images.h lists in TILE_KINDS are named
   in the README's opening ("among three tile kinds: the top, left and right faces") and
   in the manual page's description ("the brush being the top, left or right face").

usage: docs_check.py SOURCE-FOLDER
"""
import pathlib
import re
import sys

top = pathlib.Path(sys.argv[1])
entries = {p.name for p in top.iterdir() if p.name != ".git"}
made_by_builds = re.compile(r"^(build|build-[^/]*|\.cache)(/|$)")
failures = []

pages = [top / "README.md"] + sorted((top / "docs").glob("*.md"))
for page in pages:
    text = page.read_text()
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"^[a-z]+:|^#", target):
            continue
        path = target.split("#")[0]
        if path and not (page.parent / path).exists():
            failures.append(f"{page.relative_to(top)}: link to {target}, which does not exist")
    for span in re.findall(r"`([^`]+)`", text):
        path = span.rstrip(".,:;")
        if re.search(r"\s", path) or made_by_builds.match(path):
            continue
        if path.split("/")[0] in entries and "/" in path or path in entries:
            if not (top / path).exists():
                failures.append(f"{page.relative_to(top)}: `{span}` does not exist")


def readme_controls():
    text = (top / "README.md").read_text()
    section = text.split("## Controls", 1)[1].split("\n## ", 1)[0]
    rows = [r for r in section.splitlines() if r.startswith("|")]
    pairs = []
    for row in rows[2:]:  # past the header and its rule
        cells = [c.strip() for c in row.strip("|").split("|")]
        pairs.append((cells[0], cells[1]))
    return pairs


def manual_controls():
    text = (top / "packaging/tilemap-editor.1").read_text()
    section = text.split(".SH CONTROLS\n", 1)[1].split("\n.SH ", 1)[0]
    items = section.split(".TP\n")[1:]
    return [tuple(line.replace("\\-", "-") for line in item.strip().split("\n", 1)) for item in items]


def windows_controls():
    """Its list: "  input   effect", an effect too long for 80 columns going on in a line
    indented deeper."""
    text = (top / "packaging/README-windows.txt").read_text()
    pairs = []
    going_on = False
    for line in text.splitlines():
        control = re.match(r"^  (\S.*?) {2,}(\S.*)$", line)
        more = re.match(r"^ {4,}(\S.*)$", line)
        if control:
            pairs.append((control[1], control[2]))
        elif more and going_on:
            pairs[-1] = (pairs[-1][0], pairs[-1][1] + " " + more[1])
        going_on = bool(control or (more and going_on))
        if len(line.rstrip("\r")) > 80:
            failures.append(f"packaging/README-windows.txt: a line of {len(line)} characters, "
                            "past the 80 columns of a console window")
    return pairs


controls = {
    "README.md": readme_controls(),
    "packaging/tilemap-editor.1": manual_controls(),
    "packaging/README-windows.txt": windows_controls(),
}
if not controls["README.md"]:
    failures.append("README.md: no controls table under ## Controls")
for name, pairs in controls.items():
    if pairs != controls["README.md"]:
        failures.append(f"{name}: controls {pairs}\n  differ from README.md's {controls['README.md']}")

header = (top / "tests/data/game_images.h").read_text()
kinds = re.search(r"TILE_KINDS\[\] = \{(.*?)\};", header, re.S)
kind_count = len(re.findall(r'"gfx/[^"]+"', kinds[1])) if kinds else 0
number_words = ["no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]


def names(listing):
    """The names of a list written as prose: 'top, left and right' is three."""
    return [n for n in re.split(r",\s*|\s+(?:and|or)\s+", listing.strip()) if n]


readme = (top / "README.md").read_text().replace("\n", " ")
opening = re.search(r"among (\w+) tile\s+kinds: the (.*?) faces", readme)
manual = (top / "packaging/tilemap-editor.1").read_text().replace("\n", " ")
described = re.search(r"the brush being the (.*?) face", manual)
if not opening or not described:
    failures.append("README.md or packaging/tilemap-editor.1: the tile kinds are not named "
                    "as this check reads them")
else:
    word = number_words[kind_count] if kind_count < len(number_words) else str(kind_count)
    if opening[1] != word or len(names(opening[2])) != kind_count:
        failures.append(f"README.md: names the tile kinds as \"{opening[1]}\": {opening[2]}; "
                        f"tests/data/game_images.h lists {kind_count}")
    if len(names(described[1])) != kind_count:
        failures.append(f"packaging/tilemap-editor.1: the brush is \"{described[1]}\"; "
                        f"tests/data/game_images.h lists {kind_count} kinds")

for f in failures:
    print(f)
print(f"{len(pages)} pages checked, {len(controls['README.md'])} controls compared, "
      f"{kind_count} tile kinds named")
sys.exit(1 if failures else 0)
