#!/usr/bin/python3
"""Oracle data for the motif area placement: which grid cells a chevron may fill.

Random star-shaped outlines with star-shaped holes are turned into the grid frame; a cell is
used when the outline covers it and no hole meets it, decided by shapely. The first point of
each placed chevron (the cell's lower-left corner, turned back) is recorded in placement
order. Run: /usr/bin/python3 make_area_cases.py > area_cases.json
"""
import json
import math
import random

from shapely.geometry import Polygon, box
from shapely.prepared import prep


def star(rng, cx, cy, rmin, rmax, count):
    points = []
    for i in range(count):
        a = 2 * math.pi * (i + rng.uniform(0.1, 0.9)) / count
        r = rng.uniform(rmin, rmax)
        points.append([round(cx + r * math.cos(a), 4), round(cy + r * math.sin(a), 4)])
    return points


def turn(points, theta):
    c, s = math.cos(theta), math.sin(theta)
    return [(x * c + y * s, -x * s + y * c) for x, y in points]


def case(rng, index):
    outline = star(rng, 50, 50, 25, 45, rng.randint(5, 16))
    holes = []
    for _ in range(rng.choice([0, 1, 1, 2])):
        hx, hy = 50 + rng.uniform(-12, 12), 50 + rng.uniform(-12, 12)
        holes.append(star(rng, hx, hy, 2, 8, rng.randint(3, 7)))
    angle = round(rng.uniform(-400, 400), 3)
    size = round(rng.uniform(2.5, 8), 3)
    spacing = round(rng.choice([0, rng.uniform(0, 2)]), 3)

    theta = math.fmod(angle, 360.0) * math.pi / 180.0
    outer = turn(outline, theta)
    outer_shape = prep(Polygon(outer))
    hole_shapes = [prep(Polygon(turn(h, theta))) for h in holes]
    min_x = min(p[0] for p in outer)
    max_x = max(p[0] for p in outer)
    min_y = min(p[1] for p in outer)
    max_y = max(p[1] for p in outer)
    height = size  # the chevron spans one unit across
    columns = max(0, math.floor((max_x - min_x - size) / (size + spacing) + 1 + 1e-9))
    rows = max(0, math.floor((max_y - min_y - height) / (spacing + height) + 1 + 1e-9))
    c, s = math.cos(theta), math.sin(theta)
    starts = []
    for r in range(rows):
        for i in range(columns):
            col = i if r % 2 == 0 else columns - 1 - i
            x0 = min_x + col * (size + spacing)
            y0 = min_y + r * (spacing + height)
            cell = box(x0, y0, x0 + size, y0 + height)
            if not outer_shape.covers(cell):
                continue
            if any(h.intersects(cell) for h in hole_shapes):
                continue
            starts.append([round(x0 * c - y0 * s, 6), round(x0 * s + y0 * c, 6)])
    return {"name": "case %d" % index, "outline": outline, "holes": holes, "angle": angle,
            "size": size, "spacing": spacing, "starts": starts}


def main():
    rng = random.Random(20261217)
    cases = [case(rng, i) for i in range(24)]
    print(json.dumps(cases, indent=1))


if __name__ == "__main__":
    main()
