#!/usr/bin/env python3
"""Fails when an include points up the engine's floor plan (docs/ARCHITECTURE.md).

A file in src/core/<floor>/ may include its own floor and the floors below it; floors of one
rank stand side by side and do not include each other. Outside the engine, its headers are
included as "core/<floor>/<file>.h", never by a bare path; the engine never includes a front end.
"""
import pathlib
import re
import sys

FLOORS = {
    "platform": 0, "base": 1, "scan": 2, "compare": 3, "search": 4, "settings": 5,
    "results": 6, "actions": 7, "email": 7, "tools": 7,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
root = pathlib.Path(__file__).resolve().parent.parent
core = root / "src" / "core"
errors = []

for folder in sorted(p for p in core.iterdir() if p.is_dir()):
    if folder.name not in FLOORS:
        errors.append(f"src/core/{folder.name}/: a folder the floor plan does not name")

engine_paths = {p.relative_to(core).as_posix() for p in core.rglob("*") if p.is_file()}
sources = [p for top in ("src", "tests", "bench") for p in (root / top).rglob("*")
           if p.suffix in (".h", ".cpp", ".c")]

for path in sources:
    rel = path.relative_to(root).as_posix()
    text = path.read_text(encoding="utf-8", errors="replace")
    floor = path.relative_to(core).parts[0] if path.is_relative_to(core) else None
    for included in INCLUDE.findall(text):
        if included in engine_paths:
            errors.append(f'{rel}: includes "{included}"; the engine is included as "core/{included}"')
            continue
        parts = included.split("/")
        if floor is None:
            continue
        if parts[0] in ("gui", "cli"):
            errors.append(f'{rel}: the engine includes a front end: "{included}"')
        elif parts[0] == "core" and len(parts) > 2:
            target = parts[1]
            if target not in FLOORS:
                errors.append(f'{rel}: "{included}" is on no floor of the plan')
            elif target != floor and FLOORS[target] >= FLOORS[floor]:
                errors.append(f'{rel} ({floor}) includes "{included}" ({target}): up or sideways')

# Tests include their own helpers as "core/<floor>/<file>.h" too: one must never shadow the engine's.
for helper in (root / "tests" / "core").rglob("*.h"):
    shadowed = core.parent / helper.relative_to(root / "tests")
    if shadowed.exists():
        errors.append(f"{helper.relative_to(root).as_posix()}: has the name of an engine header")

for error in errors:
    print(error, file=sys.stderr)
if errors:
    print(f"check-layers: {len(errors)} problem(s) with the floor plan", file=sys.stderr)
    sys.exit(1)
print("check-layers: every include follows the floor plan")
