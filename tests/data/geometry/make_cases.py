#!/usr/bin/python3
"""Writes polygon_cases.json: polygon operations with areas computed by Shapely (GEOS).

The polygon tests run each case through PolygonGeometry and compare the resulting area
(and the number of regions and holes) with the values here. Input coordinates are rounded
to 0.001 mm first, so both libraries see the same rings.

Run with the Debian interpreter: /usr/bin/python3 make_cases.py (needs python3-shapely).
"""

import json
import math
import os
from functools import reduce

from shapely.geometry import LinearRing, MultiPolygon, Polygon
from shapely.geometry.polygon import orient


def r3(v):
    return round(v, 3)


def ring(points):
    """A counter-clockwise ring with coordinates rounded to 0.001 mm."""
    pts = [(r3(x), r3(y)) for x, y in points]
    if not LinearRing(pts).is_ccw:
        pts.reverse()
    return pts


def square(x, y, s):
    return ring([(x, y), (x + s, y), (x + s, y + s), (x, y + s)])


def rect(x, y, w, h):
    return ring([(x, y), (x + w, y), (x + w, y + h), (x, y + h)])


def circle(cx, cy, r, n=64):
    return ring([(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)])


def star(cx, cy, outer, inner, n=5, phase=0.0):
    pts = []
    for i in range(2 * n):
        a = phase + math.pi * i / n
        rad = outer if i % 2 == 0 else inner
        pts.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
    return ring(pts)


def regular(cx, cy, r, n, phase=0.0):
    return ring([(cx + r * math.cos(phase + 2 * math.pi * i / n), cy + r * math.sin(phase + 2 * math.pi * i / n))
                 for i in range(n)])


def l_shape(x, y):
    return ring([(x, y), (x + 10, y), (x + 10, y + 4), (x + 4, y + 4), (x + 4, y + 12), (x, y + 12)])


def comb(x, y):
    pts = [(x, y), (x + 20, y), (x + 20, y + 8)]
    for k in range(4, -1, -1):
        left = x + 4 * k
        pts += [(left + 3, y + 8), (left + 3, y + 3), (left + 1, y + 3), (left + 1, y + 8)] if k > 0 else []
    pts += [(x, y + 8)]
    return ring(pts)


def area_of(rings, winding):
    polys = [Polygon(r) for r in rings]
    if not polys:
        return Polygon()
    if winding == "evenOdd":
        return reduce(lambda a, b: a.symmetric_difference(b), polys)
    # All rings are counter-clockwise, so non-zero is their union.
    return reduce(lambda a, b: a.union(b), polys)


def parts(geometry):
    if geometry.is_empty:
        return []
    if isinstance(geometry, Polygon):
        return [geometry]
    if isinstance(geometry, MultiPolygon):
        return list(geometry.geoms)
    return [g for g in geometry.geoms if isinstance(g, Polygon) and not g.is_empty]


JOINS = {"miter": 2, "round": 1}

cases = []


def boolean(name, operation, subject, clip, winding="evenOdd"):
    a = area_of(subject, winding)
    b = area_of(clip, winding)
    result = {
        "union": lambda: a.union(b),
        "intersection": lambda: a.intersection(b),
        "difference": lambda: a.difference(b),
        "xor": lambda: a.symmetric_difference(b),
    }[operation]()
    add(name, operation, subject, clip, winding, "round", 0.0, result, 1e-3)


def offset(name, subject, distance, join, winding="evenOdd"):
    shape = area_of(subject, winding)
    result = shape.buffer(distance, resolution=256, join_style=JOINS[join], mitre_limit=2.0)
    add(name, "offset", subject, [], winding, join, distance, result, 3e-3 if join == "round" else 1e-3)


def add(name, operation, subject, clip, winding, join, distance, result, relative):
    polygons = parts(result)
    cases.append({
        "name": name,
        "operation": operation,
        "winding": winding,
        "join": join,
        "offsetMM": distance,
        "subject": [[list(p) for p in r] for r in subject],
        "clip": [[list(p) for p in r] for r in clip],
        "area": round(result.area, 9),
        # Pieces of an xor touch where the boundaries cross; whether touching pieces form
        # one ring or several is the library's choice, so only the area is compared.
        "regions": None if operation == "xor" else len(polygons),
        "holes": None if operation == "xor" else sum(len(p.interiors) for p in polygons),
        # Output vertices sit on a 0.001 mm grid and round arcs are chords within
        # 0.01 mm: the allowed area error grows with the boundary length.
        "tolerance": round(relative * result.length + 1e-6, 9),
    })


boolean("overlapping squares, union", "union", [square(0, 0, 10)], [square(5, 3, 10)])
boolean("circle and square, intersection", "intersection", [circle(0, 0, 6)], [square(-2, -2, 10)])
boolean("square minus inner circle leaves a hole", "difference", [square(-10, -10, 20)], [circle(0, 0, 5)])
boolean("two circles, xor", "xor", [circle(0, 0, 5)], [circle(4, 1, 5)])
boolean("star and circle, union", "union", [star(0, 0, 10, 4)], [circle(0, 0, 5)])
boolean("bar cuts an L in two", "difference", [l_shape(0, 0)], [rect(-1, 6, 6, 1)])
boolean("rotated stars, intersection", "intersection", [star(0, 0, 10, 4)], [star(0.5, 0, 10, 4, phase=0.3)])
boolean("frame under even-odd united with a corner disc", "union", [square(0, 0, 20), square(5, 5, 10)],
        [circle(5, 5, 3)])
boolean("comb minus band, several pieces", "difference", [comb(0, 0)], [rect(-1, 1, 22, 1.5)])
boolean("star and square, xor", "xor", [star(0, 0, 8, 3, n=6)], [square(-4.2, -3.1, 7.7)])
boolean("three discs under non-zero", "union", [circle(0, 0, 4), circle(5, 0, 4), circle(2.5, 4, 4)], [],
        winding="nonZero")
boolean("overlapping subjects under non-zero, intersection", "intersection", [square(0, 0, 10), square(6, 0, 10)],
        [rect(-1, 2, 20, 3)], winding="nonZero")
boolean("overlapping subjects under even-odd, intersection", "intersection", [square(0, 0, 10), square(6, 0, 10)],
        [rect(-1, 2, 20, 3)])
boolean("disjoint clip, intersection is empty", "intersection", [square(0, 0, 5)], [square(10, 10, 5)])

offset("square grown, miter", [square(0, 0, 10)], 1.0, "miter")
offset("square shrunk, miter", [square(0, 0, 10)], -1.0, "miter")
offset("L grown, miter", [l_shape(0, 0)], 0.5, "miter")
offset("L shrunk, miter", [l_shape(0, 0)], -0.5, "miter")
offset("hexagon grown, miter", [regular(0, 0, 6, 6)], 2.0, "miter")
offset("octagon shrunk, miter", [regular(0, 0, 6, 8, phase=0.2)], -1.5, "miter")
offset("star grown, round", [star(0, 0, 10, 4)], 0.8, "round")
offset("star shrunk, round", [star(0, 0, 10, 4)], -0.3, "round")
offset("disc grown, round", [circle(0, 0, 5)], 1.0, "round")
offset("L grown, round", [l_shape(0, 0)], 1.0, "round")
offset("L shrunk, round", [l_shape(0, 0)], -0.4, "round")
offset("frame grown, miter", [square(0, 0, 20), square(5, 5, 10)], 0.5, "miter")
offset("frame shrunk, round", [square(0, 0, 20), square(5, 5, 10)], -0.5, "round")
offset("comb shrunk, round", [comb(0, 0)], -0.6, "round")
offset("comb teeth merged, miter", [comb(0, 0)], 1.2, "miter")

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "polygon_cases.json"), "w") as out:
    # One case per line keeps the file small and its diffs readable.
    out.write('{"cases": [\n')
    out.write(",\n".join(json.dumps(case, separators=(",", ":")) for case in cases))
    out.write("\n]}\n")
print(len(cases), "cases")
