#!/usr/bin/env python3
"""Every #include in src/ points to the same library or one below it."""
import pathlib
import re
import sys

# Lowest first. A library may include itself and anything listed before it.
ORDER = ["engine", "engine/sdl", "locale", "cards", "sim", "link", "save", "widgets", "field",
         "browser", "app"]
# The only code allowed to include SDL's backend besides itself: start-up.
BACKEND_USERS = {"engine/sdl", "app"}


def library_of(path: str) -> str:
    return "engine/sdl" if path.startswith("engine/sdl/") else path.split("/", 1)[0]


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    faults = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        here = library_of(file.relative_to(src).as_posix())
        if here not in ORDER:
            faults.append(f"{file}: library {here} has no place in the layering")
            continue
        for target in include.findall(file.read_text(encoding="utf-8")):
            there = library_of(target)
            if there not in ORDER:
                continue  # a header beside the file
            if ORDER.index(there) > ORDER.index(here):
                faults.append(f"{file}: {here} includes {target}, which is above it")
            elif there == "engine/sdl" and here not in BACKEND_USERS:
                faults.append(f"{file}: {here} includes the SDL backend {target}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
