#!/usr/bin/env python3
"""Checks the README and docs/ against the tree they describe.

1. Every path they name exists: each relative link, and each `code span` that names a file
   or folder of the repository (it starts with one of the repository's top-level entries).
   Folders that builds make (build/, build-win/, ...) are not in the repository, and files a
   change would add are named in italics, not as code: neither is checked.
2. The controls agree: the README's table under "## Controls", the manual page's CONTROLS
   section and the Windows readme's list name the same inputs with the same effects.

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
    text = (top / "packaging/README-windows.txt").read_text()
    return [(m[1], m[2]) for m in re.finditer(r"^  (\S.*?) {2,}(\S.*)$", text, re.M)]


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

for f in failures:
    print(f)
print(f"{len(pages)} pages checked, {len(controls['README.md'])} controls compared")
sys.exit(1 if failures else 0)
