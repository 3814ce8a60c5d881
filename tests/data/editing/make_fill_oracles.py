#!/usr/bin/python3
"""Oracle areas and ring counts for the fill geometry edits, computed with shapely.

Run with /usr/bin/python3 (Debian's python3-shapely); writes fill_oracles.json beside this
script. Each case names the operation, its input rings and what shapely makes of them: the
area of every resulting piece (sorted, largest first) and the number of rings per piece.
"""

import json
import math
import os

from shapely.geometry import LineString, Polygon
from shapely.ops import unary_union


def square(x0, y0, x1, y1):
    return [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]


def polygon(fill):
    return Polygon(fill["outline"], fill.get("holes", []))


def pieces(geometry):
    parts = list(geometry.geoms) if hasattr(geometry, "geoms") else [geometry]
    parts = [p for p in parts if not p.is_empty and p.area > 1e-9]
    parts.sort(key=lambda p: -p.area)
    return {"areas": [p.area for p in parts], "rings": [1 + len(p.interiors) for p in parts]}


def extended(points, bounds_geometry):
    minx, miny, maxx, maxy = bounds_geometry.bounds
    e = 1 + math.hypot(maxx - minx, maxy - miny)

    def beyond(end, before):
        d = math.hypot(end[0] - before[0], end[1] - before[1])
        return [end[0] + e * (end[0] - before[0]) / d, end[1] + e * (end[1] - before[1]) / d]

    return [beyond(points[0], points[1])] + points + [beyond(points[-1], points[-2])]


A = {"outline": square(0, 0, 10, 10)}
B = {"outline": square(5, 5, 15, 15)}
HOLED = {"outline": square(0, 0, 10, 10), "holes": [square(3, 3, 7, 7)]}
SLAB = {"outline": square(5, -5, 15, 15)}
INNER = {"outline": square(2, 2, 4, 4)}
FAR = {"outline": square(20, 0, 30, 10)}
L_SHAPE = {"outline": [[0, 0], [10, 0], [10, 4], [4, 4], [4, 10], [0, 10]]}

cases = []


def boolean(name, op, fill, other, result):
    cases.append({"name": name, "operation": op, "fill": fill, "other": other, **pieces(result)})


boolean("union overlapping", "union", A, B, unary_union([polygon(A), polygon(B)]))
boolean("union disjoint", "union", A, FAR, unary_union([polygon(A), polygon(FAR)]))
boolean("intersection", "intersection", A, B, polygon(A).intersection(polygon(B)))
boolean("difference with hole", "difference", HOLED, SLAB, polygon(HOLED).difference(polygon(SLAB)))
boolean("xor inner", "xor", A, INNER, polygon(A).symmetric_difference(polygon(INNER)))

for name, distance, join in [("offset round", 2.0, 1), ("offset miter", 2.0, 2), ("offset shrink", -2.0, 2),
                             ("offset holed", 1.0, 2)]:
    fill = HOLED if name == "offset holed" else A
    # shapely join styles: 1 round, 2 mitre
    result = polygon(fill).buffer(distance, join_style=join, resolution=64)
    cases.append({"name": name, "operation": "offset", "fill": fill, "offsetMM": distance,
                  "join": "round" if join == 1 else "miter", **pieces(result)})

# Straight knife along x = 2 through the L: the whole line cuts, not only between the points.
line_cut = polygon(L_SHAPE).difference(LineString([[2, -100], [2, 100]]).buffer(1e-9, cap_style=2))
cases.append({"name": "knife line", "operation": "knifeLine", "fill": L_SHAPE, "from": [2, 20], "to": [2, 30],
              **pieces(line_cut)})

# Stroke knife: a short diagonal stroke inside the square, lengthened past it, cut 0.1 mm wide.
stroke = [[4, 4], [6, 6.5]]
slit = LineString(extended(stroke, polygon(A))).buffer(0.05, cap_style=2, join_style=2)
cases.append({"name": "knife stroke", "operation": "knifeStroke", "fill": A, "stroke": stroke,
              **pieces(polygon(A).difference(slit))})

# Path conversion bands: an open run path converted at 2 mm as a fill band between mitred
# rails (flat ends), as a round outline stroke, and a closed figure eight under even-odd.
PATH = [[0, 0], [10, 0], [15, 8]]
cases.append({"name": "band fill", "operation": "bandFill", "path": PATH, "widthMM": 2.0,
              **pieces(LineString(PATH).buffer(1.0, cap_style=2, join_style=2, mitre_limit=10))})
cases.append({"name": "band outline", "operation": "bandOutline", "path": PATH, "widthMM": 2.0,
              **pieces(LineString(PATH).buffer(1.0, cap_style=1, join_style=1, resolution=64))})
EIGHT = [[0, 0], [10, 10], [10, 0], [0, 10]]
bowtie = unary_union([Polygon([[0, 0], [5, 5], [0, 10]]), Polygon([[10, 0], [5, 5], [10, 10]])])
cases.append({"name": "figure eight fill", "operation": "closedFill", "path": EIGHT, "widthMM": 1.0,
              **pieces(bowtie)})

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "fill_oracles.json"), "w") as out:
    json.dump({"cases": cases}, out, indent=1, sort_keys=True)
    out.write("\n")
