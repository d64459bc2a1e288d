#!/usr/bin/env python3
"""Every #include in src/ points to the same library or one below it; the program model includes
nothing of the engine; the editor's headers include each other without a cycle."""
import pathlib
import re
import sys

# Lowest first. A library may include itself and anything listed before it.
ORDER = ["engine", "engine/sdl", "locale", "cards", "program", "sim", "link", "save", "lessons", "widgets", "print",
         "share", "field", "browser", "app"]
# The only code allowed to include SDL's backend besides itself: start-up.
BACKEND_USERS = {"engine/sdl", "app"}
# Plain C++: the program as data is read and tested without any engine.
NO_ENGINE = {"program"}
# Libraries whose headers must not include one another in a circle.
ACYCLIC = {"field"}


def library_of(path: str) -> str:
    return "engine/sdl" if path.startswith("engine/sdl/") else path.split("/", 1)[0]


def cycles(graph: dict) -> list:
    """Each cycle of the include graph once, as the list of headers round it."""
    found, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return found


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    faults = []
    headers = {}
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        relative = file.relative_to(src).as_posix()
        here = library_of(relative)
        if here not in ORDER:
            faults.append(f"{file}: library {here} has no place in the layering")
            continue
        targets = include.findall(file.read_text(encoding="utf-8"))
        if here in ACYCLIC and file.suffix == ".h":
            headers[relative] = {t for t in targets if library_of(t) == here}
        for target in targets:
            there = library_of(target)
            if there not in ORDER:
                continue  # a header beside the file
            if ORDER.index(there) > ORDER.index(here):
                faults.append(f"{file}: {here} includes {target}, which is above it")
            elif there == "engine/sdl" and here not in BACKEND_USERS:
                faults.append(f"{file}: {here} includes the SDL backend {target}")
            elif there.startswith("engine") and here in NO_ENGINE:
                faults.append(f"{file}: {here} includes the engine's {target}")
    for cycle in cycles(headers):
        faults.append("headers include each other in a circle: " + " -> ".join(cycle))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
