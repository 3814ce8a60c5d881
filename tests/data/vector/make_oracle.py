#!/usr/bin/env python3
"""Writes oracle.json: the painted area of every SVG in oracle/ as rasterised by rsvg-convert
(librsvg2-bin) at 10 pixels per millimetre, one run-length list per pixel row (start, length,
start, length, ...) of the pixels whose alpha is at least 128. The test compares the shapes
that the SVG reader returns, filled by their winding rules, against these masks.

Run from anywhere: python3 tests/data/vector/make_oracle.py
"""
import json
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PIXELS_PER_MM = 10


def decode_png(data):
    """Width, height and the alpha channel of an 8-bit RGBA, non-interlaced PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour == 6 and interlace == 0, "expected 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride, bpp = width * 4, 4
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line[3::4]))
        prev = line
    return width, height, rows


def runs(alpha_row):
    out, x, n = [], 0, len(alpha_row)
    while x < n:
        if alpha_row[x] >= 128:
            start = x
            while x < n and alpha_row[x] >= 128:
                x += 1
            out += [start, x - start]
        else:
            x += 1
    return out


def main():
    folder = os.path.join(HERE, "oracle")
    result = {}
    dpi = str(PIXELS_PER_MM * 25.4)
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".svg"):
            continue
        png = subprocess.run(["rsvg-convert", "--dpi-x", dpi, "--dpi-y", dpi, os.path.join(folder, name)],
                             check=True, capture_output=True).stdout
        width, height, rows = decode_png(png)
        result[name] = {"width": width, "height": height, "rows": [runs(r) for r in rows]}
    with open(os.path.join(HERE, "oracle.json"), "w") as out:
        json.dump({"pixelsPerMM": PIXELS_PER_MM, "cases": result}, out, separators=(",", ":"))
        out.write("\n")


if __name__ == "__main__":
    main()
