#!/usr/bin/python3
"""Writes offset_cases.json: one-sided offsets of open paths computed by Shapely (GEOS).

For each case the file holds the source path and the offset settings, GEOS's offset curve
(its lines, total length) and the area of GEOS's one-sided buffer, i.e. the area between
the path and its offset. The parallel-offset tests run each case through ParallelOffset and
compare: every vertex of either result lies near the other result, the lengths agree, and
the area enclosed by the path and its offset matches the one-sided buffer.

Only cases where both definitions agree are listed: outer miter corners stay within the
miter limit (GEOS clips a long miter where this code bevels it).

Run with the Debian interpreter: /usr/bin/python3 make_offsets.py (needs python3-shapely).
"""

import json
import math
import os

from shapely.geometry import LineString, MultiLineString

JOIN_STYLES = {"round": 1, "miter": 2, "square": 3}


def sine(amplitude, wavelength, length, step):
    n = int(length / step)
    return [(i * step, amplitude * math.sin(2 * math.pi * i * step / wavelength)) for i in range(n + 1)]


def arc(radius, start_deg, end_deg, pieces):
    return [
        (radius * math.cos(math.radians(start_deg + (end_deg - start_deg) * i / pieces)),
         radius * math.sin(math.radians(start_deg + (end_deg - start_deg) * i / pieces)))
        for i in range(pieces + 1)
    ]


CASES = [
    ("straight", [(0, 0), (10, 0)], 1.0, "left", "miter", 4.0),
    ("straight-right", [(0, 0), (10, 0)], 1.5, "right", "round", 4.0),
    ("l-turn-outer-miter", [(0, 0), (10, 0), (10, 10)], 1.0, "right", "miter", 4.0),
    ("l-turn-inner", [(0, 0), (10, 0), (10, 10)], 1.0, "left", "miter", 4.0),
    ("l-turn-outer-round", [(0, 0), (10, 0), (10, 10)], 1.0, "right", "round", 4.0),
    ("l-turn-outer-square", [(0, 0), (10, 0), (10, 10)], 1.0, "right", "square", 4.0),
    ("u-turn-inner", [(0, 0), (10, 0), (10, 3), (0, 3)], 1.0, "left", "miter", 4.0),
    ("u-turn-outer-round", [(0, 0), (10, 0), (10, 3), (0, 3)], 1.0, "right", "round", 4.0),
    ("sharp-bend-inner", [(0, 0), (10, 0), (0, 3)], 1.0, "left", "miter", 8.0),
    ("zigzag-round-left", [(0, 0), (4, 3), (8, 0), (12, 3), (16, 0)], 0.5, "left", "round", 4.0),
    ("zigzag-round-right", [(0, 0), (4, 3), (8, 0), (12, 3), (16, 0)], 0.5, "right", "round", 4.0),
    ("zigzag-miter", [(0, 0), (4, 3), (8, 0), (12, 3), (16, 0)], 0.7, "left", "miter", 4.0),
    ("sine-left", sine(3.0, 20.0, 40.0, 0.5), 1.0, "left", "round", 4.0),
    ("sine-right", sine(3.0, 20.0, 40.0, 0.5), 1.0, "right", "round", 4.0),
    ("arc-outside", arc(10.0, 0, 120, 40), 2.0, "right", "round", 4.0),
    ("arc-inside", arc(10.0, 0, 120, 40), 2.0, "left", "round", 4.0),
    ("staircase-square", [(0, 0), (5, 0), (5, 5), (10, 5), (10, 10), (15, 10)], 0.8, "right", "square", 4.0),
    ("staircase-round", [(0, 0), (5, 0), (5, 5), (10, 5), (10, 10), (15, 10)], 0.8, "left", "round", 4.0),
]


def lines_of(geometry):
    if geometry.is_empty:
        return []
    if isinstance(geometry, MultiLineString):
        return [list(line.coords) for line in geometry.geoms]
    return [list(geometry.coords)]


def case(name, points, distance, side, join, miter_limit):
    line = LineString(points)
    style = JOIN_STYLES[join]
    curve = line.parallel_offset(distance, side, resolution=32, join_style=style, mitre_limit=miter_limit)
    signed = distance if side == "left" else -distance
    area = line.buffer(signed, resolution=32, single_sided=True, join_style=style, mitre_limit=miter_limit).area
    return {
        "name": name,
        "points": [[x, y] for x, y in points],
        "distance": distance,
        "side": side,
        "join": join,
        "miterLimit": miter_limit,
        "offsetLines": [[[x, y] for x, y in coords] for coords in lines_of(curve)],
        "offsetLength": curve.length,
        "sideArea": area,
    }


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "offset_cases.json")
    with open(out, "w") as f:
        json.dump({"cases": [case(*c) for c in CASES]}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
