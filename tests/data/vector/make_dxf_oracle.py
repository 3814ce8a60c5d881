#!/usr/bin/python3
"""Writes the DXF fixtures and the oracle that the DXF reader tests compare against.

Run with Debian's python3-ezdxf:  /usr/bin/python3 tests/data/vector/make_dxf_oracle.py
Outputs (next to this script):
  dxf/entities-R2000.dxf, dxf/entities-R12.dxf   small drawings with every supported entity
  dxf_oracle.json                                per file: unit, shape count per entity type,
                                                 layers in order, closed flags, extents in mm
The extents are those of ezdxf's flattened paths, with y pointing down as the reader has it.
"""
import json
import math
import os
import sys

import ezdxf
from ezdxf import bbox, path

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", "..", ".."))


def samples_dir():
    """The shared DXF samples: $QM_SAMPLES_DIR/dxf, or ../shared or ../../shared beside the tree."""
    candidates = [os.environ.get("QM_SAMPLES_DIR", "")]
    candidates += [os.path.join(REPO, "..", "shared", "samples"), os.path.join(REPO, "..", "..", "shared", "samples")]
    for c in candidates:
        if c and os.path.isdir(os.path.join(c, "dxf")):
            return os.path.join(c, "dxf")
    sys.exit("samples not found; set QM_SAMPLES_DIR")
SUPPORTED = ("LINE", "LWPOLYLINE", "POLYLINE", "CIRCLE", "ARC", "ELLIPSE", "SPLINE")
UNITS = {0: None, 1: 25.4, 2: 304.8, 4: 1.0, 5: 10.0, 6: 1000.0}


def make_fixtures():
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 5  # centimetres
    doc.layers.add("Outline", color=1)
    doc.layers.add("Detail", color=5, lineweight=50)
    hidden = doc.layers.add("Hidden", color=3)
    hidden.off()
    msp = doc.modelspace()
    msp.add_line((0, 0), (4, 0), dxfattribs={"layer": "Outline"})
    msp.add_lwpolyline([(0, 1, 0, 0, 0.5), (2, 1, 0, 0, 0), (2, 2, 0, 0, -1), (0, 2)], format="xyseb",
                       close=True, dxfattribs={"layer": "Outline"})
    msp.add_circle((6, 1), 1, dxfattribs={"layer": "Detail", "color": 2})
    msp.add_arc((9, 1), 1, 30, 210, dxfattribs={"layer": "Detail"})
    msp.add_ellipse((6, 5), major_axis=(2, 0.5), ratio=0.4, dxfattribs={"layer": "Detail"})
    msp.add_ellipse((10, 5), major_axis=(0, 1.5), ratio=0.5, start_param=0.2, end_param=2.5,
                    dxfattribs={"layer": "Detail", "true_color": 0x123456})
    msp.add_spline([(0, 4), (1, 6), (2, 3), (3, 5), (4, 4)], dxfattribs={"layer": "Outline"})
    msp.add_open_spline([(0, 7), (1, 9), (3, 9), (4, 7)], degree=3, dxfattribs={"layer": "Detail"})
    msp.add_polyline2d([(5, 7), (7, 7), (7, 9)], close=True, dxfattribs={"layer": "Outline"})
    msp.add_text("label", dxfattribs={"layer": "Outline"}).set_placement((0, 10))
    msp.add_line((0, 0), (1, 1), dxfattribs={"layer": "Hidden"})
    doc.saveas(os.path.join(HERE, "dxf", "entities-R2000.dxf"))

    r12 = ezdxf.new("R12")
    r12.header["$INSUNITS"] = 1  # ignored by R12 readers but stated
    msp = r12.modelspace()
    msp.add_line((0, 0), (1, 0))
    msp.add_polyline2d([(0, 1), (1, 1), (1, 2)], close=False)
    msp.add_polyline2d([(2, 0), (3, 0), (3, 1), (2, 1)], close=True)
    msp.add_circle((5, 0), 0.5)
    msp.add_arc((7, 0), 0.5, 90, 0)
    r12.saveas(os.path.join(HERE, "dxf", "entities-R12.dxf"))


def visible(doc, e):
    layer = doc.layers.get(e.dxf.layer) if doc.layers.has_entry(e.dxf.layer) else None
    if layer is not None and (layer.is_off() or layer.is_frozen()):
        return False
    if e.dxf.hasattr("invisible") and e.dxf.invisible:
        return False
    if e.dxftype() == "POLYLINE" and (e.is_3d_polyline or e.is_poly_face_mesh or e.is_polygon_mesh):
        return False
    return True


def closed(e):
    t = e.dxftype()
    if t in ("LWPOLYLINE", "POLYLINE"):
        return bool(e.is_closed)
    if t == "CIRCLE":
        return True
    if t == "ELLIPSE":
        return abs((e.dxf.end_param - e.dxf.start_param) - 2 * math.pi) < 1e-6
    if t == "SPLINE":
        return bool(e.closed)
    return False


def describe(filename):
    doc = ezdxf.readfile(filename)
    insunits = doc.header.get("$INSUNITS", 0)
    unit = UNITS.get(insunits) if doc.dxfversion != "AC1009" or insunits else None
    scale = unit or 1.0
    counts, layers, flags = {}, [], []
    lo = [math.inf, math.inf]
    hi = [-math.inf, -math.inf]
    for e in doc.modelspace():
        t = e.dxftype()
        if t not in SUPPORTED or not visible(doc, e):
            continue
        counts[t] = counts.get(t, 0) + 1
        if e.dxf.layer not in layers:
            layers.append(e.dxf.layer)
        flags.append(closed(e))
        p = path.make_path(e)
        for v in p.flattening(0.001):
            x, y = v.x * scale, -v.y * scale
            lo = [min(lo[0], x), min(lo[1], y)]
            hi = [max(hi[0], x), max(hi[1], y)]
    return {"unitMM": unit, "counts": counts, "layers": layers, "closed": flags,
            "extentMM": [lo[0], lo[1], hi[0], hi[1]]}


def main():
    make_fixtures()
    files = {}
    for name in sorted(os.listdir(os.path.join(HERE, "dxf"))):
        files["dxf/" + name] = describe(os.path.join(HERE, "dxf", name))
    samples = samples_dir()
    for name in sorted(os.listdir(samples)):
        if name.endswith(".dxf"):
            files["samples/" + name] = describe(os.path.join(samples, name))
    with open(os.path.join(HERE, "dxf_oracle.json"), "w") as out:
        json.dump(files, out, indent=1, sort_keys=True)
        out.write("\n")


if __name__ == "__main__":
    sys.exit(main())
