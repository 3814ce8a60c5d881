#!/usr/bin/env python3
"""Runs the quillmarsh program on one automation script in a profile of its own and checks
what the run left behind against the script's "expect" member (which the program ignores).

usage: run_script.py QUILLMARSH METADATA-PROGRAM SAMPLES-DIR SCRIPT.json
Without a display it exits with 77, which ctest counts as skipped.

"expect" may hold:
  "exit":   the program's exit status (0 when absent)
  "log":    entries that must appear in the log in this order; each names some of the keys
            "do", "status", "step", "detail" (a "detail" ending in "…" matches as a prefix)
  "absent": "do" texts of steps that must not appear in the log
  "files":  names of files the run must have written into the output folder
  "same":   pairs of machine files whose stitch counts must be equal ("source:" names a sample)
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def png(path, width=48, height=32):
    """A picture of two colour blocks on white, enough to digitize."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            if 4 <= y < height - 4 and 4 <= x < width // 2 - 2:
                row += bytes((200, 30, 40, 255))
            elif 4 <= y < height - 4 and width // 2 + 2 <= x < width - 4:
                row += bytes((20, 60, 170, 255))
            else:
                row += bytes((255, 255, 255, 255))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


SVG = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="60mm" height="40mm" viewBox="0 0 60 40">
  <rect x="5" y="5" width="20" height="30" fill="#c01020"/>
  <circle cx="42" cy="20" r="12" fill="#1030a0"/>
  <path d="M 5 38 L 55 38" stroke="#000000" stroke-width="1" fill="none"/>
</svg>
"""


def stitch_count(metadata, path):
    result = subprocess.run([metadata, path], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"{metadata} {path} failed: {result.stderr.strip()}")
    # "1,473 stitches · 1 color · 50 × 49 mm"
    description = json.loads(result.stdout).get("contentDescription", "")
    if " stitches" not in description:
        raise AssertionError(f"no stitch count in the metadata of {path}: {result.stdout}")
    return description.split(" stitches")[0]


def matches(entry, wanted):
    for key, value in wanted.items():
        if key == "detail" and isinstance(value, str) and value.endswith("…"):
            if not str(entry.get("detail", "")).startswith(value[:-1]):
                return False
        elif entry.get(key) != value:
            return False
    return True


def main():
    program, metadata, samples, script = sys.argv[1:5]
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        print("skipped: the program needs a display (run under xvfb-run)")
        return 77
    with open(script, encoding="utf-8") as f:
        expect = json.load(f).get("expect", {})

    work = tempfile.mkdtemp(prefix="qm-automation-")
    try:
        output = os.path.join(work, "output")
        library = os.path.join(work, "library")
        profile = os.path.join(work, "profile")
        for folder in (output, library, profile):
            os.makedirs(folder, mode=0o700)
        shutil.copy(os.path.join(samples, "machine-files", "shamrockin.dst"), library)
        shutil.copy(os.path.join(samples, "machine-files", "Embroidermodder.PES"), library)
        png(os.path.join(library, "picture.png"))
        with open(os.path.join(library, "shapes.svg"), "w", encoding="utf-8") as f:
            f.write(SVG)

        env = dict(os.environ)
        for name in list(env):
            if name.startswith("QUILLMARSH_"):
                del env[name]
        env.update({
            "HOME": profile,
            "XDG_CONFIG_HOME": os.path.join(profile, "config"),
            "XDG_DATA_HOME": os.path.join(profile, "data"),
            "XDG_CACHE_HOME": os.path.join(profile, "cache"),
            "XDG_RUNTIME_DIR": profile,
            "QUILLMARSH_AUTOMATION_SCRIPT": os.path.abspath(script),
            "QUILLMARSH_AUTOMATION_OUTPUT": output,
            "QUILLMARSH_LIBRARY_ROOT": library,
            "QT_LOGGING_RULES": "*.debug=false;qt.*=false",
        })
        env.setdefault("QT_QPA_PLATFORM", "xcb")
        run = subprocess.run([program], env=env, capture_output=True, text=True, timeout=120)

        problems = []
        wanted_exit = expect.get("exit", 0)
        if run.returncode != wanted_exit:
            problems.append(f"exit status {run.returncode}, expected {wanted_exit}")
        log_path = os.path.join(output, "automation-log.jsonl")
        entries = []
        if os.path.exists(log_path):
            with open(log_path, encoding="utf-8") as f:
                entries = [json.loads(line) for line in f if line.strip()]
        else:
            problems.append("no log file")
        # Every log line also went to the standard error stream.
        for entry in entries:
            line = json.dumps(entry, sort_keys=True, separators=(",", ":"), ensure_ascii=False).replace("/", "\\/")
            if line not in run.stderr:
                problems.append(f"log line missing from standard error: {line}")
        at = 0
        for wanted in expect.get("log", []):
            while at < len(entries) and not matches(entries[at], wanted):
                at += 1
            if at == len(entries):
                problems.append(f"no log entry like {wanted} (in order)")
                break
            at += 1
        for verb in expect.get("absent", []):
            if any(entry.get("do") == verb for entry in entries if "step" in entry):
                problems.append(f"step {verb} ran")
        for name in expect.get("files", []):
            if not os.path.isfile(os.path.join(output, name)):
                problems.append(f"{name} was not written")
        for first, second in expect.get("same", []):
            paths = [os.path.join(samples, "machine-files", name[len("source:"):]) if name.startswith("source:")
                     else os.path.join(output, name) for name in (first, second)]
            if all(os.path.isfile(path) for path in paths):
                counts = [stitch_count(metadata, path) for path in paths]
                if counts[0] != counts[1]:
                    problems.append(f"{first} has {counts[0]} stitches, {second} {counts[1]}")
        if problems:
            print("\n".join(json.dumps(entry, ensure_ascii=False) for entry in entries))
            print(run.stderr[-4000:], file=sys.stderr)
            for problem in problems:
                print("FAILED: " + problem)
            return 1
        print(f"{len(entries)} log entries checked")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
