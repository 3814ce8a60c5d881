#!/usr/bin/python3
"""Writes row_spans.json: the inside intervals of a star with two holes on the rows a row
fill lays (angle 0, spacing 0.7 mm), computed by shapely as the intersection of each
horizontal line with the polygon. The row fill must find the same spans."""
import json
import math

from shapely.geometry import LineString, Polygon

outline = []
for k in range(14):
    r = 20.0 if k % 2 == 0 else 8.5
    a = 2 * math.pi * k / 14 + 0.1
    outline.append((round(25 + r * math.cos(a), 6), round(22 + r * math.sin(a), 6)))
holes = [
    [(21.3, 18.1), (27.9, 17.4), (26.2, 24.6), (23.5, 21.0)],
    [(29.0, 25.0), (30.5, 26.0), (28.5, 27.5)],
]
polygon = Polygon(outline, holes)
assert polygon.is_valid

spacing = 0.7
ys = [p[1] for p in outline]
P, R = min(ys), max(ys)
S = R - P
count = max(1, math.ceil(S / spacing))
rows = []
for i in range(count):
    y = P + S * (i + 0.5) / count
    line = LineString([(P - 1000, y), (1000, y)]).intersection(polygon)
    parts = [line] if line.geom_type == "LineString" else list(getattr(line, "geoms", []))
    spans = sorted([min(c[0] for c in g.coords), max(c[0] for c in g.coords)] for g in parts if g.length > 0)
    rows.append({"y": y, "spans": spans})

with open("row_spans.json", "w") as f:
    json.dump({"outline": outline, "holes": holes, "spacing": spacing, "rows": rows}, f, indent=1)
