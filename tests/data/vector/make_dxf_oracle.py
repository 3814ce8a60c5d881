#!/usr/bin/python3
"""Writes the DXF fixtures and the oracle that the DXF reader tests compare against.

Run with Debian's python3-ezdxf:  /usr/bin/python3 tests/data/vector/make_dxf_oracle.py
Outputs (next to this script):
  dxf/entities-R2000.dxf, dxf/entities-R12.dxf   small drawings with every supported entity
  dxf/blocks-R2000.dxf                           nested, rotated, scaled, mirrored and gridded
                                                 block references, attributes
  dxf/hatches-R2010.dxf                          hatch boundaries: polylines with bulges, line,
                                                 arc (both turning senses), ellipse and spline
                                                 edges, islands, a hatch inside a block
  dxf_oracle.json                                per file: unit, shape count per entity type,
                                                 layers in order, closed flags of every path in
                                                 order, extents in mm of the drawing and of
                                                 every shape in order
The extents are those of ezdxf's flattened paths, with y pointing down as the reader has it.
Block references are expanded with ezdxf's virtual entities; an entity on layer "0" inside a
block takes the reference's layer, as the reader does.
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
SUPPORTED = ("LINE", "LWPOLYLINE", "POLYLINE", "CIRCLE", "ARC", "ELLIPSE", "SPLINE", "HATCH")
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

    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 4  # millimetres
    doc.layers.add("Outline", color=1)
    doc.layers.add("Detail", color=5)
    doc.layers.add("Hidden", color=3).off()
    petal = doc.blocks.new("Petal", base_point=(1, 0))
    petal.add_lwpolyline([(1, 0), (4, 1), (6, 0), (4, -1)], close=True, dxfattribs={"color": 0})
    petal.add_arc((4, 0), 0.5, 0, 180)
    petal.add_circle((5, 0), 0.25, dxfattribs={"layer": "Detail"})
    petal.add_attdef("TAG", (0, 0))
    centre = doc.blocks.new("Centre")
    centre.add_circle((0, 0), 1)
    centre.add_line((-1, 0), (1, 0), dxfattribs={"layer": "Hidden"})
    flower = doc.blocks.new("Flower")
    for k in range(4):
        flower.add_blockref("Petal", (0, 0), dxfattribs={"rotation": 90 * k})
    flower.add_blockref("Centre", (0, 0), dxfattribs={"xscale": 0.5, "yscale": 0.5})
    square = doc.blocks.new("Square", base_point=(0.5, 0.5))
    square.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
    square.add_line((0, 0), (1, 1))
    msp = doc.modelspace()
    msp.add_blockref("Flower", (20, 20), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 30,
                                                     "layer": "Outline", "color": 3})
    msp.add_blockref("Petal", (0, 30), dxfattribs={"xscale": -1, "yscale": 1}).add_auto_attribs({"TAG": "a"})
    msp.add_blockref("Square", (40, 0), dxfattribs={"xscale": 3, "yscale": 1, "rotation": 45})
    grid = msp.add_blockref("Square", (0, 0), dxfattribs={"layer": "Detail", "rotation": 10})
    grid.grid(size=(2, 3), spacing=(4, 2))  # 2 rows, 3 columns
    msp.add_blockref("Petal", (0, 50), dxfattribs={"layer": "Hidden"})
    msp.add_blockref("Missing", (0, 0))
    msp.add_line((0, -5), (10, -5))
    doc.saveas(os.path.join(HERE, "dxf", "blocks-R2000.dxf"))

    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 4
    doc.layers.add("Fill", color=4)
    msp = doc.modelspace()
    hatch = msp.add_hatch(color=2, dxfattribs={"layer": "Fill"})
    hatch.paths.add_polyline_path([(0, 0, 0), (10, 0, 0.4), (10, 10, 0), (0, 10, -0.3)], is_closed=True,
                                  flags=ezdxf.const.BOUNDARY_PATH_EXTERNAL)
    hatch.paths.add_polyline_path([(3, 3), (6, 3), (6, 6), (3, 6)], is_closed=True,
                                  flags=ezdxf.const.BOUNDARY_PATH_OUTERMOST)
    hatch = msp.add_hatch(color=1)
    hatch.set_pattern_fill("ANSI31", scale=0.5)
    edges = hatch.paths.add_edge_path()
    edges.add_line((20, 0), (30, 0))
    edges.add_arc((30, 5), 5, -90, 90, ccw=True)
    edges.add_line((30, 10), (25, 10))
    edges.add_ellipse((22.5, 10), major_axis=(2.5, 0), ratio=0.5, start_angle=0, end_angle=180, ccw=True)
    edges.add_spline(control_points=[(20, 10), (18, 7), (22, 4), (20, 0)], knot_values=[0, 0, 0, 0, 1, 1, 1, 1],
                     degree=3)
    hatch = msp.add_hatch(color=5)
    edges = hatch.paths.add_edge_path()
    edges.add_line((40, 0), (50, 0))
    edges.add_arc((50, 5), 5, 270, 90, ccw=False)  # stored clockwise, as complementary angles
    edges.add_line((50, 10), (40, 10))
    edges.add_line((40, 10), (40, 0))
    block = doc.blocks.new("Badge")
    hatch = block.add_hatch(color=0)
    hatch.paths.add_polyline_path([(0, 0), (2, 0), (1, 2)], is_closed=True)
    block.add_circle((1, 0.8), 1.5)
    msp.add_blockref("Badge", (60, 0), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 90, "color": 6})
    doc.saveas(os.path.join(HERE, "dxf", "hatches-R2010.dxf"))


def visible(doc, e, layer_name):
    layer = doc.layers.get(layer_name) if doc.layers.has_entry(layer_name) else None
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


def expanded(doc, entities, parent_layer=None):
    """Model-space entities with every visible block reference replaced by its contents,
    each with its layer (layer "0" inside a block takes the reference's layer)."""
    for e in entities:
        layer = e.dxf.layer
        if parent_layer is not None and layer == "0":
            layer = parent_layer
        if e.dxftype() == "INSERT":
            if not visible(doc, e, layer) or e.block() is None:
                continue
            for placed in (e.multi_insert() if e.mcount > 1 else [e]):
                yield from expanded(doc, placed.virtual_entities(), layer)
            continue
        yield e, layer


def describe(filename):
    doc = ezdxf.readfile(filename)
    insunits = doc.header.get("$INSUNITS", 0)
    unit = UNITS.get(insunits) if doc.dxfversion != "AC1009" or insunits else None
    scale = unit or 1.0
    counts, layers, flags, shapes = {}, [], [], []
    lo = [math.inf, math.inf]
    hi = [-math.inf, -math.inf]
    for e, layer in expanded(doc, doc.modelspace()):
        t = e.dxftype()
        if t not in SUPPORTED or not visible(doc, e, layer):
            continue
        counts[t] = counts.get(t, 0) + 1
        if layer not in layers:
            layers.append(layer)
        if t == "HATCH":
            flags.extend([True] * len(e.paths))
        else:
            flags.append(closed(e))
        p = path.make_path(e)
        shape_lo = [math.inf, math.inf]
        shape_hi = [-math.inf, -math.inf]
        for v in p.flattening(0.001):
            x, y = v.x * scale, -v.y * scale
            shape_lo = [min(shape_lo[0], x), min(shape_lo[1], y)]
            shape_hi = [max(shape_hi[0], x), max(shape_hi[1], y)]
        lo = [min(lo[0], shape_lo[0]), min(lo[1], shape_lo[1])]
        hi = [max(hi[0], shape_hi[0]), max(hi[1], shape_hi[1])]
        shapes.append([shape_lo[0], shape_lo[1], shape_hi[0], shape_hi[1]])
    return {"unitMM": unit, "counts": counts, "layers": layers, "closed": flags,
            "extentMM": [lo[0], lo[1], hi[0], hi[1]], "shapeExtentsMM": shapes}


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
