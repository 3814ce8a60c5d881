#!/usr/bin/env python3
"""Runs the quillmarsh program on one automation script in a profile of its own and checks
what the run left behind against the script's "expect" member (which the program ignores).

usage: run_script.py QUILLMARSH METADATA-PROGRAM DESIGNS-DIR SCRIPT.json
DESIGNS-DIR is the folder of the project's own designs the build writes (build/designs).
Without a display it exits with 77, which ctest counts as skipped.

"expect" may hold:
  "exit":   the program's exit status (0 when absent)
  "staysOpen": true when the program must still be running a few seconds after its log began
            (a run that could not start); it is then ended and "exit" is not checked
  "log":    entries that must appear in the log in this order; each names some of the keys
            "do", "status", "step", "detail" (a "detail" ending in "…" matches as a prefix)
  "absent": "do" texts of steps that must not appear in the log
  "files":  names of files the run must have written into the output folder
  "same":   pairs of machine files (DST or PES; "source:" names a file of DESIGNS-DIR) that must sew the same
            stitches: their stitch counts as the metadata program says, and the needle points
            read from the files themselves, relative to the first
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

RUN_LIMIT_SECONDS = 240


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


# One thin open line, which the import keeps as a run.
LINES = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="60mm" height="40mm" viewBox="0 0 60 40">
  <path id="Guide" d="M 5 30 L 30 10 L 55 30" stroke="#205020" stroke-width="0.3" fill="none"/>
</svg>
"""


def dst_needle_points(data):
    """The needle points of a DST file (tenths of a millimetre, y downwards), read from the
    format's public record layout: a 512-byte header, then three-byte records whose bits add
    ±1, ±3, ±9, ±27 and ±81 on each axis, with jump and colour-change flags and an end record."""
    x_bits = [(0, 0x01, 1), (0, 0x02, -1), (0, 0x04, 9), (0, 0x08, -9), (1, 0x01, 3), (1, 0x02, -3),
              (1, 0x04, 27), (1, 0x08, -27), (2, 0x04, 81), (2, 0x08, -81)]
    y_bits = [(0, 0x80, 1), (0, 0x40, -1), (0, 0x20, 9), (0, 0x10, -9), (1, 0x80, 3), (1, 0x40, -3),
              (1, 0x20, 27), (1, 0x10, -27), (2, 0x20, 81), (2, 0x10, -81)]
    x = y = 0
    points = []
    for at in range(512, len(data) - 2, 3):
        record = data[at:at + 3]
        if record[2] == 0xF3:
            break
        if record[2] & 0xC3 == 0xC3:
            continue
        x += sum(value for byte, mask, value in x_bits if record[byte] & mask)
        y += sum(value for byte, mask, value in y_bits if record[byte] & mask)
        if not record[2] & 0x80:
            points.append((x, -y))
    return points


def pes_needle_points(data):
    """The needle points of a PES file's PEC section (tenths of a millimetre, y downwards): the
    section's offset at byte 8, its stitches 532 bytes in, each axis a 7-bit delta or, with the
    high bit set, a 12-bit delta whose flags mark jumps and trims; 0xFE 0xB0 changes colour and
    0xFF ends."""
    (pec,) = struct.unpack_from("<I", data, 8)
    at = pec + 532
    x = y = 0
    points = []

    def delta(at):
        first = data[at]
        if first & 0x80:
            value = ((first & 0x0F) << 8) | data[at + 1]
            if value & 0x800:
                value -= 0x1000
            return value, bool(first & 0x30), at + 2
        return (first - 0x80 if first & 0x40 else first), False, at + 1

    while at < len(data):
        if data[at] == 0xFF:
            break
        if data[at] == 0xFE and at + 1 < len(data) and data[at + 1] == 0xB0:
            at += 3
            continue
        dx, moved_x, at = delta(at)
        dy, moved_y, at = delta(at)
        x += dx
        y += dy
        if not (moved_x or moved_y):
            points.append((x, y))
    return points


def needle_points(path):
    with open(path, "rb") as f:
        data = f.read()
    points = pes_needle_points(data) if data[:4] == b"#PES" else dst_needle_points(data)
    if not points:
        return []
    x0, y0 = points[0]
    return [(x - x0, y - y0) for x, y in points]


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
    program, metadata, designs, script = sys.argv[1:5]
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
        shutil.copy(os.path.join(designs, "showcase.dst"), library)
        shutil.copy(os.path.join(designs, "name-badge.jef"), library)
        png(os.path.join(library, "picture.png"))
        with open(os.path.join(library, "shapes.svg"), "w", encoding="utf-8") as f:
            f.write(SVG)
        with open(os.path.join(library, "lines.svg"), "w", encoding="utf-8") as f:
            f.write(LINES)
        # A machine file of the project's own lessons, for the scripts that need imported stitches.
        lessons = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Resources", "Lessons")
        shutil.copy(os.path.join(lessons, "library-basics-heart.dst"), library)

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
        log_path = os.path.join(output, "automation-log.jsonl")
        problems = []
        process = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if expect.get("staysOpen"):
            # A run that could not start leaves the program open: it must still be running a
            # while after its one log line, and is then ended here.
            deadline = time.monotonic() + 60
            while not os.path.exists(log_path) and process.poll() is None and time.monotonic() < deadline:
                time.sleep(0.1)
            time.sleep(3)
            if process.poll() is not None:
                problems.append(f"the program ended (status {process.returncode}) instead of staying open")
            process.kill()
        # The limit catches a run that hangs. A sanitized build on a busy two-core machine takes
        # up to a few times the 30 s the longest script takes on an idle one, so it leaves room.
        try:
            stdout, stderr = process.communicate(timeout=RUN_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            stdout, stderr = process.communicate()
            problems.append(f"the program did not end within {RUN_LIMIT_SECONDS} s")
        run = subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)

        if not expect.get("staysOpen"):
            wanted_exit = expect.get("exit", 0)
            if run.returncode != wanted_exit:
                problems.append(f"exit status {run.returncode}, expected {wanted_exit}")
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
            paths = [os.path.join(designs, name[len("source:"):]) if name.startswith("source:")
                     else os.path.join(output, name) for name in (first, second)]
            if all(os.path.isfile(path) for path in paths):
                counts = [stitch_count(metadata, path) for path in paths]
                if counts[0] != counts[1]:
                    problems.append(f"{first} has {counts[0]} stitches, {second} {counts[1]}")
                points = [needle_points(path) for path in paths]
                if not points[0] or points[0] != points[1]:
                    where = next((k for k, (a, b) in enumerate(zip(*points)) if a != b), min(map(len, points)))
                    problems.append(f"{first} and {second} sew different stitches (from needle point {where} on; "
                                    f"{len(points[0])} and {len(points[1])} points)")
            else:
                problems.append(f"{first} or {second} is missing")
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
