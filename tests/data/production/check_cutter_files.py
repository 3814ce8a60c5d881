#!/usr/bin/python3
"""Checks cutter files with independent readers. Usage: check_cutter_files.py file.dxf rings
file.svg png widthPx heightPx holeX holeY fabricX fabricY. Prints OK or the first problem; exit status 1 on a
problem, 2 when a tool is missing."""

import subprocess
import sys
import zlib
import struct

try:
    import ezdxf
except ImportError:
    print("ezdxf missing")
    sys.exit(2)


def fail(message):
    print(message)
    sys.exit(1)


def read_png_rgba(path):
    data = open(path, "rb").read()
    pos = 8
    width = height = 0
    idat = b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 6:
                fail("unexpected PNG layout %d %d" % (depth, colour))
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows = []
    previous = bytearray(stride)
    i = 0
    for _ in range(height):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = previous[x]
            c = previous[x - 4] if x >= 4 else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pr) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def main():
    dxf_path, rings, svg_path, png_path, width, height, hole_x, hole_y, fabric_x, fabric_y = sys.argv[1:11]
    doc = ezdxf.readfile(dxf_path)
    if doc.dxfversion != "AC1015":
        fail("version " + doc.dxfversion)
    if doc.header.get("$INSUNITS") != 4:
        fail("units %r" % doc.header.get("$INSUNITS"))
    polylines = doc.modelspace().query("LWPOLYLINE")
    if len(polylines) != int(rings):
        fail("polylines %d" % len(polylines))
    for p in polylines:
        if not p.closed or p.dxf.layer != "CUT":
            fail("polyline not closed on CUT")
    auditor = doc.audit()
    if auditor.has_errors:
        fail("audit errors")
    try:
        subprocess.run(["rsvg-convert", "-d", "96", "-p", "96", "-o", png_path, svg_path], check=True)
    except FileNotFoundError:
        print("rsvg-convert missing")
        sys.exit(2)
    w, h, pixels = read_png_rgba(png_path)
    if abs(w - int(width)) > 1 or abs(h - int(height)) > 1:
        fail("size %dx%d" % (w, h))
    # The hole stays open (transparent), the fabric is filled (opaque).
    hx, hy = int(hole_x), int(hole_y)
    if pixels[hy][hx * 4 + 3] != 0:
        fail("hole is filled")
    if pixels[int(fabric_y)][int(fabric_x) * 4 + 3] == 0:
        fail("fabric is empty")
    print("OK")


if __name__ == "__main__":
    main()
