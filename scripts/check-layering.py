#!/usr/bin/env python3
"""Fails when a library includes the header of a library above it, or an application area the
header of an area above it.

The libraries and what each may include directly are listed below, lowest first, as in the
README's layout table; a library may also include everything those include, and itself.
Sources, tests and benchmarks are checked: tests/Engine/Model is held to the
rules of Engine/Model. Only project includes ("Folder/...") are read; runs in well under a
second.

The application's areas (App/<Area>, the sheet areas App/Sheets/<Area>) have an order of their
own, listed in APP_AREAS the same way. Within an area a model never includes a view (a header
of a Views/ folder). tests/App/<Area> and bench/App/<Area> follow the rules of their area's
views, and may also include the test support (tests/App/<Area>/*.h) of the areas below; the
files directly in tests/App and bench/App are support every application test may include, held
to the rules of the lowest area. Usage: scripts/check-layering.py [repository root]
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
# (area, folder under App/, the areas it may include directly), lowest first. The kit under
# everything; the editor, which reports and never opens; the sessions (the session store, the
# editor screen's presentation state, its sheet catalog and menus) right above it, because
# every panel and sheet raises its sheets there; help, whose topics and Learn More button the
# panels and sheets carry; the panels (playback under the canvas that shows it, the inspector
# and the sequence panel over the canvas); the sheet kit and the six sheet areas (lettering
# over the fonts it presents, appliqué text over the object sheets), then their registration;
# export; the gallery; the library window, which presents sheets and exports; automation,
# which drives the library; the shell, which assembles the windows (the editor screen among
# them); the program's entry.
APP_AREAS = [
    ("Kit", "Kit", []),
    ("Editor", "Editor", ["Kit"]),
    ("Sessions", "Sessions", ["Editor"]),
    ("Help", "Help", ["Sessions"]),
    ("Playback", "Playback", ["Help"]),
    ("Canvas", "Canvas", ["Playback"]),
    ("Inspector", "Inspector", ["Canvas"]),
    ("Sequence", "Sequence", ["Inspector"]),
    ("Sheets/Kit", "Sheets/Kit", ["Sequence"]),
    ("Sheets/Objects", "Sheets/Objects", ["Sheets/Kit"]),
    ("Sheets/Editing", "Sheets/Editing", ["Sheets/Objects"]),
    ("Sheets/Fonts", "Sheets/Fonts", ["Sheets/Kit"]),
    ("Sheets/Lettering", "Sheets/Lettering", ["Sheets/Fonts"]),
    ("Sheets/Artwork", "Sheets/Artwork", ["Sheets/Kit"]),
    ("Sheets/Production", "Sheets/Production", ["Sheets/Kit"]),
    ("Sheets", "Sheets/Views", ["Sheets/Editing", "Sheets/Lettering", "Sheets/Artwork", "Sheets/Production"]),
    ("Export", "Export", ["Sequence"]),
    ("Gallery", "Gallery", ["Kit"]),
    ("Library", "Library", ["Sheets", "Export", "Gallery"]),
    ("Automation", "Automation", ["Library"]),
    ("Shell", "Shell", ["Automation"]),
    ("Main", "Main", ["Shell"]),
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
        return "app_views" if "/Views/" in path or path.startswith("App/Main/") else "app_models"
    best = None
    for name, folders, _ in LAYERS:
        for folder in folders:
            if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > best[1]):
                best = (name, len(folder))
    return best[0] if best else None


def app_place(path):
    """(area, kind) of a path of the application, its tests or benchmarks, or None elsewhere.

    The kind is "model", "view" or "test" (a test, benchmark or their support)."""
    kind = None
    for mirror in MIRRORS:
        if path.startswith(mirror + "/App/"):
            path = path[len(mirror) + 1:]
            kind = "test"
            break
    if not path.startswith("App/"):
        return None
    inner = path[len("App/"):]
    if kind == "test" and "/" not in inner:
        return APP_AREAS[0][0], kind  # support shared by every application test
    best = None
    for name, folder, _ in APP_AREAS:
        if inner.startswith(folder + "/") and (best is None or len(folder) > best[1]):
            best = (name, len(folder))
    if best is None:
        # Files directly in App/Sheets and tests/App/Sheets belong to the sheet registration.
        best = ("Sheets", 0) if inner.startswith("Sheets/") else None
    if best is None:
        return None
    if kind is None:
        kind = "view" if "/Views/" in path or path.startswith("App/Main/") else "model"
    return best[0], kind


def closure_of(entries):
    """The names each entry may include: itself and, through its direct list, all below it."""
    order = [name for name, _, _ in entries]
    direct = {name: set(deps) for name, _, deps in entries}
    closure = {}
    for name in order:
        for dep in direct[name]:
            if dep not in order or order.index(dep) >= order.index(name):
                raise SystemExit(f"check-layering: {name} may not depend on {dep}, listed after it")
        reach = {name}
        for dep in direct[name]:
            reach |= closure[dep]
        closure[name] = reach
    return closure


def allowed_closure():
    return closure_of(LAYERS)


def app_problem(own, target, included):
    """Why a file of the application at `own` may not include `included` at `target`, or None."""
    (own_area, own_kind), (target_area, target_kind) = own, target
    if target_area not in APP_CLOSURE[own_area]:
        return f"App area {own_area} includes {included} (area {target_area}, not below it)"
    if own_kind == "model" and target_kind == "view":
        return f"a model of App area {own_area} includes the view {included}"
    if own_kind != "test" and target_kind == "test":
        return f"App area {own_area} includes the test support {included}"
    return None


def check(root):
    """The problems of the tree at root, and the number of files checked."""
    closure = allowed_closure()
    roots = ["Engine", "Platform", "Render", "Library", "Extensions", "App", "tests", "bench"]
    problems = []
    checked = 0
    for top in roots:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, file), root)
                own = layer_of(path)
                place = app_place(path)
                if own is None and place is None:
                    continue
                checked += 1
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        included = match.group(1)
                        target = layer_of(included)
                        if own is not None and target is not None and target not in closure[own]:
                            problems.append(f"{path}:{number}: {own} includes {included} ({target}, not below it)")
                        target_place = app_place(included)
                        if place is not None and target_place is not None:
                            problem = app_problem(place, target_place, included)
                            if problem:
                                problems.append(f"{path}:{number}: {problem}")
    return problems, checked


APP_CLOSURE = closure_of(APP_AREAS)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems, checked = check(root)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check-layering: {len(problems)} include(s) against the order in scripts/check-layering.py",
              file=sys.stderr)
        return 1
    print(f"check-layering: {checked} files keep the library and application area order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
