#!/usr/bin/env python3
"""Fails when a library includes the header of a library above it.

The libraries and what each may include directly are listed below, lowest first, as in the
README's layout table; a library may also include everything those include, and itself.
Sources, tests and benchmarks are checked: tests/Engine/Model is held to the
rules of Engine/Model. Only project includes ("Folder/...") are read; runs in well under a
second. Usage: scripts/check-layering.py [repository root]
"""

import os
import re
import sys

# (library, folders, the libraries it may include directly), lowest first.
LAYERS = [
    ("foundation", ["Engine/Foundation"], []),
    ("polygon_bridge", ["Engine/PolygonBridge"], []),
    ("geometry", ["Engine/Geometry"], ["foundation", "polygon_bridge"]),
    ("stitches", ["Engine/Stitches"], ["geometry"]),
    ("model", ["Engine/Model"], ["stitches"]),
    ("generation", ["Engine/Generation"], ["model"]),
    ("formats", ["Engine/Formats"], ["model"]),
    ("vector", ["Engine/Vector"], ["stitches"]),
    ("platform", ["Platform"], ["formats"]),
    ("document", ["Engine/Document"], ["generation", "formats", "vector", "platform"]),
    ("editing", ["Engine/Editing"], ["document"]),
    ("lettering", ["Engine/Lettering"], ["editing"]),
    ("artwork", ["Engine/Artwork"], ["editing"]),
    ("production", ["Engine/Production"], ["lettering"]),
    ("recovery", ["Engine/Recovery"], ["production"]),
    ("render", ["Render"], ["artwork", "recovery"]),
    ("library", ["Library"], ["render"]),
    ("extensions", ["Extensions"], ["render"]),
    ("app_models", ["App"], ["library"]),
    ("app_views", [], ["app_models"]),
]

# Folders whose files follow the rules of the folder they mirror.
MIRRORS = ["tests", "bench"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c")


def layer_of(path):
    """The library a repository path belongs to, or None outside the layered folders."""
    if path.startswith("tests/App/") or path.startswith("bench/App/"):
        return "app_views"  # the application's test and benchmark programs link the views
    for mirror in MIRRORS:
        if path.startswith(mirror + "/"):
            path = path[len(mirror) + 1:]
            break
    if path.startswith("App/"):
        if "/Main/" in path:
            return None
        return "app_views" if "/Views/" in path else "app_models"
    best = None
    for name, folders, _ in LAYERS:
        for folder in folders:
            if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > best[1]):
                best = (name, len(folder))
    return best[0] if best else None


def allowed_closure():
    direct = {name: set(deps) for name, _, deps in LAYERS}
    order = [name for name, _, _ in LAYERS]
    closure = {}
    for name in order:
        for dep in direct[name]:
            if order.index(dep) >= order.index(name):
                raise SystemExit(f"check-layering: {name} may not depend on {dep}, listed after it")
        reach = {name}
        for dep in direct[name]:
            reach |= closure[dep]
        closure[name] = reach
    return closure


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    closure = allowed_closure()
    roots = ["Engine", "Platform", "Render", "Library", "Extensions", "App", "tests", "bench"]
    problems = []
    checked = 0
    for top in roots:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in files:
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, file), root)
                own = layer_of(path)
                if own is None:
                    continue
                checked += 1
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = layer_of(match.group(1))
                        if target is not None and target not in closure[own]:
                            problems.append(f"{path}:{number}: {own} includes {match.group(1)} ({target}, not below it)")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check-layering: {len(problems)} include(s) against the library order in scripts/check-layering.py",
              file=sys.stderr)
        return 1
    print(f"check-layering: {checked} files keep the library order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
