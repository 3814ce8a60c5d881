#!/usr/bin/env python3
"""Tests scripts/check-layering.py on a copy of the application's sources: the copy as it is
keeps the order, and each include planted in it that runs against the order makes the check
fail naming the file (the file is restored before the next is planted). Usage: scripts/test-check-layering.py [repository root]
"""

import os
import shutil
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layering.py")
# The folders the application's rules read.
COPIED = ["App", "tests/App", "bench/App"]

# (what is planted, the file it goes into, the include, the words the failure must name).
PLANTED = [
    ("the kit includes the shell", "App/Kit/Formatting.h", "App/Shell/ShellCommands.h", "area Shell"),
    ("the editor opens the screen", "App/Editor/EditorSupport.cpp", "App/Sessions/EditorScreenModel.h",
     "area Sessions"),
    ("the canvas attaches a sheet", "App/Canvas/Views/DesignCanvasWidget.cpp",
     "App/Sheets/Artwork/Views/ArtworkPanel.h", "area Sheets/Artwork"),
    ("a sheet takes the library window", "App/Sheets/Fonts/AssetCollectionModel.cpp", "App/Library/LibraryModel.h",
     "area Library"),
    ("one sheet area reaches a sibling", "App/Sheets/Objects/ObjectPropertiesModel.cpp",
     "App/Sheets/Production/ProductionOrderModel.h", "area Sheets/Production"),
    ("a model includes its area's view", "App/Canvas/CanvasTool.cpp", "App/Canvas/Views/DesignCanvasWidget.h",
     "includes the view"),
    ("an area's tests follow its rules", "tests/App/Editor/SelectionTests.cpp", "App/Canvas/DesignCanvasModel.h",
     "area Canvas"),
    ("the program includes a test's support", "App/Shell/ShellCommands.cpp", "tests/App/Kit/MenuTestSupport.h",
     "test support"),
]


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def sources_only(folder, names):
    """The names copytree leaves out: files the check does not read."""
    return [name for name in names
            if not os.path.isdir(os.path.join(folder, name)) and not name.endswith((".h", ".hpp", ".cpp", ".c"))]


def copy_tree(source, target):
    for folder in COPIED:
        shutil.copytree(os.path.join(source, folder), os.path.join(target, folder), ignore=sources_only)


def plant(root, path, include):
    with open(os.path.join(root, path), "a", encoding="utf-8") as file:
        file.write(f'\n#include "{include}"\n')


def main():
    source = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(CHECK), ".."))
    failures = []
    with tempfile.TemporaryDirectory(prefix="qm-layering-") as tree:
        copy_tree(source, tree)
        result = run_check(tree)
        if result.returncode != 0:
            failures.append(f"the unchanged copy fails:\n{result.stderr}")
        for name, path, include, words in PLANTED:
            with open(os.path.join(tree, path), encoding="utf-8") as file:
                original = file.read()
            plant(tree, path, include)
            result = run_check(tree)
            with open(os.path.join(tree, path), "w", encoding="utf-8") as file:
                file.write(original)
            named = [line for line in result.stderr.splitlines() if line.startswith(path + ":")]
            if result.returncode == 0:
                failures.append(f"{name}: {path} including {include} passes")
            elif not any(words in line for line in named):
                failures.append(f"{name}: expected a problem of {path} naming '{words}', got:\n{result.stderr}")
    for failure in failures:
        print(f"test-check-layering: {failure}", file=sys.stderr)
    if failures:
        return 1
    print(f"test-check-layering: the check passes the tree and catches {len(PLANTED)} planted includes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
