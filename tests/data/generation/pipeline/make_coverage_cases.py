#!/usr/bin/python3
"""Writes coverage_cases.json: points and segments tested against travel coverages, with
shapely's covers() (boundary inclusive) as the answer. Run with the system python3 (needs
python3-shapely): /usr/bin/python3 make_coverage_cases.py"""

import json
import math
import random

from shapely.geometry import LineString, Point, Polygon
from shapely.ops import unary_union

random.seed(20261217)

# Each coverage is a list of ring lists: outline first, then holes (mm).
COVERAGES = {
    "l-shape": [[[[0, 0], [20, 0], [20, 10], [10, 10], [10, 20], [0, 20]]]],
    "square with two holes": [[
        [[0, 0], [30, 0], [30, 30], [0, 30]],
        [[5, 5], [12, 5], [12, 12], [5, 12]],
        [[18, 16], [26, 20], [18, 25]],
    ]],
    "star": [[[[round(15 + (12 if k % 2 == 0 else 5) * math.cos(k * math.pi / 6), 6),
                round(15 + (12 if k % 2 == 0 else 5) * math.sin(k * math.pi / 6), 6)]
               for k in range(12)]]],
    "two overlapping lists": [
        [[[0, 0], [14, 0], [14, 8], [0, 8]], [[3, 3], [6, 3], [6, 6], [3, 6]]],
        [[[10, 4], [25, 4], [25, 18], [10, 18]]],
    ],
}


def shape(coverage):
    return unary_union([Polygon(lst[0], lst[1:]) for lst in coverage])


def rnd():
    return round(random.uniform(-3, 33), 3)


cases = []
for name, coverage in COVERAGES.items():
    area = shape(coverage)
    boundary = area.boundary
    points = []
    while len(points) < 150:
        p = [rnd(), rnd()]
        if boundary.distance(Point(p)) < 1e-4:
            continue
        points.append({"p": p, "covered": bool(area.covers(Point(p)))})
    segments = []
    while len(segments) < 150:
        a = [rnd(), rnd()]
        b = [round(a[0] + random.uniform(-12, 12), 3), round(a[1] + random.uniform(-12, 12), 3)]
        line = LineString([a, b])
        # Skip segments that graze the boundary (touching without crossing is ambiguous at
        # floating-point precision).
        inter = line.intersection(boundary)
        if not inter.is_empty and inter.geom_type not in ("Point", "MultiPoint"):
            continue
        if boundary.distance(Point(a)) < 1e-4 or boundary.distance(Point(b)) < 1e-4:
            continue
        if any(line.distance(Point(v)) < 1e-4 for lst in coverage for ring in lst for v in ring):
            continue
        segments.append({"a": a, "b": b, "covered": bool(area.covers(line))})
    cases.append({"name": name, "coverage": coverage, "points": points, "segments": segments})

with open("coverage_cases.json", "w") as out:
    out.write("[\n" + ",\n".join(json.dumps(c, separators=(",", ":")) for c in cases) + "\n]\n")
