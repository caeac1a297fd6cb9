#!/usr/bin/env python3
"""Fails when a file of a folder of src/installer includes a header of a folder that the
installer's layering puts below it: each folder may use only those listed before it."""
import pathlib
import re
import sys

ORDER = ["shared", "files", "report", "setup", "fetch", "plan", "lifecycle", "run", "window",
         "program"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"installer/([^/"]+)/', re.M)

root = pathlib.Path(sys.argv[1]) / "src" / "installer"
wrong = []
for folder in ORDER:
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for used in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if used not in ORDER or ORDER.index(used) > ORDER.index(folder):
                wrong.append(f"{path.relative_to(root)} includes installer/{used}/")
print("\n".join(wrong) if wrong else f"{len(ORDER)} folders, each using only those before it")
sys.exit(1 if wrong else 0)
